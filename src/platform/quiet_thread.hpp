#pragma once
// Every thread of the program beside the main one starts here (the preloaded first file, the
// window module's loading, the walk and the workers of find in files). Such a thread is born
// with every signal blocked, so the stop and crash signals sent to the program, and the
// emergency save they start, are always handled on the main thread.

#include <functional>
#include <thread>

namespace ko::platform {

// Runs `work` on a new thread with every signal blocked; an empty thread (not joinable) when
// no thread can be made, and then `work` has not run.
std::thread start_quiet_thread(std::function<void()> work);

} // namespace ko::platform
