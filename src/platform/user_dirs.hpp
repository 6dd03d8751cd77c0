#pragma once
// Where a user's own files of the program live, as Linux desktops keep them: settings the
// user writes in $XDG_CONFIG_HOME/kowin (default ~/.config/kowin), what the program keeps
// between runs in $XDG_STATE_HOME/kowin (default ~/.local/state/kowin).

#include <string>

namespace ko::platform {

// The program's configuration directory, ending in "/"; "" when neither XDG_CONFIG_HOME nor
// HOME is an absolute directory.
std::string user_config_directory();
// The program's state directory, ending in "/"; "" as above with XDG_STATE_HOME.
std::string user_state_directory();
// Makes `directory` and the missing directories above it (mode 0700); true when it exists.
bool make_directories(const std::string& directory);

} // namespace ko::platform
