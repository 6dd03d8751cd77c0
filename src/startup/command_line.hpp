#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.hpp"
#include "startup/argument_processing.hpp"
#include "startup/startup_options.hpp"

namespace ko::startup {

// "--" ends the options, as in every Linux tool: each argument behind it is a file name,
// "-dash.txt" included.
inline constexpr std::string_view kEndOfOptions = "--";

// Takes the batch options out of argv (without the program name): "-x SCRIPT" (or
// "-xSCRIPT") and "-q", before the other options are read from the last to the first; none
// is looked for behind "-s" or "--". failed() (EINVAL) with the reason when -x has no script
// name.
platform::Outcome take_batch_options(std::vector<std::string>& argv, StartupOptions& options);

// Turns argv (without the program name) into command arguments. An argument "-s" (any
// case) is dropped and the arguments after it are joined with single blanks into one file
// name, taken as it stands. An argument "--" is dropped and each argument after it is a
// file name taken as it stands. Sets `too_long` when an argument exceeds kMaxArgumentLength.
std::vector<CommandArgument> split_command_line(const std::vector<std::string>& argv,
                                                bool& too_long);

// The program's base name: the file name of argv[0] without directory and extension.
std::string program_base_name(std::string_view argv0);

// True when the program runs as the hex editor: its base name is "ya" (any case), or an
// option -ya (any case) stands on the command line.
bool is_hex_mode(std::string_view base_name, const std::vector<CommandArgument>& arguments);

// True when the argument holds a wildcard ("*", "?" or "[").
bool has_wildcard(std::string_view text);

// Replaces every file argument that holds a wildcard by the files that match it (sorted,
// directories left out). An argument without any match stays; one that matches only
// directories is dropped. Arguments beginning with "-" and the rest-of-line argument of -s
// are never expanded.
std::vector<CommandArgument> expand_wildcards(const std::vector<CommandArgument>& arguments);

// The running program's full path from /proc/self/exe; argv0 when that cannot be read.
std::string running_program_path(std::string_view argv0);

// The directory part of a path, up to and including its last "/"; "./" when there is none.
std::string directory_of(std::string_view path);

// What the arguments ask for. failed() (EINVAL) for a usage error, with the line to show
// before the usage screen (it may be empty), and for a wrong setting, which was reported.
struct [[nodiscard]] StartupArguments : platform::Outcome {
    ArgumentOutcome next = ArgumentOutcome::Run;
};

// Reads the command line, the argument files and the environment into `options`. This is
// everything start-up needs before it touches any window or terminal.
StartupArguments read_startup_arguments(int argc, const char* const* argv,
                                        const ArgumentHooks& hooks, StartupOptions& options);

} // namespace ko::startup
