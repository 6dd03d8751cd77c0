#pragma once
// Validation of UTF-8 at the speed of reading a file: a shift-based state machine (one table
// load and one shift a byte, the states packed into the table's 64-bit entries) that never
// decodes a character, with runs of ASCII skipped sixteen bytes at a time.

#include <cstddef>

namespace ko::platform {

// True when the `size` bytes at `data` are well-formed UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF) and the last character ends at `size`. `beyond_ascii`
// is set when they hold a byte from 80h up (left alone otherwise).
bool utf8_well_formed(const unsigned char* data, std::size_t size, bool& beyond_ascii);

} // namespace ko::platform
