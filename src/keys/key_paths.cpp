/*
 * Works out where the program's shipped data lies and which terminal section to use, from the
 * program path, /proc/self/exe and environment variables. key_directory takes KO_PATH when set,
 * else passes the program's directory through directory_of to installed_data_directory, which
 * looks for term.cod beside the program and then in ../share/ko/. terminal_name picks MORVA_TERM,
 * then TERM (terminal front end only), then "ibm", and terminal_name_from_term reports whether
 * TERM was the source.
 */
#include "keys/key_paths.hpp"

#include <unistd.h>

#include <cstdlib>

namespace ko::keys {

namespace {

// Every data directory holds the terminal table.
constexpr const char* kDataMarker = "term.cod";

} // namespace

std::string program_base_name(std::string_view program_path) {
    const std::size_t slash = program_path.rfind('/');
    std::string_view name =
        slash == std::string_view::npos ? program_path : program_path.substr(slash + 1);
    // Only a dot after the last slash counts: "/opt/a.b/ko" gives "ko", and ".ko" gives "".
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    return std::string(name);
}

std::string directory_of(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    // The slash is kept, so "/usr/bin/ko" gives "/usr/bin/" and "/ko" gives "/".
    return std::string(path.substr(0, slash + 1));
}

std::string running_executable_path() {
    std::string buffer(4096, '\0');
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminating NUL, and a result that fills the whole buffer may be cut short,
    // so it is treated like a failed read.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

std::string environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string installed_data_directory(std::string_view program_dir) {
    std::string dir(program_dir);
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // A build tree keeps the data beside the program; an installed program keeps it in the
    // share folder of its prefix (/usr/bin/ko reads /usr/share/ko).
    if (dir.empty() || ::access((dir + kDataMarker).c_str(), F_OK) == 0) return dir;
    // Probed relative to the program's directory, so "/usr/bin/" leads to "/usr/bin/../share/ko/".
    const std::string shared = dir + "../share/ko/";
    if (::access((shared + kDataMarker).c_str(), F_OK) == 0) return shared;
    return dir;
}

std::string key_directory(std::string_view program_path) {
    std::string dir = environment_value("KO_PATH");
    if (dir.empty()) return installed_data_directory(directory_of(program_path));
    // KO_PATH is used as given and is not checked for term.cod; only a trailing slash is added.
    if (dir.back() != '/') dir += '/';
    return dir;
}

std::string terminal_name(bool window_mode) {
    std::string name = environment_value("MORVA_TERM");
    if (name.empty() && !window_mode) name = environment_value("TERM");
    if (name.empty()) name = "ibm";
    return name;
}

bool terminal_name_from_term(bool window_mode) {
    return !window_mode && environment_value("MORVA_TERM").empty() &&
           !environment_value("TERM").empty();
}

} // namespace ko::keys
