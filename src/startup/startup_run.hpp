#pragma once
// A run of the editor after the arguments have been read: the preparation that both front
// ends share, the files opened at start, and the shutdown.

#include <cstdint>

#include "files/settings_store_format.hpp"
#include "startup/run_context.hpp"
#include "startup/startup_options.hpp"

namespace ko::startup {

// The option values the engine keeps (view mode, escapes, tabs, trailing blanks, the unicode
// default, the hard-return character, characters from 0x80 up).
void apply_options_to_engine(const StartupOptions& options);
// The read and write settings, backups and settings-store path of the file commands.
void apply_options_to_files(const StartupOptions& options, const std::string& store_path);
// The key assignments of the option f.
void apply_key_assignments(const StartupOptions& options, keys::KeyTables& tables);

// The header of the settings store into the engine's options and back (tab spacing, block
// kind, print wrap, search flags, indent, compare flags).
void apply_store_header(const files::StoreSettings& settings);
void collect_store_header(files::StoreSettings& settings);

// Everything between the arguments and the front end, in the program's order: signal
// handlers, the fatal writer, the settings store's first phase, KO_TAB / KO_WORDCHARS and
// the options t= / w=, the options applied, the second phase, the registry keys, the key
// tables, the engine hooks. Each step is appended to context.steps. Returns 0, else the exit
// status of a run that cannot go on: kUsageErrorStatus for a wrong t= or w= text, 1 for key
// tables that cannot be loaded (each reported).
int prepare_run(StartupOptions& options, RunContext& context);

// Opens the windows of the start: the first file at its stored position (or at the line and
// column of option l), with option t every further file too, and without a file one empty
// window that asks for a name ("New file"). False when that question was cancelled: the run
// then has nothing to show and ends. A first file that cannot be read leaves its message on
// the message line and the run goes on without its window; when no window is open at all,
// context.start_failure holds that message for a front end that has nowhere to show it.
bool open_start_files(const StartupOptions& options, RunContext& context);

// After the loop: writes the settings store and deletes this run's backups unless option k
// keeps them. Runs once; a second call does nothing.
void shut_down(RunContext& context);

// The exit routine of every end of the program: on its first run the terminal is given back
// and the stop signals are ignored from then on; then the process ends with `status`.
[[noreturn]] void exit_program(int status);

// The front end a run gets: -tty chooses the terminal; else a display (when the window front
// end is built), else terminals on standard input and output; else none.
FrontEnd choose_front_end(bool window_front_end_built, bool display, bool force_terminal,
                          bool terminals);

// The hex editor runs in the terminal on the first file of the command line. The line shown
// when it cannot start (no file named, or no terminal to run in); returns exit status 1.
int refuse_hex_mode(const StartupOptions& options, bool terminals);

// The line shown when there is neither a display nor a terminal; returns exit status 1.
// `unreachable_display` names a display that is set but does not answer ("" when none is set).
int refuse_no_front_end(const StartupOptions& options, const std::string& unreachable_display);

// The whole run after the arguments: hex refusal, preparation, the chosen front end with the
// start files and the loop, shutdown. Returns the exit status.
int run_editor(int argc, char** argv, StartupOptions& options, RunContext& context);

// Seconds since 1970, as the settings store records them.
std::uint32_t store_time_now();

} // namespace ko::startup
