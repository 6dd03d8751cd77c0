#pragma once
// Window mode: the frame, its children and dialogs around the engine, with the engine's
// command loop pumping the window events while it waits for input.

#include <functional>
#include <string>

#include "engine/run_loop.hpp"
#include "frontend/qt/frontend_context.hpp"
#include "keys/command_filter.hpp"
#include "keys/key_command_source.hpp"
#include "keys/menu_model.hpp"

namespace ko::platform {
struct Registry;
}

namespace ko::frontend {

// Pumps window events, waiting for them, until input is queued for the engine (a key event,
// a menu command or a mouse event) or the frame has closed. False when the program ends.
bool wait_for_window_input(FrontendContext& ctx);

// What the windows queue for the program's command source beside their key events: menu
// commands, mouse events (turned into mouse actions on the view as it is when they are
// taken), the timer of timed backups; waiting pumps the window system's events.
class WindowPort final : public keys::InputPort {
  public:
    explicit WindowPort(FrontendContext& ctx) : m_ctx(ctx) {}
    bool wait_for_input() override;
    bool stopped() const override;
    bool take_menu_command(engine::SourceCommand& command) override;
    bool take_mouse_action(engine::MouseAction& action) override;
    bool take_backup_due() override;
    bool run_local_command(int code) override { return local_command && local_command(code); }

    // Commands the windows carry out themselves (the screen font and caret-size dialogs);
    // returns true when it handled the command.
    std::function<bool(int command)> local_command;

  private:
    FrontendContext& m_ctx;
};

// What start-up hands to window mode after the arguments, the settings store and the key
// tables have been read.
struct WindowModeSetup {
    int argc = 0; // the program's arguments, for the window system
    char** argv = nullptr;
    bool hex_mode = false; // the frame starts with the hex menu
    // Hex mode: the file, drive or image the hex editor shows; the program ends with it.
    std::string hex_file;
    std::string program_name = "ko";        // in front of a message on standard error
    platform::Registry* registry = nullptr; // null: registry values only for this run
    keys::KeyReader* reader = nullptr;      // its source is set to the windows' key input
    const keys::CommandTable* table = nullptr;
    const keys::MenuModel* menus = nullptr; // null: the built-in menus without key texts
    bool extension_shift_keys = true;       // option s
    int backup_seconds = 0;                 // option st: timed backups; 0 = none
    std::string help_directory;             // the help pages, ending with "/"
    bool tile_windows = false;              // option t: the opened windows are tiled
    // Opens the windows of the files (engine open_window / create_child); runs once the
    // frame is on the screen and the engine's screen and host are installed.
    std::function<void(FrontendContext&)> open_files;
    // Runs after the loop has ended, before the frame's placement is written.
    std::function<void()> before_shutdown;
};

// True when a window system can be reached (a display, or a platform chosen explicitly).
bool display_available();

// Runs the editor in window mode until the frame is closed (or, in hex mode, until the hex
// editor ends): 0 when it ended normally, 1 when no display could be opened or the hex
// editor could not show its file (after one line on standard error).
int run_window_mode(WindowModeSetup& setup);

} // namespace ko::frontend
