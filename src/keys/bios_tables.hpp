#pragma once
// The PC keyboard code tables: which (first byte, second byte) pair a key with its scan
// code and modifier column gives, as the BIOS keyboard interface delivers it. Cursor and
// function keys give a zero first byte (delivered as 255) and a key number.
#include <cstdint>

namespace ko::keys {

enum ModifierColumn : int { column_plain = 0, column_shift = 1, column_ctrl = 2, column_alt = 3 };

struct BytePair {
    std::uint8_t first = 0;
    std::uint8_t second = 0;
};

// Scan-code table (scan codes 0x00 … 0x58): true with the pair when the key gives a
// two-byte key code in that column (first byte 0, second byte not 0).
bool scan_code_pair(int scan_code, int column, BytePair& pair);

// Extended-key table (grey keys, keypad Enter and "/"): true with the pair when the scan
// code has a row; the pair is used as it stands.
bool extended_key_pair(int scan_code, int column, BytePair& pair);

// The US-keyboard scan code of a letter "A" … "Z" (Alt+letter is layout independent);
// 0 for anything else.
int alt_letter_scan_code(int letter);

// With the extension for shifted keys: the second byte Shift makes of a two-byte key
// (0x48 Up becomes 0xA8, 0x0E Alt+Backspace becomes 0x4A); other bytes stay.
std::uint8_t shifted_second_byte(std::uint8_t second);

} // namespace ko::keys
