// Start-up's side of the window front end: what it is handed and when it stops at once.

#include "startup/window_front_end.hpp"

#include <cstdlib>

#include "startup/display_probe.hpp"
#include "startup/startup_run.hpp"

#if KO_HAVE_GUI
#include "frontend/qt/window_mode.hpp"
#endif

namespace ko::startup {

#if KO_HAVE_GUI

bool window_front_end_built() {
    return true;
}

bool window_display_available() {
    if (!frontend::display_available()) return false;
    // Wayland and an explicitly chosen platform are left to the window system; an X display
    // is asked first, so that a stale DISPLAY leads to the terminal instead of an abort.
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    if (set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) return true;
    const char* display = std::getenv("DISPLAY");
    return display && x_display_reachable(display);
}

int run_in_window(int argc, char** argv, const StartupOptions& options, RunContext& context) {
    frontend::WindowModeSetup setup;
    setup.argc = argc;
    setup.argv = argv;
    setup.hex_mode = options.hex_mode;
    if (options.hex_mode) setup.hex_file = options.first_file;
    setup.program_name = options.base_name;
    setup.registry = &context.registry;
    setup.reader = &context.reader;
    setup.table = &context.command_table;
    setup.menus = &context.menus;
    setup.extension_shift_keys = options.extension_shift_keys;
    setup.backup_seconds = options.backup_seconds;
    setup.help_directory = options.home_dir + "help/";
    setup.tile_windows = options.open_all;
    setup.open_files = [&](frontend::FrontendContext& ctx) {
        // A cancelled "New file" question leaves nothing to edit: the loop ends at once.
        if (!open_start_files(options, context)) ctx.input.stop = true;
    };
    setup.before_shutdown = [&] { shut_down(context); };
    return frontend::run_window_mode(setup);
}

#else

bool window_front_end_built() {
    return false;
}

bool window_display_available() {
    return false;
}

int run_in_window(int, char**, const StartupOptions&, RunContext&) {
    return 1;
}

#endif

} // namespace ko::startup
