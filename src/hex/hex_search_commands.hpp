#pragma once
// Search and replace in the hex editor: FINDSTR, REPLSTR and NEXTSTR on the shown file. Each
// command works on the editor's model (hex_editor.hpp): it reads and writes parts, moves with
// goto_position and talks to the user through the editor's HexUi. They return false when
// the command failed (nothing found, refused, interrupted), true when it did its work.

#include "hex/hex_editor.hpp"

namespace ko::hex {

// True when this build carries out the three commands; until then the hex command table
// leaves them out, so no key or menu offers them.
bool hex_search_available();

bool hex_find(HexEditor& hex);      // FINDSTR
bool hex_replace(HexEditor& hex);   // REPLSTR
bool hex_find_next(HexEditor& hex); // NEXTSTR

} // namespace ko::hex
