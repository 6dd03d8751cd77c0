#pragma once
// The input slots the windows fill and the engine's input wait empties: key events, the
// pending menu command and mouse events, plus the busy flag during which windows take no
// input and refuse to close.

#include <deque>

#include "frontend/qt/input_events.hpp"
#include "keys/window_byte_reader.hpp"

namespace ko::frontend {

struct WindowSlots {
    keys::WindowInput keys;   // key events and the pending menu command, for the key reader
    std::deque<int> commands; // commands of the hex window's scroll bar and wheel, oldest first
    std::deque<MouseEvent> mouse;
    MouseEvent last_mouse;           // the mouse event the engine took last
    bool busy = false;               // a question or a child process runs
    bool stop = false;               // the frame was closed: the main loop ends
    bool frame_closing = false;      // Close All on behalf of closing the frame
    bool close_cancelled = false;    // Escape at a save question during the frame close
    bool backup_timer_fired = false; // the timed-backup timer ran out: wake the engine's wait
    bool stop_requested = false;     // Esc or Ctrl+C typed while long work was busy
    // A watched folder changed or the frame got the focus. Like the backup timer, only the
    // wait between commands wakes for it: a prompt waiting for its key goes on waiting.
    bool disk_check_due = false;
    bool has_input() const {
        return !keys.events.empty() || keys.pending_menu_command != 0 || !commands.empty() ||
               !mouse.empty() || stop;
    }
};

} // namespace ko::frontend
