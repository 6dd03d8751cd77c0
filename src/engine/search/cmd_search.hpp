#pragma once
// FINDSTR, REPLSTR and NEXTSTR: find and replace in the current text window.

#include "engine/core/dispatch_table.hpp"

namespace ko::engine {

void cmd_findstr(CommandContext& context); // FINDSTR: the find dialog, then the search
void cmd_replstr(CommandContext& context); // REPLSTR: the replace dialog, then the run
void cmd_nextstr(CommandContext& context); // NEXTSTR: the last search or replace again

} // namespace ko::engine
