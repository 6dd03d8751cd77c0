#pragma once
// Running the shell or a command of a key assignment as a child while the editor waits, and
// the help pages. The host does the running; the engine decides what is run.

#include <string>
#include <string_view>
#include <vector>

namespace ko::engine {

// Splits a command text at every ";" and byte 0x14 into the commands run one after the
// other; empty parts are left out.
std::vector<std::string> split_shell_commands(std::string_view text);
// A command part made ready for "/bin/sh -c PART sh FILE": every "$0" (or "${0}") the user
// wrote becomes the shell's $1, which holds the file name, quoted as one word so that the name
// is never shell syntax, inside single quotes too; every other "$" is escaped, so that it
// stays the character it is ("x$1y", "$HOME", "$$0" keep their dollars). The shell's own $0
// is "sh", the name its error messages begin with.
std::string quote_file_parameter(std::string_view part);
// The interactive shell: $SHELL, else /bin/sh.
std::string interactive_shell();

// Runs the interactive shell (`command` null) or the commands of `command`, with "$0"
// standing for the current file's full name; the screen is repainted afterwards. False when
// a part could not start or ended badly: its message is on the message line.
bool run_shell(const std::string* command);

} // namespace ko::engine
