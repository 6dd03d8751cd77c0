/*
 * Polls a non-blocking exclusive flock every 10 ms until it is taken or the wait budget is spent.
 */
#include "platform/file_lock.hpp"

#include <sys/file.h>

#include <cerrno>
#include <ctime>

namespace ko::platform {

bool lock_exclusive(int fd, int wait_ms) {
    const struct timespec pause = {0, 10'000'000}; // 10 ms
    for (int waited = 0;; waited += 10) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        // With wait_ms 25 it tries at waited 0, 10, 20 and 30, then gives up.
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= wait_ms) return false;
        ::nanosleep(&pause, nullptr);
    }
}

} // namespace ko::platform
