#pragma once
// Whole reads and writes on a file descriptor: a call cut short by a signal (EINTR) or a
// short count goes on until all is done or a real error comes. Async-signal-safe, so the
// emergency save and the terminal's way out can use them too.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::platform {

// Writes all of `data`; false on the first error other than EINTR (errno tells it). Writes
// to the terminal and to standard error do not ask: there is nowhere else to tell that they
// failed.
bool write_all(int fd, const void* data, std::size_t size);
inline bool write_all(int fd, std::string_view data) {
    return write_all(fd, data.data(), data.size());
}

// Asks the system to start writing the file's changed pages to the disk, without waiting for
// them (Linux; elsewhere nothing happens). A later fsync then waits only for the rest: a
// large save writes to the disk while it still makes its bytes.
void start_writeback(int fd);

// Closes a descriptor whose close cannot lose a byte: one only read from, a lock, a
// directory, a pipe's end, a child's socket, or a written file whose failure is already
// reported. Its result is not asked: the descriptor is gone whatever close(2) says (on Linux
// even after EINTR), and a file whose written bytes count is closed with its result checked
// where it was written.
void close_quietly(int fd);

// Removes a temporary file or an unfinished copy that a failure (already reported) leaves
// behind. When even that fails the file stays, which is all that can be done; callers that
// must tell the user about a copy left behind check unlink(2) themselves.
void remove_quietly(const char* path);

// One read(2) that is repeated while a signal interrupts it: the bytes read, 0 at the end,
// −1 on an error.
ssize_t read_some(int fd, void* buffer, std::size_t size);

// Appends everything up to the end of `fd` to `out`, reading at most `limit` bytes; false on
// a read error or when the data goes on past `limit`.
bool read_all(int fd, std::string& out, std::size_t limit = static_cast<std::size_t>(-1));

} // namespace ko::platform
