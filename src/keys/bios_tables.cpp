/*
 * Builds at compile time a table of second bytes indexed by scan code and modifier column, plus a
 * fixed list of extended-key pairs, and looks pairs up in them. scan_code_pair gives {0, second}
 * only where the table holds a nonzero byte. extended_key_pair returns a stored pair as it stands,
 * zero bytes included. alt_letter_scan_code and shifted_second_byte map through small arrays.
 */
#include "keys/bios_tables.hpp"

#include <array>

namespace ko::keys {

namespace {

using Row = std::array<std::uint8_t, 4>; // second bytes: plain, Shift, Ctrl, Alt; 0 = none
// Rows 0x00 … 0x58; the lookups refuse any scan code at or above this.
constexpr int scan_rows = 0x59;

constexpr std::array<Row, scan_rows> make_scan_table() {
    // Zero-initialised, so every cell not set below means no pair.
    std::array<Row, scan_rows> t{};
    t[0x01][column_alt] = 0x01;
    // Alt on 0x02 … 0x0D counts up from 0x78: scan 0x0D gives 0x78 + 0x0B = 0x83, as the assertion
    // checks.
    for (int s = 0x02; s <= 0x0D; ++s)
        t[s][column_alt] = static_cast<std::uint8_t>(0x78 + (s - 0x02));
    t[0x03][column_ctrl] = 0x03; // Ctrl+2 is the NUL character
    t[0x0E][column_alt] = 0x0E;
    t[0x0F] = {0, 0x0F, 0x94, 0x0F};
    for (int s = 0x10; s <= 0x1B; ++s)
        t[s][column_alt] = static_cast<std::uint8_t>(s);
    t[0x1C][column_alt] = 0x1C;
    for (int s = 0x1E; s <= 0x29; ++s)
        t[s][column_alt] = static_cast<std::uint8_t>(s);
    for (int s = 0x2C; s <= 0x35; ++s)
        t[s][column_alt] = static_cast<std::uint8_t>(s);
    // These rows derive all four columns from the scan code: 0x3B gives 0x3B, 0x54, 0x5E, 0x68,
    // and 0x44 gives Alt 0x44 + 0x2D = 0x71.
    for (int s = 0x3B; s <= 0x44; ++s)
        t[s] = {static_cast<std::uint8_t>(s), static_cast<std::uint8_t>(s + 0x19),
                static_cast<std::uint8_t>(s + 0x23), static_cast<std::uint8_t>(s + 0x2D)};
    t[0x47] = {0x47, 0, 0x77, 0};
    t[0x48] = {0x48, 0, 0x8D, 0};
    t[0x49] = {0x49, 0, 0x84, 0};
    t[0x4B] = {0x4B, 0, 0x73, 0};
    t[0x4D] = {0x4D, 0, 0x74, 0};
    t[0x4F] = {0x4F, 0, 0x75, 0};
    t[0x50] = {0x50, 0, 0x91, 0};
    t[0x51] = {0x51, 0, 0x76, 0};
    t[0x52] = {0x52, 0, 0x92, 0};
    t[0x53] = {0x53, 0, 0x93, 0};
    t[0x57] = {0x85, 0x87, 0x89, 0x8B};
    t[0x58] = {0x86, 0x88, 0x8A, 0x8C};
    return t;
}

constexpr std::array<Row, scan_rows> scan_table = make_scan_table();
static_assert(scan_table[0x44][column_alt] == 0x71 && scan_table[0x3B][column_shift] == 0x54 &&
              scan_table[0x0D][column_alt] == 0x83);

struct ExtendedRow {
    std::uint8_t scan;
    BytePair pairs[4];
};

constexpr ExtendedRow extended_table[] = {
    {0x1C, {{0x0D, 0}, {0x0D, 0}, {0x0A, 0}, {0, 0xA6}}},
    {0x35, {{0x2F, 0}, {0x3F, 0}, {0, 0x95}, {0, 0xA4}}},
    {0x47, {{0, 0x47}, {0, 0x47}, {0, 0x77}, {0, 0x97}}},
    {0x48, {{0, 0x48}, {0, 0x48}, {0, 0x8D}, {0, 0x98}}},
    {0x49, {{0, 0x49}, {0, 0x49}, {0, 0x84}, {0, 0x99}}},
    {0x4B, {{0, 0x4B}, {0, 0x4B}, {0, 0x73}, {0, 0x9B}}},
    {0x4D, {{0, 0x4D}, {0, 0x4D}, {0, 0x74}, {0, 0x9D}}},
    {0x4F, {{0, 0x4F}, {0, 0x4F}, {0, 0x75}, {0, 0x9F}}},
    {0x50, {{0, 0x50}, {0, 0x50}, {0, 0x91}, {0, 0xA0}}},
    {0x51, {{0, 0x51}, {0, 0x51}, {0, 0x76}, {0, 0xA1}}},
    {0x52, {{0, 0x52}, {0, 0x52}, {0, 0x92}, {0, 0xA2}}},
    {0x53, {{0, 0x53}, {0, 0x53}, {0, 0x93}, {0, 0xA3}}},
};
static_assert(std::size(extended_table) == 12);

constexpr std::uint8_t alt_letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};

constexpr std::uint8_t extension_shifted[] = {0x47, 0x48, 0x49, 0x4B, 0x4D, 0x4F, 0x50,
                                              0x51, 0x52, 0x53, 0x73, 0x74, 0x75, 0x76,
                                              0x77, 0x84, 0x8D, 0x91, 0x92, 0x93};

} // namespace

bool scan_code_pair(int scan_code, int column, BytePair& pair) {
    if (scan_code < 0 || scan_code >= scan_rows || column < 0 || column > 3) return false;
    const std::uint8_t second =
        scan_table[static_cast<std::size_t>(scan_code)][static_cast<std::size_t>(column)];
    // A zero second byte is an empty cell, and pair stays unchanged on every false return.
    if (second == 0) return false;
    pair = {0, second};
    return true;
}

bool extended_key_pair(int scan_code, int column, BytePair& pair) {
    if (column < 0 || column > 3) return false;
    for (const ExtendedRow& row : extended_table) {
        if (row.scan == scan_code) {
            // column is known to be 0 … 3 here, so pairs[column] stays in range; the first row
            // with the scan code wins.
            pair = row.pairs[column];
            return true;
        }
    }
    return false;
}

int alt_letter_scan_code(int letter) {
    // Only the virtual keys of the letters; 61h … 7Ah are keypad keys, not lower case.
    if (letter < 'A' || letter > 'Z') return 0;
    // letter - 'A' is 0 … 25 here, so the index stays within the 26 entries; 'C' gives index 2.
    return alt_letters[letter - 'A'];
}

std::uint8_t shifted_second_byte(std::uint8_t second) {
    // 0x0E is handled on its own; each byte in extension_shifted gains 0x60 (0x48 becomes 0xA8),
    // and every other byte is returned unchanged.
    if (second == 0x0E) return 0x4A;
    for (std::uint8_t s : extension_shifted)
        if (s == second) return static_cast<std::uint8_t>(second + 0x60);
    return second;
}

} // namespace ko::keys
