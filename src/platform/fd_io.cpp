#include "platform/fd_io.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ko::platform {

void close_quietly(int fd) {
    static_cast<void>(::close(fd));
}

void remove_quietly(const char* path) {
    static_cast<void>(::unlink(path));
}

void start_writeback(int fd) {
#ifdef __linux__
    // From offset 0 to the end; pages already on their way are left alone. Only a hint: a
    // failure leaves the whole writing to the save's fsync, whose result is checked.
    static_cast<void>(::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE));
#else
    (void)fd;
#endif
}

bool write_all(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

ssize_t read_some(int fd, void* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool read_all(int fd, std::string& out, std::size_t limit) {
    char chunk[65536];
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = read_some(fd, chunk, sizeof chunk);
        if (got < 0) return false;
        if (got == 0) return true;
        total += static_cast<std::size_t>(got);
        if (total > limit) return false;
        out.append(chunk, static_cast<std::size_t>(got));
    }
}

} // namespace ko::platform
