#pragma once
// Cursor movement inside the shown part and typing over its bytes.

#include "hex/hex_editor.hpp"

namespace ko::hex {

void hex_right(HexEditor& hex);        // RIGHT: low digit, then the next reachable byte
void hex_left(HexEditor& hex);         // LEFT: high digit, then the previous byte's low digit
void hex_down(HexEditor& hex);         // DOWN: next row, else the top of the next column
void hex_up(HexEditor& hex);           // UP: previous row, else the bottom of the column before
void hex_line_begin(HexEditor& hex);   // LBEGIN
void hex_line_end(HexEditor& hex);     // LEND
void hex_part_begin(HexEditor& hex);   // PBEGIN
void hex_part_end(HexEditor& hex);     // PEND
void hex_switch_field(HexEditor& hex); // TAB: hex field ↔ ASCII field

// Typing `character` over the byte under the cursor: a hex digit in the hex field replaces
// the digit the cursor stands on, a character in the ASCII field the whole byte; typing on
// the extra position appends a byte. The cursor then moves right. Refused (with its message)
// when changes are not allowed, for character 0, and for a non-hex digit in the hex field.
void hex_type(HexEditor& hex, int character);

} // namespace ko::hex
