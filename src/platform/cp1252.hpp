#pragma once
// The "ANSI" character set of texts, Windows-1252, as Unicode code points: the one table the
// terminal's UTF-8 output and the windows' characters are both made from.

#include <array>
#include <cstdint>

namespace ko::platform {

// Bytes 80h … 9Fh. The five bytes the code page leaves unassigned (81h, 8Dh, 8Fh, 90h, 9Dh)
// keep their own value, as the system's conversion does. Every other byte is its own code
// point (ASCII, and A0h … FFh are Latin-1).
inline constexpr std::array<char16_t, 32> kCp1252From80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80h
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88h
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90h
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98h
};

// The code point byte `byte` stands for (an unassigned byte: its own value).
constexpr char32_t cp1252_code_point(std::uint8_t byte) {
    if (byte >= 0x80 && byte < 0xA0) return kCp1252From80[byte - 0x80];
    return byte;
}

// False for the five bytes the code page leaves unassigned.
constexpr bool cp1252_assigned(std::uint8_t byte) {
    return byte < 0x80 || byte >= 0xA0 || cp1252_code_point(byte) != byte;
}

// The byte of code point `ch`, or −1 when Windows-1252 has none; the inverse of
// cp1252_code_point for every byte.
constexpr int cp1252_byte(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
    for (std::size_t i = 0; i < kCp1252From80.size(); ++i)
        if (kCp1252From80[i] == ch) return static_cast<int>(0x80 + i);
    return -1;
}

} // namespace ko::platform
