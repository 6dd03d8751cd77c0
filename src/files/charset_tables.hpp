#pragma once
// OEM (code page 437) and ANSI (Windows-1252) conversion through one fixed pair of tables,
// made at compile time from the code points of both sets (platform/cp1252.hpp for ANSI).
// Codes 0x00-0x7F are the same in both sets. Above them, a character both sets have maps to
// itself; the others are paired one to one in code order, so the two tables are inverse
// permutations and a file read with option o and written back comes out unchanged.

#include <array>
#include <cstddef>

namespace ko::files {

extern const std::array<unsigned char, 256> kOemToAnsi;
extern const std::array<unsigned char, 256> kAnsiToOem;

// Convert `length` bytes in place.
void oem_to_ansi_bytes(char* bytes, std::size_t length);
void ansi_to_oem_bytes(char* bytes, std::size_t length);

} // namespace ko::files
