/*
 * Splits paths at their last slash and resolves names, either all at once through realpath or link
 * by link with lstat and readlink.
 */
#include "platform/paths.hpp"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace ko::platform {

std::string directory_of(std::string_view path) {
    // Only the last slash counts: "a" gives ".", "/a" gives "/", and "x/y/a" gives "x/y".
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(path.substr(0, slash));
}

std::string base_name_of(std::string_view path) {
    const auto slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string real_path_or_self(const std::string& path) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) return resolved;
    return path;
}

std::string link_target(const std::string& path) {
    constexpr int kLongestChain = 40; // as the system's own limit on links in a name
    std::string target = path;
    for (int depth = 0; depth < kLongestChain; ++depth) {
        struct stat st {};
        // A name that does not exist or is not a link ends the walk, so a dangling link yields the
        // name it points at.
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
        std::vector<char> link(static_cast<std::size_t>(PATH_MAX) + 1);
        const ssize_t length = ::readlink(target.c_str(), link.data(), link.size() - 1);
        if (length <= 0) break;
        std::string next(link.data(), static_cast<std::size_t>(length));
        // A relative target is read from the link's own directory: a link "/x/l" holding "y" leads
        // to "/x/y".
        if (next.front() != '/') next = directory_of(target) + "/" + next;
        target = next;
    }
    return target;
}

} // namespace ko::platform
