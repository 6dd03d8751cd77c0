#include "files/emergency_log.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "files/file_identity.hpp"
#include "platform/fd_io.hpp"

namespace ko::files {

namespace {

constexpr const char* kLogName = "/kowin/emergency.log";
// Far beyond any real log (a line is at most 9000 bytes); a larger file is no log of ours.
constexpr std::size_t kMaxLogBytes = std::size_t{64} << 20;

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
        // An existing one is fine; a real failure shows in open.
        static_cast<void>(::mkdir(directory, 0700));
        directory[at] = '/';
    }
}

// Signal-safe. O_NONBLOCK: a FIFO in the log's place must not hold the emergency save; only a
// regular file is the log.
int open_log(const char* log_path) {
    const int fd =
        ::open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        platform::close_quietly(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// A fixed buffer filled without allocation; `full` once something did not fit.
class LineOut {
  public:
    LineOut(char* out, std::size_t capacity) : m_out(out), m_capacity(capacity) {}
    void put(char c) {
        if (m_length + 1 >= m_capacity) {
            m_full = true;
            return;
        }
        m_out[m_length++] = c;
    }
    // A name with the characters that would end a field or a line escaped.
    void name(const char* text) {
        for (; *text != '\0'; ++text) {
            switch (*text) {
            case '\t':
                put('\\'), put('t');
                break;
            case '\n':
                put('\\'), put('n');
                break;
            case '\\':
                put('\\'), put('\\');
                break;
            default:
                put(*text);
            }
        }
    }
    void number(std::uint64_t value, int min_digits = 1) {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0 || count < min_digits);
        while (count > 0)
            put(digits[--count]);
    }
    void time(const timespec& when) {
        if (when.tv_sec < 0) {
            put('-');
            number(static_cast<std::uint64_t>(-when.tv_sec));
        } else {
            number(static_cast<std::uint64_t>(when.tv_sec));
        }
        put('.');
        number(static_cast<std::uint64_t>(when.tv_nsec), 9);
    }
    std::size_t finish() {
        if (m_full) return 0;
        m_out[m_length] = '\0';
        return m_length;
    }

  private:
    char* m_out;
    std::size_t m_capacity;
    std::size_t m_length = 0;
    bool m_full = false;
};

std::optional<std::string> unescape(std::string_view field) {
    std::string name;
    name.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            name += field[i];
            continue;
        }
        if (++i == field.size()) return std::nullopt;
        switch (field[i]) {
        case 't':
            name += '\t';
            break;
        case 'n':
            name += '\n';
            break;
        case '\\':
            name += '\\';
            break;
        default:
            return std::nullopt;
        }
    }
    return name;
}

template <typename T> bool parse_number(std::string_view text, T& value) {
    if (text.empty()) return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

// "seconds.nanoseconds" with nine digits of nanoseconds.
std::optional<timespec> parse_time(std::string_view text) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos || text.size() - dot - 1 != 9) return std::nullopt;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
    if (!parse_number(text.substr(0, dot), seconds) ||
        !parse_number(text.substr(dot + 1), nanoseconds) || nanoseconds < 0)
        return std::nullopt;
    timespec when{};
    when.tv_sec = static_cast<time_t>(seconds);
    when.tv_nsec = nanoseconds;
    return when;
}

bool not_later(const timespec& a, const timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec <= b.tv_nsec);
}

std::string line_of(const EmergencyEntry& entry) {
    if (!entry.line.empty()) return entry.line + '\n';
    if (entry.original.empty() || !entry.stop_time) return entry.copy + '\n';
    EmergencyRecord record;
    record.copy = entry.copy.c_str();
    record.original = entry.original.c_str();
    record.original_existed = entry.original_mtime.has_value();
    if (entry.original_mtime) record.original_mtime = *entry.original_mtime;
    record.copy_size = entry.copy_size;
    record.stop_time = *entry.stop_time;
    std::string line(3 * (entry.copy.size() + entry.original.size()) + 128, '\0');
    line.resize(format_emergency_line(line.data(), line.size(), record));
    return line;
}

// The entries of the log. `all_kept` is false when a line was dropped (the log is to be
// rewritten); `is_log` false when the name holds something that is no log (a folder, a FIFO,
// a device, a file far too large): it is neither read nor rewritten.
std::vector<EmergencyEntry> read_log(const std::string& log_path, bool& all_kept,
                                     bool* is_log = nullptr) {
    std::vector<EmergencyEntry> entries;
    all_kept = true;
    if (is_log) *is_log = false;
    const int fd = ::open(log_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (is_log) *is_log = errno == ENOENT;
        return entries;
    }
    struct stat st {};
    std::string text;
    const bool read =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && platform::read_all(fd, text, kMaxLogBytes);
    platform::close_quietly(fd);
    if (!read) return entries;
    if (is_log) *is_log = true;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::optional<EmergencyEntry> entry = parse_emergency_line(line);
        if (!entry) {
            all_kept = false;
            continue;
        }
        // A copy logged twice keeps its last line.
        const auto same =
            std::find_if(entries.begin(), entries.end(),
                         [&](const EmergencyEntry& e) { return e.copy == entry->copy; });
        if (same != entries.end()) {
            entries.erase(same);
            all_kept = false;
        }
        entries.push_back(std::move(*entry));
    }
    return entries;
}

// Replaces the log by the lines of `entries`; removes it when there are none.
void rewrite_log(const std::string& log_path, const std::vector<EmergencyEntry>& entries) {
    // The log only points at copies: when it cannot be removed or rewritten, no copy is
    // lost, and a line whose copy is gone is passed over when the log is read.
    if (entries.empty()) {
        platform::remove_quietly(log_path.c_str());
        return;
    }
    std::string kept;
    for (const EmergencyEntry& entry : entries)
        kept += line_of(entry);
    // Rewritten in place: a copy logged meanwhile by another program may be lost from the
    // log, never the copy itself.
    const int fd = ::open(log_path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        static_cast<void>(platform::write_all(fd, kept.data(), kept.size()));
        platform::close_quietly(fd);
    }
}

} // namespace

std::string emergency_log_path() {
    if (const char* state = std::getenv("XDG_STATE_HOME"); absolute(state))
        return std::string(state) + kLogName;
    if (const char* home = std::getenv("HOME"); absolute(home))
        return std::string(home) + "/.local/state" + kLogName;
    return {};
}

std::size_t format_emergency_line(char* out, std::size_t capacity, const EmergencyRecord& record) {
    LineOut line(out, capacity);
    const bool has_directory =
        record.original_directory != nullptr && record.original_directory[0] == '/';
    if (record.original[0] == '\0' || (record.original[0] != '/' && !has_directory)) {
        // No file to offer the copy back to: the line names the copy alone, as logs did.
        for (const char* c = record.copy; *c != '\0'; ++c)
            line.put(*c);
        line.put('\n');
        return line.finish();
    }
    line.name(record.copy);
    line.put('\t');
    if (record.original[0] != '/') {
        line.name(record.original_directory);
        const std::size_t length = std::strlen(record.original_directory);
        if (record.original_directory[length - 1] != '/') line.put('/');
    }
    line.name(record.original);
    line.put('\t');
    if (record.original_existed) {
        line.time(record.original_mtime);
    } else {
        line.put('-');
    }
    line.put('\t');
    line.number(record.copy_size);
    line.put('\t');
    line.time(record.stop_time);
    line.put('\n');
    return line.finish();
}

bool append_emergency_log(const char* log_path, const EmergencyRecord& record) {
    if (log_path == nullptr || log_path[0] == '\0') return false;
    char line[9000];
    const std::size_t length = format_emergency_line(line, sizeof line, record);
    if (length == 0) return false;
    int fd = open_log(log_path);
    if (fd < 0 && errno == ENOENT) {
        make_parent_directories(log_path);
        fd = open_log(log_path);
    }
    if (fd < 0) return false;
    // One write per line: with O_APPEND, two programs saving at once do not mix their lines.
    const bool written = platform::write_all(fd, line, length);
    return ::close(fd) == 0 && written;
}

std::optional<EmergencyEntry> parse_emergency_line(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) return std::nullopt;
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) break;
        start = tab + 1;
    }
    EmergencyEntry entry;
    entry.line = std::string(line);
    if (fields.size() == 1) {
        // A line of an earlier version: the copy's name as it is.
        entry.copy = std::string(line);
        return entry;
    }
    if (fields.size() < 5) return std::nullopt;
    std::optional<std::string> copy = unescape(fields[0]);
    std::optional<std::string> original = unescape(fields[1]);
    if (!copy || copy->empty() || !original || original->empty() || (*original)[0] != '/')
        return std::nullopt;
    entry.copy = std::move(*copy);
    entry.original = std::move(*original);
    if (fields[2] != "-") {
        entry.original_mtime = parse_time(fields[2]);
        if (!entry.original_mtime) return std::nullopt;
    }
    if (!parse_number(fields[3], entry.copy_size)) return std::nullopt;
    entry.stop_time = parse_time(fields[4]);
    if (!entry.stop_time) return std::nullopt;
    return entry;
}

std::vector<EmergencyEntry> emergency_copies_present(const std::string& log_path) {
    std::vector<EmergencyEntry> present;
    if (log_path.empty()) return present;
    bool all_kept = true;
    bool is_log = false;
    std::vector<EmergencyEntry> entries = read_log(log_path, all_kept, &is_log);
    if (!is_log) return present;
    for (EmergencyEntry& entry : entries) {
        struct stat status {};
        if (::stat(entry.copy.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
            all_kept = false;
            continue;
        }
        present.push_back(std::move(entry));
    }
    if (present.empty() || !all_kept) rewrite_log(log_path, present);
    return present;
}

bool delete_emergency_copy(const std::string& log_path, const std::string& copy) {
    const bool removed = ::unlink(copy.c_str()) == 0 || errno == ENOENT;
    if (!removed) return false;
    bool all_kept = true;
    bool is_log = false;
    std::vector<EmergencyEntry> entries = read_log(log_path, all_kept, &is_log);
    if (!is_log) return true;
    std::erase_if(entries, [&](const EmergencyEntry& entry) { return entry.copy == copy; });
    rewrite_log(log_path, entries);
    return true;
}

std::optional<timespec> copy_time(const EmergencyEntry& entry) {
    if (entry.stop_time) return entry.stop_time;
    struct stat status {};
    if (::stat(entry.copy.c_str(), &status) != 0) return std::nullopt;
    return status.st_mtim;
}

bool copy_newer_than_file(const EmergencyEntry& entry, const std::string& path) {
    if (entry.original.empty() || !entry.stop_time) return false;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return errno == ENOENT;
    return not_later(status.st_mtim, *entry.stop_time);
}

std::optional<EmergencyEntry> newer_copy_of(const std::vector<EmergencyEntry>& entries,
                                            const std::string& path) {
    std::optional<EmergencyEntry> newest;
    const std::string full = full_path_name(path);
    for (const EmergencyEntry& entry : entries) {
        if (entry.original.empty() || !entry.stop_time) continue;
        if (entry.original != full && !same_file(entry.original, full)) continue;
        if (!copy_newer_than_file(entry, full)) continue;
        if (!newest || not_later(*newest->stop_time, *entry.stop_time)) newest = entry;
    }
    return newest;
}

std::string emergency_date_text(const timespec& when) {
    std::tm local{};
    const time_t seconds = when.tv_sec;
    if (::localtime_r(&seconds, &local) == nullptr) return "?";
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
    return std::string(text, length);
}

std::string emergency_copies_message(const std::vector<EmergencyEntry>& copies) {
    if (copies.empty()) return {};
    std::string message = copies.size() == 1 ? "Emergency copy of an earlier run:"
                                             : "Emergency copies of an earlier run:";
    for (const EmergencyEntry& entry : copies)
        message += " " + entry.copy;
    return message;
}

} // namespace ko::files
