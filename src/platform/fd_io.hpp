#pragma once
// Whole reads and writes on a file descriptor: a call cut short by a signal (EINTR) or a
// short count goes on until all is done or a real error comes. Async-signal-safe, so the
// emergency save and the terminal's way out can use them too.

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::platform {

// Writes all of `data`; false on the first error other than EINTR (errno tells it).
bool write_all(int fd, const void* data, std::size_t size);
inline bool write_all(int fd, std::string_view data) {
    return write_all(fd, data.data(), data.size());
}

// Asks the system to start writing the file's changed pages to the disk, without waiting for
// them (Linux; elsewhere nothing happens). A later fsync then waits only for the rest: a
// large save writes to the disk while it still makes its bytes.
void start_writeback(int fd);

// One read(2) that is repeated while a signal interrupts it: the bytes read, 0 at the end,
// −1 on an error.
ssize_t read_some(int fd, void* buffer, std::size_t size);

// Appends everything up to the end of `fd` to `out`, reading at most `limit` bytes; false on
// a read error or when the data goes on past `limit`.
bool read_all(int fd, std::string& out, std::size_t limit = static_cast<std::size_t>(-1));

} // namespace ko::platform
