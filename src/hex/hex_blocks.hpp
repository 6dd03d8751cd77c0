#pragma once
// The hex block: marking it, and copying it over the file at the cursor, saving or appending
// it to another file, and reading a file over the current one from the cursor on. These
// write straight to the file; the shown part is read again afterwards, whatever happened.

#include <cstdint>
#include <string>

#include "hex/hex_editor.hpp"

namespace ko::hex {

void hex_block_begin(HexEditor& hex); // BLOCK_B: the block starts at the cursor's byte
// BLOCK_E: the block ends after the cursor's byte, or after the next one when the cursor
// stands on the low hex digit.
void hex_block_end(HexEditor& hex);
void hex_block_unset(HexEditor& hex); // BLOCK_U

// The block as file offset and byte count (0 when no block is marked).
struct HexByteRange {
    std::uint64_t offset = 0;
    std::uint64_t count = 0;
};
HexByteRange hex_block_range(const HexEditor& hex);

void hex_copy_block(HexEditor& hex);              // BLOCK_C
void hex_save_block(HexEditor& hex, bool append); // BLOCK_S, BLOCK_A
void hex_read_file(HexEditor& hex);               // BLOCK_R

// An unnamed temporary file (made with mkstemp, mode 0600, and unlinked at once) in the
// directory of temporary files, else "/usr/tmp", else the current directory: its open
// descriptor, or −1.
int open_hex_temp_file();

} // namespace ko::hex
