#pragma once
// Search and replace in the hex editor: FINDSTR, REPLSTR and NEXTSTR on the shown file. Each
// command works on the editor's model (hex_editor.hpp): the file is searched in large chunks
// (byte_scan.hpp), replacements are written straight to the file at each occurrence
// (replace_run.hpp), the view moves with goto_position, and the user is asked through the
// editor's HexUi. Pattern, replacement and options are kept for the whole run of the program
// (hex_search_state.hpp). They return false when the command failed (nothing found, refused,
// interrupted, a write failed), true when it found something.

#include "hex/hex_editor.hpp"

namespace ko::hex {

// True when this build carries out the three commands, which the hex command table then
// offers.
bool hex_search_available();

bool hex_find(HexEditor& hex);      // FINDSTR
bool hex_replace(HexEditor& hex);   // REPLSTR
bool hex_find_next(HexEditor& hex); // NEXTSTR

} // namespace ko::hex
