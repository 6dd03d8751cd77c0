/*
 * Maps Windows-1252 bytes to Qt characters and back. Only 80h to 9Fh go through the table; every
 * other byte is its own code point.
 */
#include "frontend/win1252.hpp"

#include <array>

namespace ko::frontend {
namespace {

// 0x80..0x9F; the five unassigned bytes keep their own code point, as the system does.
constexpr std::array<char16_t, 32> high_controls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

QChar ansi_char(unsigned char byte) {
    if (byte >= 0x80 && byte < 0xA0) return QChar(high_controls[byte - 0x80]);
    return QChar(static_cast<char16_t>(byte));
}

int ansi_byte(char32_t ch) {
    // Other characters are looked up in the table: one held at index i gives 80h + i, and any
    // other gives −1.
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<int>(ch);
    for (std::size_t i = 0; i < high_controls.size(); ++i) {
        if (high_controls[i] == ch) return static_cast<int>(0x80 + i);
    }
    return -1;
}

}  // namespace ko::frontend
