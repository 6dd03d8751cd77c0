#include "startup/run_program.hpp"

#include <unistd.h>

#include <cstdio>

#include "frontend/term/key_code_display.hpp"
#include "startup/batch_mode.hpp"
#include "startup/command_line.hpp"
#include "startup/run_context.hpp"
#include "startup/startup_run.hpp"
#include "startup/usage_screen.hpp"

namespace ko::startup {

int handle_arguments(int argc, const char* const* argv, const ArgumentHooks& hooks,
                     StartupOptions& options) {
    std::string error;
    ArgumentOutcome outcome = read_startup_arguments(argc, argv, hooks, options, error);
    UsageInfo usage{options.hex_mode, options.base_name, options.help_base_name};
    switch (outcome) {
    case ArgumentOutcome::Run:
        return -1;
    case ArgumentOutcome::UsageError:
        if (!error.empty())
            std::fprintf(stderr, "%s: %s\n", options.base_name.c_str(), error.c_str());
        return show_usage(usage, false);
    case ArgumentOutcome::Help:
        return show_usage(usage, true);
    case ArgumentOutcome::KeyCodes:
        return term::run_key_code_display(STDIN_FILENO, STDOUT_FILENO);
    case ArgumentOutcome::SettingsError:
        return 1;
    }
    return 1;
}

int run_program(int argc, char** argv) {
    StartupOptions options;
    int status = handle_arguments(argc, argv, ArgumentHooks{}, options);
    if (status < 0 && !options.batch_script.empty()) {
        status = run_batch(options);
    } else if (status < 0) {
        RunContext context;
        status = run_editor(argc, argv, options, context);
    }
    exit_program(status);
}

} // namespace ko::startup
