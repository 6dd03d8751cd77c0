// Start-up's side of the window front end: what it is handed and when it stops at once.

#include "startup/window_front_end.hpp"

#include "startup/startup_run.hpp"

#if KO_HAVE_GUI
#include "frontend/window_mode.hpp"
#endif

namespace ko::startup {

#if KO_HAVE_GUI

bool window_front_end_built() { return true; }

bool window_display_available() { return frontend::display_available(); }

int run_in_window(int argc, char** argv, const StartupOptions& options, RunContext& context) {
    frontend::WindowModeSetup setup;
    setup.argc = argc;
    setup.argv = argv;
    setup.hex_mode = options.hex_mode;
    setup.registry = &context.registry;
    setup.reader = &context.reader;
    setup.table = &context.command_table;
    setup.menus = &context.menus;
    setup.extension_shift_keys = options.extension_shift_keys;
    setup.backup_seconds = options.backup_seconds;
    setup.open_files = [&](frontend::FrontendContext& ctx) {
        // A cancelled "New file" question leaves nothing to edit: the loop ends at once.
        if (!open_start_files(options, context)) ctx.input.stop = true;
    };
    setup.before_shutdown = [&] { shut_down(context); };
    return frontend::run_window_mode(setup);
}

#else

bool window_front_end_built() { return false; }

bool window_display_available() { return false; }

int run_in_window(int, char**, const StartupOptions&, RunContext&) { return 1; }

#endif

}  // namespace ko::startup
