#pragma once
// The hex editor's command table: the commands its loop carries out, its two-key groups
// (FILE, BLOCK, FORMAT, MISC and the markers) and their prompt lines, made from the command
// table's hex keys (engine/dispatch_table.hpp). The key reader uses it in place of the text
// editor's table while the hex editor runs.

#include "keys/command_filter.hpp"

namespace ko::keys {

// Fills `table` afresh. `edit_allowed` off leaves out what changes the file; `held_as_text`
// (the file is a text window's copy) offers the way back to the text (FORMAT_T).
// The groups' prompts name the keys that `tables` (the key file in use) bind to them.
void build_hex_command_table(CommandTable& table, bool edit_allowed, bool held_as_text,
                             const KeyTables* tables = nullptr);

} // namespace ko::keys
