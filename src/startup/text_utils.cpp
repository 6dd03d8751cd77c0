/*
 * Provides case-insensitive comparison, limit-checked number parsing, a size-capped whole-file
 * reader and path joining for start-up. parse_auto_number picks its base from the text's prefix,
 * then adds digits one at a time and checks the limit after each. read_small_file opens without
 * blocking and checks the type of the opened descriptor with fstat before reading. It then reads
 * in 4096-byte chunks until end of file or the size cap.
 */
#include "startup/text_utils.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "platform/fd_io.hpp"

namespace ko::startup {

namespace {

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // 99 is above every base used here, so any non-digit ends a digit loop.
    return 99;
}

} // namespace

bool equals_ignore_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool starts_with_ignore_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           equals_ignore_case(text.substr(0, prefix.size()), prefix);
}

bool parse_auto_number(std::string_view text, long limit, long& value, std::size_t& used) {
    int base = 10;
    std::size_t pos = 0;
    // "0x" counts as hexadecimal only when a hex digit follows; "0xg" falls to octal and stops at
    // 'x', giving value 0 with used 1.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') &&
        text.size() > 2 && digit_value(text[2]) < 16) {
        base = 16;
        pos = 2;
    } else if (!text.empty() && text[0] == '0') {
        base = 8;
    }
    long result = 0;
    std::size_t start = pos;
    while (pos < text.size() && digit_value(text[pos]) < base) {
        result = result * base + digit_value(text[pos]);
        // The limit is checked after every digit: "0x1F" with limit 30 gives 1, then 31, and
        // fails.
        if (result > limit) return false;
        ++pos;
    }
    // Fails on empty text or a text that starts with a non-digit; "0" alone is read as octal 0.
    if (pos == start) return false;
    value = result;
    used = pos;
    return true;
}

bool parse_whole_decimal(std::string_view text, long limit, long& value) {
    if (text.empty()) return false;
    long result = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        result = result * 10 + (c - '0');
        if (result > limit) return false;
    }
    value = result;
    return true;
}

SmallFileStatus read_small_file(const std::string& path, std::string& text) {
    // Opened without waiting (a FIFO without a writer would block the open itself), then
    // refused unless it is a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SmallFileStatus::Unreadable;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        platform::close_quietly(fd);
        return SmallFileStatus::Unreadable;
    }
    if (!S_ISREG(st.st_mode)) {
        platform::close_quietly(fd);
        // A directory is no file at all, as a missing one; a FIFO or a device is refused.
        return S_ISDIR(st.st_mode) ? SmallFileStatus::Unreadable : SmallFileStatus::NotRegular;
    }
    // `text` is left alone on the earlier failures, but a read error or TooLarge leaves part of
    // the file in it.
    text.clear();
    char buffer[4096];
    for (;;) {
        const ssize_t got = platform::read_some(fd, buffer, sizeof buffer);
        if (got < 0) {
            platform::close_quietly(fd);
            return SmallFileStatus::Unreadable;
        }
        if (got == 0) break;
        // The cap is checked before appending, so a file of exactly kMaxSettingsFileSize bytes is
        // read and one byte more is TooLarge.
        if (text.size() + static_cast<std::size_t>(got) > kMaxSettingsFileSize) {
            platform::close_quietly(fd);
            return SmallFileStatus::TooLarge;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    platform::close_quietly(fd);
    return SmallFileStatus::Read;
}

std::string join_path(std::string_view dir, std::string_view name) {
    std::string path(dir);
    // An empty directory gives the bare name, and "d/" with "a" gives "d/a".
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

} // namespace ko::startup
