#include "keys/load_errors.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "files/file_messages.hpp"
#include "platform/error_box.hpp"
#include "platform/fd_io.hpp"
#include "platform/shown_bytes.hpp"

namespace ko::keys {

namespace {

// Far beyond any real key file or terminal table.
constexpr std::size_t kMaxTableFileBytes = std::size_t{64} << 20;

} // namespace

void exit_with_load_error(const char* message) {
    // A box titled "ko" in the window front end, a line on standard error otherwise. The
    // names in it (a key file's, a terminal's) come from outside: no byte of them reaches
    // the terminal as a command.
    ko::platform::show_error_box(ko::platform::escape_control_bytes(message));
    std::fflush(stderr);
    std::exit(1);
}

std::string file_open_error_message(std::string_view file_name, int error_number) {
    std::string error_text = error_number == files::kNotRegularError
                                 ? std::string(files::kNotRegularFile)
                             : error_number > 0 ? std::strerror(error_number)
                                                : "File read error";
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
    // O_NONBLOCK: a FIFO without a writer must not hold the open. A FIFO or a device is
    // refused, as it could be read for ever (/dev/zero); a table file far larger than any
    // real one is too.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error_number) *error_number = errno;
        return false;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (S_ISDIR(st.st_mode)) {
        error = EISDIR;
    } else if (!S_ISREG(st.st_mode)) {
        error = files::kNotRegularError;
    } else {
        errno = 0;
        if (!platform::read_all(fd, content, kMaxTableFileBytes)) error = errno ? errno : EFBIG;
    }
    platform::close_quietly(fd);
    if (error != 0) {
        content.clear();
        if (error_number) *error_number = error;
        return false;
    }
    return true;
}

bool parse_table_number(std::string_view text, long long& value) {
    if (text.empty() || text.size() > 40) return false;
    const std::string copy(text);
    // strtoll would skip leading blanks and accept "+": the key is the whole text.
    if (copy[0] != '-' && (copy[0] < '0' || copy[0] > '9')) return false;
    // Base 0 would read a leading zero as octal, so that "013" (Enter, written with a
    // habitual zero) came out as 11: only "0x" changes the base.
    const bool negative = copy[0] == '-';
    const char* digits = copy.c_str() + (negative ? 1 : 0);
    const bool hex = digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
    if (hex) digits += 2;
    // strtoull would take a second sign or blanks after the prefix.
    if (!std::isxdigit(static_cast<unsigned char>(digits[0])) ||
        (!hex && !std::isdigit(static_cast<unsigned char>(digits[0]))))
        return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(digits, &end, hex ? 16 : 10);
    constexpr unsigned long long largest = std::numeric_limits<long long>::max();
    if (errno != 0 || end != copy.c_str() + copy.size() || magnitude > largest + (negative ? 1 : 0))
        return false;
    value = negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
    return true;
}

} // namespace ko::keys
