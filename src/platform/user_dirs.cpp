#include "platform/user_dirs.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

namespace ko::platform {

namespace {

// A relative value would depend on the directory the program was started in: it counts as
// unset, as the XDG rules ask.
const char* absolute_value(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : nullptr;
}

std::string program_directory(const char* variable, const char* under_home) {
    if (const char* dir = absolute_value(variable)) return std::string(dir) + "/kowin/";
    if (const char* home = absolute_value("HOME")) return std::string(home) + under_home;
    return {};
}

} // namespace

std::string user_config_directory() {
    return program_directory("XDG_CONFIG_HOME", "/.config/kowin/");
}

std::string user_state_directory() {
    return program_directory("XDG_STATE_HOME", "/.local/state/kowin/");
}

bool make_directories(const std::string& directory) {
    std::string path;
    for (std::size_t at = 0; at <= directory.size(); ++at) {
        if (at < directory.size() && directory[at] != '/') continue;
        path = directory.substr(0, at);
        if (path.empty()) continue;
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat info {};
    return ::stat(directory.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace ko::platform
