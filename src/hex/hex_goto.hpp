#pragma once
// The commands that show another part: page moves, file begin and end, goto block, goto
// byte, last change and the markers. The caller has asked about a modified part before.

#include <cstdint>
#include <string_view>

#include "hex/hex_editor.hpp"

namespace ko::hex {

void hex_page_down(HexEditor& hex); // NPAGE
void hex_page_up(HexEditor& hex);   // PPAGE
// FBEGIN: part 0 (`move_part` false keeps the part, as when the save question was escaped),
// then the first byte.
void hex_file_begin(HexEditor& hex, bool move_part);
void hex_file_end(HexEditor& hex); // FEND: the last part, cursor on its last reachable byte

// How an answer to a number prompt reads.
enum class NumberText { number, not_number, out_of_range };
// A block number: decimal digits only (blanks around are allowed); a minus sign or a value
// beyond 64 bits is out of range.
NumberText parse_block_number(std::string_view text, std::uint64_t& value);
// A byte offset in the C conventions: 0x… hex, 0… octal, else decimal.
NumberText parse_byte_number(std::string_view text, std::uint64_t& value);

void hex_goto_block_command(HexEditor& hex); // MISC_G
void hex_goto_byte_command(HexEditor& hex);  // MISC_B
void hex_last_change(HexEditor& hex);        // MISC_L
void hex_set_marker(HexEditor& hex, int n);  // MARK_SET n
void hex_go_marker(HexEditor& hex, int n);   // MARK_GO n

} // namespace ko::hex
