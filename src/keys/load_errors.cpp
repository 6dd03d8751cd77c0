#include "keys/load_errors.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/error_box.hpp"

namespace ko::keys {

void exit_with_load_error(const char* message) {
    // A box titled "ko" in the window front end, a line on standard error otherwise.
    ko::platform::show_error_box(message);
    std::fflush(stderr);
    std::exit(1);
}

std::string file_open_error_message(std::string_view file_name, int error_number) {
    std::string error_text = error_number > 0 ? std::strerror(error_number) : "File read error";
    if (const std::size_t nl = error_text.find('\n'); nl != std::string::npos)
        error_text.resize(nl);
    const std::size_t room = error_text.size() < 71 ? 71 - error_text.size() : 0;
    std::string message = "File \"";
    message += file_name.substr(0, room);
    message += "\": ";
    message += error_text;
    return message;
}

} // namespace ko::keys

namespace ko::keys {

bool read_whole_file(const std::string& path, std::string& content, int* error_number) {
    content.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error_number) *error_number = errno;
        return false;
    }
    char buffer[8192];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    const int saved = errno;
    std::fclose(f);
    if (failed) {
        if (error_number) *error_number = saved ? saved : EIO;
        return false;
    }
    return true;
}

bool parse_table_number(std::string_view text, long long& value) {
    if (text.empty() || text.size() > 40) return false;
    const std::string copy(text);
    // strtoll would skip leading blanks and accept "+": the key is the whole text.
    if (copy[0] != '-' && (copy[0] < '0' || copy[0] > '9')) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(copy.c_str(), &end, 0);
    return errno == 0 && end == copy.c_str() + copy.size();
}

} // namespace ko::keys
