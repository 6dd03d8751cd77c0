#pragma once
// Whether the X display the environment names can be reached, asked before the window system
// is started: a window system that cannot connect ends the process from inside its own
// start-up, without a choice of the terminal instead.

#include <string>
#include <string_view>

namespace ko::startup {

// The local socket of an X display name (":0", ":1.0", "unix:2"): "/tmp/.X11-unix/X<n>";
// "" for the name of a display on another host ("host:10.0") or a name that is no display.
std::string x_display_socket(std::string_view display);

// True when a local X display accepts a connection on its socket, or when the name is that of
// a display on another host (only the window system can tell whether that one answers).
bool x_display_reachable(std::string_view display);

} // namespace ko::startup
