#include "files/save_temporaries.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/fd_io.hpp"
#include "platform/paths.hpp"

namespace ko::files {

namespace {

constexpr std::size_t kUniqueLength = 6; // the XXXXXX mkstemp fills in
constexpr time_t kQuietSeconds = 2;      // a save that has just begun may not hold its lock yet

// Whether `entry` is a temporary name of a save of `base`: ".BASE.ko-saving-XXXXXX", or the
// short form ".ko-saving-XXXXXX" used for long names.
bool is_save_temporary(std::string_view entry, std::string_view base) {
    const std::string_view mark = kSavingMark;
    if (entry.size() == mark.size() + kUniqueLength && entry.starts_with(mark)) return true;
    if (entry.size() < 1 + mark.size() + kUniqueLength || entry.front() != '.') return false;
    std::string_view middle = entry.substr(1, entry.size() - 1 - kUniqueLength);
    if (!middle.ends_with(mark)) return false;
    middle.remove_suffix(mark.size());
    return middle == base;
}

// Earlier releases named the temporary file ".BASE.koXXXXXX" and held no lock on it: such a
// file counts as left behind only when it has not been written for an hour.
constexpr time_t kUnlockedQuietSeconds = 3600;

bool is_unlocked_save_temporary(std::string_view entry, std::string_view base) {
    const std::string_view mark = ".ko";
    if (entry.size() != 1 + base.size() + mark.size() + kUniqueLength || entry.front() != '.' ||
        entry.substr(1, base.size()) != base || entry.substr(1 + base.size(), mark.size()) != mark)
        return false;
    for (const char c : entry.substr(entry.size() - kUniqueLength)) {
        const bool alnum =
            (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alnum) return false;
    }
    return true;
}

// Removes `name` in the directory `dir_fd` when it is a stale temporary file of this user,
// left `quiet` seconds ago or earlier.
bool remove_if_stale(int dir_fd, const char* name, time_t quiet) {
    const int fd = ::openat(dir_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool removed = false;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
        st.st_mtime + quiet <= std::time(nullptr) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Still the same file under that name (nobody renamed it meanwhile)?
        struct stat now {};
        if (::fstatat(dir_fd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
            now.st_dev == st.st_dev)
            removed = ::unlinkat(dir_fd, name, 0) == 0;
    }
    platform::close_quietly(fd);
    return removed;
}

} // namespace

std::string save_temporary_template(const std::string& target) {
    return platform::directory_of(target) + "/." + platform::base_name_of(target) + kSavingMark +
           "XXXXXX";
}

std::string short_save_temporary_template(const std::string& target) {
    return platform::directory_of(target) + "/" + kSavingMark + "XXXXXX";
}

int open_save_temporary(std::string& name_template) {
    const int fd = ::mkostemp(name_template.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    // Held until the descriptor is closed: another save then leaves this file alone. A new
    // file is locked by nobody else, so this cannot be refused; without locks at all (ENOLCK)
    // the file is still left alone while its time is fresh.
    static_cast<void>(::flock(fd, LOCK_EX | LOCK_NB));
    return fd;
}

int remove_stale_save_temporaries(const std::string& target) {
    const std::string directory = platform::directory_of(target);
    const std::string base = platform::base_name_of(target);
    DIR* dir = ::opendir(directory.c_str());
    if (dir == nullptr) return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const time_t quiet = is_save_temporary(entry->d_name, base) ? kQuietSeconds
                             : is_unlocked_save_temporary(entry->d_name, base)
                                 ? kUnlockedQuietSeconds
                                 : 0;
        if (quiet != 0 && remove_if_stale(::dirfd(dir), entry->d_name, quiet)) ++removed;
    }
    static_cast<void>(::closedir(dir)); // only read: its close loses nothing
    return removed;
}

} // namespace ko::files
