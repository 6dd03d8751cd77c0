#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "startup/startup_options.hpp"

namespace ko::startup {

// Checks of the tab and word-character texts, called as soon as an option t= or w= is met.
// Each returns 0 when the text is valid and 1 after it has reported the error itself (the
// run then ends with SettingsError). Unset hooks leave the checking to start-up.
struct ArgumentHooks {
    std::function<int(const std::string&)> check_tabs;
    std::function<int(const std::string&)> check_wordchars;
};

// One argument of the command line after splitting.
struct CommandArgument {
    std::string text;
    bool literal_file = false; // the rest of the line after -s: a file name, never an option
};

// The changing state of one run of argument processing.
struct ArgumentContext {
    StartupOptions options;
    ArgumentHooks hooks;
    std::optional<std::string> result; // the file to open first, so far
    bool from_command_line = false;    // the option being applied stands on the command line
    std::vector<KeyAssignment> command_line_assignments; // leftmost first
    std::vector<KeyAssignment> file_assignments;         // in the order they were read
    std::vector<std::string> open_argument_files;        // real paths of the argument files being
                                                         // read, so that no file includes itself
    std::string cwd;                                     // for making file names full paths
    std::string error; // why the outcome is not Run, for a line on standard error
};

// Looks up a translation name ("CR2LF" ... "CRLF2NUL", any case, cut at the first blank);
// the flag number, or -1.
int eol_translation_number(std::string_view name);

// Turns on the translation of every blank-separated word of an EOL_TR value; unknown words
// are ignored.
void apply_eol_tr(std::string_view value, StartupOptions& options);

// True when the option text (without "-") is the option b.
bool is_option_b(std::string_view option);

// Applies one option (its text without the leading "-").
ArgumentOutcome apply_option(std::string_view option, ArgumentContext& context);

// Makes a file name a full path name: the current directory in front of a relative name,
// "." components and doubled slashes removed (".." is kept, so that the name still names
// the same file through symbolic links). Names of disk devices ("a:", "/dev/fd0") stay as
// they are; "/dev/fd/N" is an open descriptor and an ordinary file.
std::string full_path_name(std::string_view name, std::string_view cwd);

// Enters a file name at the front of the file list; a name already there moves to the front.
void enter_file_name(std::vector<std::string>& files, const std::string& name);

// Looks up the key name of every assignment and fills its key code and command; the
// assignments without a known key name followed by "=" or "#" are dropped.
void resolve_key_assignments(std::vector<KeyAssignment>& assignments);

// Splits the text of an argument file into arguments. Sets `too_long` and stops when an
// argument is longer than kMaxArgumentLength.
std::vector<std::string> split_argument_file(std::string_view text, bool& too_long);

// Reads one argument file and applies its arguments. A file that cannot be read is skipped
// (Run). With `remember_first`, `first_file` receives the first file the file names.
ArgumentOutcome read_argument_file(const std::string& path, bool remember_first,
                                   ArgumentContext& context,
                                   std::optional<std::string>& first_file);

// Processes the argument files, EOL_TR and the command-line arguments (already split and
// expanded, without the program name) in the order the program applies them. The context's
// options must already hold the mode, the directories and the environment texts.
ArgumentOutcome process_arguments(const std::vector<CommandArgument>& arguments,
                                  ArgumentContext& context);

} // namespace ko::startup
