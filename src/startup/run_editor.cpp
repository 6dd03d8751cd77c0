// The run after the arguments: which front end, the shared preparation, the front end with
// its loop, and the shutdown.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/preloaded_text.hpp"
#include "frontend/term/terminal_mode.hpp"
#include "startup/startup_run.hpp"
#include "startup/window_front_end.hpp"

namespace ko::startup {

// Checked in order, so -tty beats any display, and a display counts only when the window front end
// is built. Example: not built, a display and a terminal gives Terminal; not built and no terminal
// gives None.
FrontEnd choose_front_end(bool window_front_end_built, bool display, bool force_terminal,
                          bool terminals) {
    if (force_terminal) return FrontEnd::Terminal;
    if (window_front_end_built && display) return FrontEnd::Window;
    if (terminals) return FrontEnd::Terminal;
    return FrontEnd::None;
}

// Always returns 1. It prints only when no file is named, or when a file is named and there is no
// terminal; with a file and a terminal it prints nothing.
int refuse_hex_mode(const StartupOptions& options, bool terminals) {
    if (options.first_file.empty()) {
        std::fprintf(stderr, "%s: name the file, drive or image to edit in hex mode\n",
                     options.base_name.c_str());
    } else if (!terminals) {
        std::fprintf(stderr,
                     "%s: the hex editor needs a terminal or a display (standard input and "
                     "output are no terminal and no display can be reached)\n",
                     options.base_name.c_str());
    }
    return 1;
}

// A non-empty `unreachable_display` names the display that failed; an empty one leads to the
// message about which standard streams are not terminals.
int refuse_no_front_end(const StartupOptions& options, const std::string& unreachable_display) {
    if (!unreachable_display.empty()) {
        std::fprintf(stderr,
                     "%s: the display \"%s\" cannot be reached and there is no terminal to show "
                     "the editor on\n",
                     options.base_name.c_str(), unreachable_display.c_str());
    } else {
        // Both reasons, each as the user can mend it.
        const bool input = ::isatty(STDIN_FILENO) == 1;
        const bool output = ::isatty(STDOUT_FILENO) == 1;
        // Example: input from a pipe and output to a terminal gives "standard input is"; when
        // input is a terminal the text falls to "standard output is".
        const char* which = !input && !output ? "standard input and output are"
                            : !input          ? "standard input is"
                                              : "standard output is";
        std::fprintf(stderr,
                     "%s: no display and no terminal to show the editor on (DISPLAY and "
                     "WAYLAND_DISPLAY are not set; %s no terminal)\n",
                     options.base_name.c_str(), which);
    }
    return 1;
}

namespace {

// The two hooks capture `options` and `context` by reference, so terminal mode opens the start
// files and shuts down at moments it chooses.
int run_in_terminal(StartupOptions& options, RunContext& context) {
    term::TerminalModeSetup setup;
    setup.hex_mode = options.hex_mode;
    setup.hex_file = options.first_file;
    setup.hex_text_in_memory = options.hex_mode && options.text_in_memory;
    setup.reader = &context.reader;
    setup.table = &context.command_table;
    setup.screen_output = context.screen_output;
    setup.backup_seconds = options.backup_seconds;
    setup.help_directory = options.home_dir + "help/";
    // A cancelled "New file" question leaves no window: terminal mode then ends at once.
    setup.open_files = [&] { open_start_files(options, context); };
    setup.before_shutdown = [&] { shut_down(context); };
    int status = term::run_terminal_mode(setup);
    // Calling it again is harmless: shut_down returns at once once `context.shut_down` is set, and
    // run_editor calls it a third time.
    shut_down(context);
    // Without a window the terminal never showed the message line: the reason goes to
    // standard error once the terminal is given back.
    if (status == 0 && !context.start_failure.empty() && engine::used_windows() == 0) {
        std::fprintf(stderr, "%s: %s\n", options.base_name.c_str(), context.start_failure.c_str());
        status = 1;
    }
    return status;
}

} // namespace

int run_editor(int argc, char** argv, StartupOptions& options, RunContext& context) {
    const bool terminals = term::terminal_available(STDIN_FILENO, STDOUT_FILENO);
    // A hex run without a file is refused before the display is probed.
    if (options.hex_mode && options.first_file.empty()) return refuse_hex_mode(options, terminals);
    const bool display = window_display_available();
    const FrontEnd front_end =
        choose_front_end(window_front_end_built(), display, options.force_terminal, terminals);
    if (front_end == FrontEnd::None) {
        if (options.hex_mode) return refuse_hex_mode(options, false);
        const char* named = std::getenv("DISPLAY");
        // Only DISPLAY is looked at here, so a display that is named but cannot be reached is
        // reported by name.
        const bool unreachable = window_front_end_built() && !display && named && *named;
        return refuse_no_front_end(options, unreachable ? named : "");
    }
    // Set before prepare_run, which uses it to preload the first file and to pick the terminal
    // name for the key tables.
    context.window_keys = front_end == FrontEnd::Window;
    // A first file read ahead for the window and never taken goes before the program ends.
    struct DropPreload {
        // Runs on every return below, including a refusal from prepare_run.
        ~DropPreload() { engine::drop_preloaded_text(); }
    } drop_preload;
    // Loading starts before the preparation so that the two overlap.
    if (front_end == FrontEnd::Window) begin_loading_window_front_end();
    if (const int refused = prepare_run(options, context); refused != 0) return refused;
    int status = 0;
    if (front_end == FrontEnd::Window) {
        status = run_in_window(argc, argv, options, context);
    } else {
        status = run_in_terminal(options, context);
    }
    shut_down(context);
    return status;
}

} // namespace ko::startup
