#include "files/emergency_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/fd_io.hpp"

namespace ko::files {

namespace {

constexpr const char* kLogName = "/kowin/emergency.log";

bool absolute(const char* directory) {
    return directory != nullptr && directory[0] == '/';
}

// Makes every directory above the file `path` names, in a copy on the stack: no allocation.
void make_parent_directories(const char* path) {
    char directory[4096];
    const std::size_t length = ::strnlen(path, sizeof directory);
    if (length == sizeof directory) return;
    std::memcpy(directory, path, length + 1);
    for (std::size_t at = 1; at < length; ++at) {
        if (directory[at] != '/') continue;
        directory[at] = '\0';
        ::mkdir(directory, 0700); // an existing one is fine; a real failure shows in open
        directory[at] = '/';
    }
}

int open_log(const char* log_path) {
    return ::open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

} // namespace

std::string emergency_log_path() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); absolute(state))
        return std::string(state) + kLogName;
    if (const char* home = std::getenv("HOME"); absolute(home))
        return std::string(home) + "/.local/state" + kLogName;
    return {};
}

bool append_emergency_log(const char* log_path, const char* copy_name) {
    if (log_path == nullptr || log_path[0] == '\0') return false;
    int fd = open_log(log_path);
    if (fd < 0 && errno == ENOENT) {
        make_parent_directories(log_path);
        fd = open_log(log_path);
    }
    if (fd < 0) return false;
    // One write per line: with O_APPEND, two programs saving at once do not mix their lines.
    char line[4200];
    const std::size_t length = ::strnlen(copy_name, sizeof line - 1);
    std::memcpy(line, copy_name, length);
    line[length] = '\n';
    const bool written = length < sizeof line - 1 && platform::write_all(fd, line, length + 1);
    return ::close(fd) == 0 && written;
}

std::vector<std::string> emergency_copies_present(const std::string& log_path) {
    std::vector<std::string> present;
    if (log_path.empty()) return present;
    std::ifstream in(log_path, std::ios::binary);
    if (!in) return present;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::istringstream lines(text);
    bool all_present = true;
    for (std::string name; std::getline(lines, name);) {
        struct stat status {};
        if (name.empty() || ::stat(name.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            std::find(present.begin(), present.end(), name) != present.end()) {
            all_present = false;
            continue;
        }
        present.push_back(name);
    }
    if (present.empty()) {
        ::unlink(log_path.c_str());
    } else if (!all_present) {
        std::string kept;
        for (const std::string& name : present)
            kept += name + '\n';
        // Rewritten in place: a copy logged meanwhile by another program may be lost from
        // the log, never the copy itself.
        const int fd = ::open(log_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
        if (fd >= 0) {
            platform::write_all(fd, kept.data(), kept.size());
            ::close(fd);
        }
    }
    return present;
}

std::string emergency_copies_message(const std::vector<std::string>& copies) {
    if (copies.empty()) return {};
    std::string message = copies.size() == 1 ? "Emergency copy of an earlier run:"
                                             : "Emergency copies of an earlier run:";
    for (const std::string& name : copies)
        message += " " + name;
    return message;
}

} // namespace ko::files
