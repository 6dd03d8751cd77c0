#pragma once
// The window front end as start-up sees it. Builds without the window front end answer that
// it is not built and never run it.

#include <memory>

#include "engine/print/print_service.hpp"
#include "startup/run_context.hpp"
#include "startup/startup_options.hpp"

namespace ko::startup {

// True when this build has the window front end.
bool window_front_end_built();
// True when the window front end is built and a display can be reached (a local X display
// must accept a connection).
bool window_display_available();

// The Qt version the window front end runs on; "" when it is not built or cannot be loaded.
std::string window_qt_version();

// Starts loading the window front end (its module and the window system's libraries) on a
// thread of its own, so that it is ready when run_in_window needs it; start-up reads its files
// meanwhile. Nothing of the window system is created before run_in_window.
void begin_loading_window_front_end();

// Runs the editor in the frame window: the frame shows, the start files open, the loop runs
// until the frame closes; the settings store is written before the frame's placement. The
// exit status (1 when no display could be opened).
int run_in_window(int argc, char** argv, const StartupOptions& options, RunContext& context);

// The printer behind the terminal's print command: Qt's printing without a display; none when
// the window front end is not built.
std::unique_ptr<engine::PrintService> make_print_service();

} // namespace ko::startup
