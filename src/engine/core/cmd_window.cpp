// Closing, switching and opening windows.

#include "engine/core/commands.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"

namespace ko::engine {

void cmd_file_quit(CommandContext& context) {
    if (current_record() >= 1) {
        // The child window runs the quit step itself, as it does for a close from its frame.
        if (ChildWindow* child = current_window_record().child) {
            child->close_request();
        } else {
            quit_file_step();
        }
    }
    if (context.quit_passed && used_windows() == 0) *context.quit = true;
}

// Closes one window after the other, each changed text asking as closing it does; the first
// text kept open (Esc) stops the rest.
void cmd_quit_all(CommandContext& context) {
    while (current_record() >= 1) {
        const int before = used_windows();
        cmd_file_quit(context);
        if (used_windows() >= before) return;
    }
    if (context.quit_passed) *context.quit = true;
}

void cmd_suspend(CommandContext& /*context*/) {
    Host* host = engine().host;
    if (!host || !host->suspend()) {
        show_message("Suspending works in a terminal only");
        beep();
    }
}

void cmd_window_previous(CommandContext& /*context*/) {
    switch_window(2);
}

void cmd_window_new(CommandContext& context) {
    if (open_window(storage::kFanOut, nullptr, true, false) == 0) return;
    // The new window asks for its file ("New file", with the file prompt's list and browser);
    // no answer closes it again. The program goes on even when no window is left then: the
    // user opened none to end it.
    CommandContext ask = context;
    ask.quit = nullptr;
    ask.quit_passed = false;
    cmd_file_pick(ask);
}

} // namespace ko::engine
