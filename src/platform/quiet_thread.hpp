#pragma once
// Threads for work done beside the main thread during start-up. Such a thread is born with
// every signal blocked, so the stop signals and the emergency save are always handled on the
// main thread.

#include <functional>
#include <thread>

namespace ko::platform {

// Runs `work` on a new thread with every signal blocked; an empty thread (not joinable) when
// no thread can be made, and then `work` has not run.
std::thread start_quiet_thread(std::function<void()> work);

} // namespace ko::platform
