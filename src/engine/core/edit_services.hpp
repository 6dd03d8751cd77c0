#pragma once
// Services that typing and undo call but other parts of the program provide: the deletion of
// a marked block (block commands) and the backup every N changed lines (file writing).
// The block deletion is the engine's own unless a test installs another; a null entry is
// "not installed": typing then keeps the block, and no backup is made.

#include <cstdint>

namespace ko::engine {

bool delete_block_unless_persistent(bool group); // blocks/cmd_block.hpp

struct EditServices {
    // Deletes the marked block unless it is persistent, cursor to its begin; `group` groups
    // its first undo record with the previous one. Returns whether a block was deleted.
    bool (*delete_block_unless_persistent)(bool group) =
        ::ko::engine::delete_block_unless_persistent;
    // Option sl#: a backup of the current file after this many changes; 0 = off.
    std::int32_t change_interval = 0;
    // Makes the backup of the current window's file.
    void (*timed_backup)() = nullptr;
};

EditServices& edit_services();
// Uninstalls every service (for tests and start-up).
void reset_edit_services();

} // namespace ko::engine
