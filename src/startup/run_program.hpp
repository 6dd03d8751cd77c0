#pragma once
#include "startup/argument_processing.hpp"
#include "startup/startup_options.hpp"

namespace ko::startup {

// Handles what the arguments decide before any editor exists: a usage error or help (the
// usage screen), the key-code display, or a run. Returns the exit status for the first
// three; for a run, `options` holds the settings and -1 is returned.
int handle_arguments(int argc, const char* const* argv, const ArgumentHooks& hooks,
                     StartupOptions& options);

// The program: arguments, usage screen, key-code display, then the editor; ends the process
// through the exit routine.
[[noreturn]] int run_program(int argc, char** argv);

} // namespace ko::startup
