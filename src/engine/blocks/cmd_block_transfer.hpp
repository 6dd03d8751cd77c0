#pragma once
// The block leaving or entering the text: written to or appended to a file, a file read in at
// the cursor, and copy, cut and paste through the clipboard.

#include <string>

#include "engine/blocks/block_area.hpp"
#include "engine/core/dispatch_table.hpp"
#include "files/text_writer.hpp"

namespace ko::engine {

// The writer's range of a block: its columns on every line for a column block.
files::WriteRange block_write_range(const BlockArea& area);

// The marked block as the clipboard gets it (Windows-1252 bytes, the window's line ends
// between lines, one behind the last only when the block takes that line's end); false
// with "First mark a block !" shown when none is marked.
bool block_clipboard_bytes(std::string& bytes);

void cmd_block_save(CommandContext& context);   // BLOCK_S
void cmd_block_append(CommandContext& context); // BLOCK_A
void cmd_block_read(CommandContext& context);   // BLOCK_R
void cmd_copy_clip(CommandContext& context);    // COPYCLIP
void cmd_cut_clip(CommandContext& context);     // CUTCLIP
void cmd_paste_clip(CommandContext& context);   // PASTECLIP

} // namespace ko::engine
