// Marking the block at the cursor.

#include "engine/blocks/block_marks.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/message_line.hpp"

namespace ko::engine {

namespace {

// Every marking command ends here: the window list is repainted and the message line cleared.
void repaint_and_status() {
    repaint_list();
    show_message(nullptr);
}

} // namespace

void cmd_block_begin(CommandContext& /*context*/) {
    set_block_begin(cursor_line(), cursor_column());
    repaint_and_status();
}

void cmd_block_end(CommandContext& /*context*/) {
    set_block_end(cursor_line(), cursor_column());
    repaint_and_status();
}

void cmd_block_all(CommandContext& /*context*/) {
    EngineValues& v = engine().values;
    v.block_begin = {1, 1, 0};
    v.block_end = {v.line_count + 1, -1, 0};
    repaint_and_status();
}

void cmd_block_line(CommandContext& /*context*/) {
    EngineValues& v = engine().values;
    // Only the cursor's line, from column 1 to end column -1, whatever column the cursor is in.
    v.block_begin = {cursor_line(), 1, 0};
    v.block_end = {cursor_line(), -1, 0};
    repaint_and_status();
}

void cmd_block_unmark(CommandContext& /*context*/) {
    unmark_block();
    // Unlike the marking commands, this leaves the message line as it is.
    repaint_list();
}

} // namespace ko::engine
