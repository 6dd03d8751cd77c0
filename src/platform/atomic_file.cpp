/*
 * Replaces a file by writing a temporary copy beside the real target, syncing it, renaming it over
 * the target, and then syncing the directory. On any failure the temporary is removed and the
 * first errno is kept.
 */
#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fd_io.hpp"
#include "platform/paths.hpp"

namespace ko::platform {

bool sync_directory(const std::string& directory) {
    return sync_directory(directory.c_str());
}

bool sync_directory(const char* directory) {
    const int fd = ::open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // EINVAL and EROFS count as success: some file systems cannot sync directories. errno is saved
    // around the close.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
    const int saved = errno;
    platform::close_quietly(fd);
    errno = saved;
    return synced;
}

bool replace_file_atomically(const std::string& path, std::string_view data, mode_t mode) {
    const std::string target = link_target(path);
    // mkostemp fills in the X's; the copy sits beside the link target, so the rename stays within
    // one file system.
    std::string temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool written = ::fchmod(fd, mode) == 0 && write_all(fd, data) && ::fsync(fd) == 0;
    int saved = errno;
    // A close error counts only when the earlier steps succeeded, so the first failure's errno is
    // the one reported.
    if (::close(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written && ::rename(temporary.c_str(), target.c_str()) != 0) {
        written = false;
        saved = errno;
    }
    if (!written) {
        platform::remove_quietly(temporary.c_str());
        errno = saved;
        return false;
    }
    return sync_directory(directory_of(target));
}

} // namespace ko::platform
