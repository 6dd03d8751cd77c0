#include "platform/quiet_thread.hpp"

#include <pthread.h>
#include <signal.h>

#include <system_error>

namespace ko::platform {

std::thread start_quiet_thread(std::function<void()> work) {
    // The new thread inherits the mask in force when it is made.
    sigset_t all;
    sigset_t before;
    ::sigfillset(&all);
    // pthread_sigmask fails only for a `how` it does not know; SIG_SETMASK it knows.
    static_cast<void>(::pthread_sigmask(SIG_SETMASK, &all, &before));
    std::thread thread;
    try {
        thread = std::thread(std::move(work));
    } catch (const std::system_error&) {
        // No thread to spare: the caller does the work itself.
    }
    static_cast<void>(::pthread_sigmask(SIG_SETMASK, &before, nullptr));
    return thread;
}

} // namespace ko::platform
