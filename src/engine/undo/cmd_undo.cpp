// MISC_U, MISC_R, MISC_D and MISC_E: each first cancels the block.

#include "engine/blocks/block_marks.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/typing/typing.hpp"
#include "engine/undo/undo.hpp"

namespace ko::engine {

void cmd_undo(CommandContext& /*context*/) {
    cancel_block();
    undo();
}

void cmd_redo(CommandContext& /*context*/) {
    cancel_block();
    redo();
}

void cmd_undo_line(CommandContext& /*context*/) {
    cancel_block();
    undo_line();
}

void cmd_redo_line(CommandContext& /*context*/) {
    cancel_block();
    redo_line();
}

} // namespace ko::engine
