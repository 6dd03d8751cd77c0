#pragma once
// The log of emergency copies. When the terminal goes away (a hang-up), the report of the
// emergency save reaches nobody; the names of the copies are therefore also kept in a log
// file, one line per copy, and the next start lists those still present.
//
// The log is $XDG_STATE_HOME/kowin/emergency.log, else ~/.local/state/kowin/emergency.log.

#include <string>
#include <vector>

namespace ko::files {

// The log's path from the environment; empty when neither XDG_STATE_HOME nor HOME gives an
// absolute directory.
std::string emergency_log_path();

// Appends the line "<copy_name>\n" to the log `log_path`, making the log's directories when
// they are missing. Uses only async-signal-safe calls and no allocation, so that the crash
// handler can call it. False when the line could not be written whole.
bool append_emergency_log(const char* log_path, const char* copy_name);

// The copies the log names that still exist, in the order they were logged, each once. The
// log is rewritten to hold only them, and removed when none is left, so that a copy the user
// deleted is not reported again.
std::vector<std::string> emergency_copies_present(const std::string& log_path);

// The start-up message for those copies ("" when there are none).
std::string emergency_copies_message(const std::vector<std::string>& copies);

} // namespace ko::files
