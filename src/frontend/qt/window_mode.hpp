#pragma once
// Window mode: the frame, its children and dialogs around the engine, with the engine's
// command loop pumping the window events while it waits for input.

#include <functional>
#include <string>

#include "engine/core/run_loop.hpp"
#include "frontend/qt/frontend_context.hpp"
#include "frontend/qt/window_module.hpp"
#include "keys/command_filter.hpp"
#include "keys/key_command_source.hpp"
#include "keys/menu_model.hpp"

namespace ko::frontend {

// Pumps window events, waiting for them, until input is queued for the engine (a key event,
// a menu command or a mouse event) or the frame has closed; `between_commands`: also until a
// timed backup or a look at a file on disk is due. False when the program ends.
bool wait_for_window_input(FrontendContext& ctx, bool between_commands = false);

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
    bool take_disk_check_due() override;
    bool watches_disk() const override { return true; }
    bool run_local_command(int code) override { return local_command && local_command(code); }

    // Commands the windows carry out themselves (the screen font and caret-size dialogs);
    // returns true when it handled the command.
    std::function<bool(int command)> local_command;

  private:
    FrontendContext& m_ctx;
};

// True when a window system can be reached (a display, or a platform chosen explicitly).
bool display_available();

// Runs the editor in window mode until the frame is closed (or, in hex mode, until the hex
// editor ends): 0 when it ended normally, 1 when no display could be opened or the hex
// editor could not show its file (after one line on standard error).
int run_window_mode(WindowModeSetup& setup);

} // namespace ko::frontend
