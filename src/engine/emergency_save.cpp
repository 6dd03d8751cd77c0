// The emergency save and the signal handlers that start it.

#include "engine/emergency_save.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/cmd_file.hpp"
#include "engine/engine_state.hpp"
#include "engine/file_command_support.hpp"
#include "engine/learn_buffer.hpp"
#include "engine/message_line.hpp"
#include "engine/window_table.hpp"
#include "files/charset_tables.hpp"
#include "files/emergency_log.hpp"
#include "files/item_list_lines.hpp"
#include "files/temp_copy.hpp"
#include "platform/raw_terminal.hpp"

namespace ko::engine {

namespace {

// What the crash handler needs besides EmergencyState, all of fixed size.
struct CrashScratch {
    // 4200 bytes leaves room for a 4095-byte directory plus "/ko", six characters and the
    // terminator, which open_crash_temp checks.
    std::array<char, 4200> name{};   // the temporary file being written
    // The crash handler runs on this stack through SA_ONSTACK.
    std::array<char, 65536> stack{}; // alternate stack: a stack overflow can still save
    // Never reset, so each call and each retry tries a different name.
    unsigned attempt = 0;            // varies the temporary names
};

// Static storage, so the handlers reach these without allocating.
EmergencyState g_emergency;
CrashScratch g_scratch;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGABRT, SIGFPE, SIGILL, SIGSEGV, SIGBUS};

constexpr const char* kSavingTexts = "Stop signal received. Saving text(s) in temporary file ...";

// ---- signal-safe helpers -----------------------------------------------------------------

void write_all(int fd, const char* bytes, std::size_t length) {
    // Partial writes continue from where they stopped and EINTR retries; any other error ends the
    // write silently, because a handler has nowhere to report it.
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
}

void write_text(int fd, const char* text) {
    write_all(fd, text, std::strlen(text));
}

// Buffers output in memory the caller reserved, flushing when full. After the first failed write,
// m_ok stays false and later flushes drop their bytes, so the final flush reports the failure.
class RawOut {
  public:
    RawOut(int fd, char* buffer, std::size_t size, bool utf16, bool oem)
        : m_fd(fd), m_buffer(buffer), m_size(size), m_utf16(utf16), m_oem(oem) {}
    void put(unsigned char b) {
        if (m_fill == m_size) flush();
        m_buffer[m_fill++] = static_cast<char>(b);
    }
    // The OEM table maps first. With UTF-16, each byte is followed by a zero high byte
    // (little-endian, matching the FF FE mark), so 'A' becomes 41 00.
    void byte(unsigned char b) {
        if (m_oem) b = files::kAnsiToOem[b];
        put(b);
        if (m_utf16) put(0);
    }
    bool flush() {
        std::size_t done = 0;
        while (done < m_fill && m_ok) {
            const ssize_t n = ::write(m_fd, m_buffer + done, m_fill - done);
            if (n < 0) {
                if (errno != EINTR) m_ok = false;
                continue;
            }
            done += static_cast<std::size_t>(n);
        }
        // The fill resets even after a failure, so put never overruns the buffer.
        m_fill = 0;
        return m_ok;
    }

  private:
    int m_fd;
    char* m_buffer;
    std::size_t m_size;
    std::size_t m_fill = 0;
    bool m_utf16;
    bool m_oem;
    bool m_ok = true;
};

bool is_blank(unsigned char b, bool keep_tabs) {
    return b == ' ' || (keep_tabs && b == '\t');
}

// "<directory>/koXXXXXX" opened exclusively with mode 0600; the name stays in `name`.
int open_crash_temp(const char* directory, char* name, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::size_t dir_length = std::strlen(directory);
    // The 10 covers the slash, "ko", six characters and the terminator.
    if (dir_length + 10 >= size) return -1;
    std::memcpy(name, directory, dir_length);
    std::size_t at = dir_length;
    if (at > 0 && name[at - 1] != '/') name[at++] = '/';
    name[at++] = 'k';
    name[at++] = 'o';
    const auto pid = static_cast<unsigned>(::getpid());
    for (int tries = 0; tries < 1000; ++tries) {
        // Mixes the process id with the attempt counter; the six base-36 digits below are taken
        // least significant first.
        unsigned value = pid * 2654435761u + ++g_scratch.attempt * 40503u;
        for (int i = 0; i < 6; ++i) {
            name[at + static_cast<std::size_t>(i)] = kDigits[value % 36];
            value /= 36;
        }
        name[at + 6] = '\0';
        // O_EXCL never reuses an existing file; only EEXIST retries, any other error returns -1 at
        // once, and 1000 collisions give up.
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

const char* crash_text(int signo) {
    switch (signo) {
    case SIGSEGV:
        return "segmentation violation error";
    case SIGBUS:
        return "bus error";
    case SIGFPE:
        return "floating point error";
    case SIGILL:
        return "illegal instruction";
    default:
        return "abnormal termination";
    }
}

// Whether a record behind `number` shows the same list (that one was saved already).
bool saved_by_later_record(int number) {
    // The windows are visited from kMaxWindows down, so of records sharing a list only the highest
    // is saved. For example, if windows 2 and 5 share one, 5 writes it and 2 is skipped.
    const Engine& e = engine();
    for (int j = number + 1; j <= kMaxWindows; ++j)
        if (e.windows[j].list == e.windows[number].list) return true;
    return false;
}

void crash_save_all() {
    Engine& e = engine();
    const FileCommands& fc = file_commands();
    const Options& o = e.options;
    for (int i = kMaxWindows; i >= 1; --i) {
        const WindowRecord& rec = e.windows[i];
        if (!rec.list || saved_by_later_record(i)) continue;
        write_text(2, rec.name.empty() ? "(no name)" : rec.name.c_str());
        write_text(2, ": ");
        // Unchanged texts are reported but get no copy.
        if (!(rec.change_flags & kChangedSinceSaved)) {
            write_text(2, "File not changed\n");
            continue;
        }
        // The settings come from the current options and file commands; the UTF-8 fields keep
        // their defaults.
        RawTextSettings s;
        s.eol = fc.settings.eol_string.data();
        s.eol_length = static_cast<int>(fc.settings.eol_string.size());
        s.utf16 = rec.unicode_file != 0;
        s.final_line_end = rec.line_end_seen != 0;
        s.keep_tabs = o.keep_tabs != 0;
        s.trim_trailing = o.trim_trailing != 0;
        s.escape_pairs = o.escape_display == 1;
        s.oem = fc.settings.oem_file;
        s.tab_spacing = o.tab_spacing;
        char* name = g_scratch.name.data();
        int fd = open_crash_temp(g_emergency.temp_directory.data(), name, g_scratch.name.size());
        if (fd < 0) fd = open_crash_temp(".", name, g_scratch.name.size());
        bool saved = fd >= 0 && write_text_raw(rec.list, s, fd, g_emergency.buffer.data(),
                                               g_emergency.buffer.size());
        if (fd >= 0) {
            saved = ::close(fd) == 0 && saved;
            // A copy whose write or close failed is unlinked, so no partial file stays behind.
            if (!saved) ::unlink(name);
        }
        if (saved) {
            write_text(2, "Text saved as \"");
            write_text(2, name);
            write_text(2, "\"\n");
            // Only copies that were written whole reach the log.
            files::append_emergency_log(g_emergency.log_path.data(), name);
        } else {
            write_text(2, "Sorry, unable to save file.\n");
        }
    }
}

void crash_handler(int signo) {
    // A crash during a save (this one or the ordinary one) ends the program at once.
    if (g_emergency.saving) ::_exit(1);
    g_emergency.saving = 1;
    // The terminal is restored first, so the report below can be read.
    platform::restore_terminal();
    write_text(2, "\n");
    write_text(2, crash_text(signo));
    write_text(2, "\n");
    write_text(2, kSavingTexts);
    write_text(2, "\n");
    crash_save_all();
    ::_exit(1);
}

void stop_handler(int signo) {
    // errno is kept because the interrupted code may be reading it. The pipe is non-blocking, so
    // when it is full the byte is dropped instead of the handler blocking.
    const int saved_errno = errno;
    const auto byte = static_cast<unsigned char>(signo);
    if (g_emergency.pipe_write >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g_emergency.pipe_write, &byte, 1);
    }
    errno = saved_errno;
}

} // namespace

EmergencyState& emergency_state() {
    return g_emergency;
}

bool write_text_raw(storage::ItemList* list, const RawTextSettings& s, int fd, char* buffer,
                    std::size_t buffer_size) {
    RawOut out(fd, buffer, buffer_size, s.utf16, s.oem);
    // A spacing below 1 falls back to 8, which keeps the modulo below away from zero.
    const int spacing = s.tab_spacing < 1 ? 8 : s.tab_spacing;
    const std::int32_t count = storage::item_count(list);
    if (s.utf16) {
        out.put(0xFF);
        out.put(0xFE);
    }
    for (std::int32_t number = 1; number <= count; ++number) {
        std::int32_t length = 0;
        const auto* data =
            reinterpret_cast<const unsigned char*>(storage::get_item(list, number, &length));
        const bool last = number == count;
        // Every line except the last gets a line end; the last one gets it only when
        // final_line_end is set.
        const bool line_end = !last || s.final_line_end;
        auto end = static_cast<std::size_t>(length);
        // The last line of a file without a final line end keeps its blanks, as it was read.
        if (s.trim_trailing && line_end) {
            while (end > 0 && is_blank(data[end - 1], s.keep_tabs))
                --end;
        }
        std::int64_t column = 0;
        for (std::size_t i = 0; i < end;) {
            const unsigned char b = data[i];
            // With escape pairs on, ESC followed by 3Fh..5Fh writes one control byte: ESC '?'
            // gives 7Fh and ESC 'A' gives 01h. A lone ESC, or one followed by any other byte, is
            // dropped and the next byte is handled normally.
            if (b == 0x1B && s.escape_pairs) {
                if (i + 1 < end && data[i + 1] >= 0x3F && data[i + 1] <= 0x5F) {
                    out.byte(data[i + 1] == '?' ? 0x7F
                                                : static_cast<unsigned char>(data[i + 1] - 0x40));
                    i += 2;
                    ++column;
                    continue;
                }
                ++i;
                continue;
            }
            if (b == '\t' && s.keep_tabs) {
                // A tab at column c covers spacing - c % spacing positions. With spacing 8 and
                // column 3 that is 5, so a tab followed by four blanks becomes one tab byte. A run
                // not made entirely of blanks turns the tab into a single space.
                const auto run = static_cast<std::size_t>(spacing - column % spacing);
                bool blank_run = i + run <= end;
                for (std::size_t k = i; blank_run && k < i + run; ++k)
                    blank_run = data[k] == ' ' || data[k] == '\t';
                if (blank_run) {
                    out.byte('\t');
                    i += run;
                    column += static_cast<std::int64_t>(run);
                    continue;
                }
                out.byte(' ');
            } else {
                out.byte(b);
            }
            ++i;
            ++column;
        }
        if (line_end) {
            // Line-end bytes also go through byte(), so they are OEM-mapped and widened like text.
            for (int k = 0; k < s.eol_length; ++k)
                out.byte(static_cast<unsigned char>(s.eol[k]));
        }
    }
    return out.flush();
}

std::vector<std::string> emergency_save() {
    std::vector<std::string> names;
    EmergencyState& es = g_emergency;
    // saving is never cleared, so a second call, or one during a crash save, returns no names.
    if (es.saving) return names;
    es.saving = 1;
    Engine& e = engine();
    // Nothing is played any more, and the messages of the save are not kept quiet.
    learn_end_playback();
    if (auto stop = e.hooks.stop_execution) stop(false);
    show_message(kSavingTexts);
    std::fprintf(stderr, "%s\n", kSavingTexts);
    const files::ReadWriteSettings settings = read_write_settings();
    // One directory is taken for all copies; create_temp_copy chooses the names in it.
    const std::string directory = files::temp_directory();
    for (int i = kMaxWindows; i >= 1; --i) {
        const WindowRecord& rec = e.windows[i];
        if (!rec.list || saved_by_later_record(i)) continue;
        const std::string label = rec.name.empty() ? "(no name)" : rec.name;
        std::string report = "File not changed";
        if (rec.change_flags & kChangedSinceSaved) {
            files::ItemListLines lines(rec.list);
            const files::TempCopyResult copy =
                files::create_temp_copy(lines, settings, text_flags(rec), directory);
            if (copy.error != 0) {
                report = "Sorry, unable to save file.";
            } else {
                report = "Text saved as \"" + copy.name + "\"";
                names.push_back(copy.name);
                files::append_emergency_log(es.log_path.data(), copy.name.c_str());
            }
        }
        std::fprintf(stderr, "%s: %s\n", label.c_str(), report.c_str());
    }
    std::string final_message = "Stop signal received !";
    for (const std::string& name : names)
        final_message += " " + name;
    show_message(final_message.c_str());
    // The current window's position is recorded before the store is written, so the store holds
    // it.
    if (current_record() >= 1 && e.values.list) {
        const EngineValues& v = e.values;
        save_view(1, v.top, v.row, v.left, v.col);
    }
    if (auto write_store = file_commands().write_store) write_store();
    return names;
}

void set_emergency_log(const std::string& log_path) {
    std::array<char, 4096>& kept = g_emergency.log_path;
    // A path of 4096 characters or more is stored as the empty string, which keeps no log.
    const bool fits = log_path.size() < kept.size();
    std::memcpy(kept.data(), fits ? log_path.c_str() : "", fits ? log_path.size() + 1 : 1);
}

bool install_signal_handlers() {
    set_emergency_log(files::emergency_log_path());
    EmergencyState& es = g_emergency;
    // The pipe is made once; later calls reuse it.
    if (es.pipe_read < 0) {
        int fds[2];
        // Both ends are non-blocking: the handler never waits on a full pipe and take_stop_signal
        // never waits on an empty one. A failure here returns before any handler is installed.
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        es.pipe_read = fds[0];
        es.pipe_write = fds[1];
    }
    const std::string directory = files::temp_directory();
    // A temporary directory too long for the reserved array is replaced by "/tmp".
    const std::string usable = directory.size() < es.temp_directory.size() ? directory : "/tmp";
    std::memcpy(es.temp_directory.data(), usable.c_str(), usable.size() + 1);

    stack_t stack{};
    stack.ss_sp = g_scratch.stack.data();
    stack.ss_size = g_scratch.stack.size();
    ::sigaltstack(&stack, nullptr);

    struct sigaction stop {};
    stop.sa_handler = stop_handler;
    sigemptyset(&stop.sa_mask);
    // SA_RESTART resumes system calls the stop signal interrupted, so the main loop sees no EINTR
    // from them.
    stop.sa_flags = SA_RESTART;
    for (int signo : kStopSignals)
        ::sigaction(signo, &stop, nullptr);

    // SA_NODEFER: a crash inside the handler enters it again and ends with status 1,
    // instead of being killed by the blocked signal.
    struct sigaction crash {};
    crash.sa_handler = crash_handler;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_NODEFER | SA_ONSTACK;
    for (int signo : kCrashSignals)
        ::sigaction(signo, &crash, nullptr);
    return true;
}

int stop_signal_fd() {
    return g_emergency.pipe_read;
}

int take_stop_signal() {
    unsigned char byte = 0;
    if (g_emergency.pipe_read < 0) return 0;
    // One byte per call; signal numbers fit in a byte, and an empty pipe makes read fail, which
    // gives 0.
    return ::read(g_emergency.pipe_read, &byte, 1) == 1 ? byte : 0;
}

void end_after_stop_signal() {
    // The terminal first, so the report can be read.
    platform::restore_terminal();
    emergency_save();
    std::exit(0);
}

void check_stop_signal() {
    // Ends the program only when a signal byte was waiting; otherwise it returns at once.
    if (take_stop_signal() != 0) end_after_stop_signal();
}

} // namespace ko::engine
