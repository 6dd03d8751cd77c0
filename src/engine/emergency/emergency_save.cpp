// The emergency save and the signal handlers that start it.

#include "engine/emergency/emergency_save.hpp"

#include <fcntl.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/hex_emergency_copy.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/screen/message_line.hpp"
#include "files/charset_tables.hpp"
#include "files/emergency_log.hpp"
#include "files/item_list_lines.hpp"
#include "files/temp_copy.hpp"
#include "hex/held_save.hpp"
#include "platform/atomic_file.hpp"
#include "platform/cp1252.hpp"
#include "platform/fd_io.hpp"
#include "platform/raw_terminal.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::engine {

namespace {

// What the crash handler needs besides EmergencyState, all of fixed size.
struct CrashScratch {
    std::array<char, 4200> name{};   // the temporary file being written
    std::array<char, 65536> stack{}; // alternate stack: a stack overflow can still save
    unsigned attempt = 0;            // varies the temporary names
    sigjmp_buf resume{};             // where a crash while saving one window goes on
    volatile std::sig_atomic_t resume_armed = 0;
    volatile std::sig_atomic_t next = 0; // the window the crash save is at
};

EmergencyState g_emergency;
CrashScratch g_scratch;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGABRT, SIGFPE, SIGILL, SIGSEGV, SIGBUS};

constexpr const char* kStopSignalCause = "Stop signal received";
constexpr const char* kSavingTexts = ". Saving text(s) in temporary file ...";

// ---- signal-safe helpers -----------------------------------------------------------------

void write_all(int fd, const char* bytes, std::size_t length) {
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

class RawOut {
  public:
    RawOut(int fd, char* buffer, std::size_t size, bool utf16, bool utf8, bool oem, bool units,
           bool big_endian)
        : m_fd(fd), m_buffer(buffer), m_size(size), m_utf16(utf16), m_utf8(utf8), m_oem(oem),
          m_units(units), m_big_endian(big_endian) {}
    void put(unsigned char b) {
        if (m_fill == m_size) flush();
        m_buffer[m_fill++] = static_cast<char>(b);
    }
    void byte(unsigned char b) {
        if (m_units) {
            m_units_out.feed(b, [this](char16_t u) {
                put(static_cast<unsigned char>(m_big_endian ? u >> 8 : u & 0xFF));
                put(static_cast<unsigned char>(m_big_endian ? u & 0xFF : u >> 8));
            });
            return;
        }
        if (m_oem) b = files::kAnsiToOem[b];
        if (m_utf8 && b >= 0x80) {
            const char32_t ch = platform::cp1252_code_point(b);
            if (ch < 0x800) {
                put(static_cast<unsigned char>(0xC0 | (ch >> 6)));
            } else {
                put(static_cast<unsigned char>(0xE0 | (ch >> 12)));
                put(static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F)));
            }
            put(static_cast<unsigned char>(0x80 | (ch & 0x3F)));
            return;
        }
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
        m_fill = 0;
        return m_ok;
    }

  private:
    int m_fd;
    char* m_buffer;
    std::size_t m_size;
    std::size_t m_fill = 0;
    bool m_utf16;
    bool m_utf8;
    bool m_oem;
    bool m_units; // UTF-8 lines written as UTF-16 units
    bool m_big_endian;
    platform::Utf8ToUnits m_units_out;
    bool m_ok = true;
};

bool is_blank(unsigned char b, bool keep_tabs) {
    return b == ' ' || (keep_tabs && b == '\t');
}

// "<directory>/koXXXXXX" opened exclusively with mode 0600; the name stays in `name`.
int open_crash_temp(const char* directory, char* name, std::size_t size) {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const std::size_t dir_length = std::strlen(directory);
    if (dir_length + 10 >= size) return -1;
    std::memcpy(name, directory, dir_length);
    std::size_t at = dir_length;
    if (at > 0 && name[at - 1] != '/') name[at++] = '/';
    name[at++] = 'k';
    name[at++] = 'o';
    const auto pid = static_cast<unsigned>(::getpid());
    for (int tries = 0; tries < 1000; ++tries) {
        unsigned value = pid * 2654435761u + ++g_scratch.attempt * 40503u;
        for (int i = 0; i < 6; ++i) {
            name[at + static_cast<std::size_t>(i)] = kDigits[value % 36];
            value /= 36;
        }
        name[at + 6] = '\0';
        const int fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

bool synced(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
}

// One copy of `list` in `directory`, synced with its directory before it counts as saved. A
// copy that cannot be finished is removed. Signal-safe.
bool write_copy_in(const char* directory, storage::ItemList* list, const RawTextSettings& s) {
    char* name = g_scratch.name.data();
    const int fd = open_crash_temp(directory, name, g_scratch.name.size());
    if (fd < 0) return false;
    g_emergency.phase = kCopyOpen;
    bool saved =
        g_emergency.write_copy(list, s, fd, g_emergency.buffer.data(), g_emergency.buffer.size()) &&
        synced(fd);
    saved = ::close(fd) == 0 && saved;
    saved = saved && platform::sync_directory(directory);
    if (!saved) platform::remove_quietly(name);
    g_emergency.phase = kWindowStarted;
    return saved;
}

// Makes the folders of `path` that are missing, each for the owner only. Signal-safe.
void make_directories(const char* path) {
    std::array<char, 4096> partial{};
    const std::size_t length = std::strlen(path);
    if (length == 0 || length >= partial.size()) return;
    std::memcpy(partial.data(), path, length + 1);
    for (std::size_t i = 1; i <= length; ++i) {
        if (partial[i] != '/' && partial[i] != '\0') continue;
        const char kept = partial[i];
        partial[i] = '\0';
        // An existing folder is fine; a real failure shows when the copy is opened in it.
        static_cast<void>(::mkdir(partial.data(), 0700));
        partial[i] = kept;
    }
}

// Where the copies go, in order: the program's state folder (made when missing), which
// survives a reboot where many systems empty the temporary folder; else the temporary folder;
// else the current one; else the home folder. The same rule for the stop and the crash
// signals, for texts and for the hex editor's edited file.
constexpr int kCopyPlaces = 4;
void copy_places(const char* (&tried)[kCopyPlaces]) {
    tried[0] = g_emergency.state_directory.data();
    tried[1] = g_emergency.temp_directory.data();
    tried[2] =
        g_emergency.fallback_directory[0] != '\0' ? g_emergency.fallback_directory.data() : ".";
    tried[3] = g_emergency.home_directory.data();
}

// Whether place `i` of `tried` is worth a try: named, and not tried before under that name.
// The state folder is made when it is tried. Signal-safe.
bool try_place(const char* (&tried)[kCopyPlaces], int i) {
    if (tried[i][0] == '\0') return false;
    for (int j = 0; j < i; ++j)
        if (std::strcmp(tried[j], tried[i]) == 0) return false;
    if (i == 0) make_directories(tried[i]);
    return true;
}

// The copy of `list` in the first place of copy_places that takes it.
bool write_copy(storage::ItemList* list, const RawTextSettings& s) {
    const char* tried[kCopyPlaces];
    copy_places(tried);
    for (int i = 0; i < kCopyPlaces; ++i)
        if (try_place(tried, i) && write_copy_in(tried[i], list, s)) return true;
    return false;
}

// Logs the copy `copy` just written of the text whose file is `original`, with what the next
// start needs to offer it back: the original's full name and modification time, the copy's
// size and the time of the stop. Signal-safe.
void log_copy(const char* copy, const char* original) {
    files::EmergencyRecord record;
    record.copy = copy;
    record.original = original;
    record.original_directory = g_emergency.fallback_directory.data();
    struct stat status {};
    if (original[0] != '\0' && ::stat(original, &status) == 0) {
        record.original_existed = true;
        record.original_mtime = status.st_mtim;
    }
    if (::stat(copy, &status) == 0) record.copy_size = static_cast<std::uint64_t>(status.st_size);
    ::clock_gettime(CLOCK_REALTIME, &record.stop_time);
    files::append_emergency_log(g_emergency.log_path.data(), record);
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
    const Engine& e = engine();
    for (int j = number + 1; j <= kMaxWindows; ++j)
        if (e.windows[j].list == e.windows[number].list) return true;
    return false;
}

RawTextSettings raw_settings_of(const WindowRecord& rec) {
    const FileCommands& fc = file_commands();
    const Options& o = engine().options;
    RawTextSettings s;
    const std::string_view eol =
        files::eol_of(fc.settings, static_cast<files::LineEnds>(rec.line_ends));
    s.eol = eol.data();
    s.eol_length = static_cast<int>(eol.size());
    s.utf16 = rec.unicode_file != 0;
    s.utf8 = rec.utf8_file != 0;
    s.utf8_bom = rec.utf8_bom != 0;
    s.utf8_text = rec.utf8_text != 0;
    s.utf16_big_endian = rec.utf16_big_endian != 0;
    s.final_line_end = rec.line_end_seen != 0;
    s.keep_tabs = o.keep_tabs != 0 && rec.binary_file == 0;
    s.trim_trailing = o.trim_trailing != 0 && rec.binary_file == 0;
    s.escape_pairs = o.escape_display == 1;
    s.oem = fc.settings.oem_file;
    s.tab_spacing = o.tab_spacing;
    return s;
}

// Whether record `number` holds a text this save must write or report.
bool takes_part(int number) {
    return engine().windows[number].list && !saved_by_later_record(number);
}

void crash_save_window(int number) {
    const WindowRecord& rec = engine().windows[number];
    g_emergency.window = number;
    g_emergency.phase = kWindowStarted;
    write_text(2, !rec.name.empty()         ? rec.name.c_str()
                  : rec.from_standard_input ? "standard input"
                                            : "(no name)");
    write_text(2, ": ");
    bool saved = false;
    if (rec.change_flags & kChangedSinceSaved) {
        saved = write_copy(rec.list, raw_settings_of(rec));
        g_emergency.phase = kBetweenWindows;
    }
    if (!(rec.change_flags & kChangedSinceSaved)) {
        write_text(2, "File not changed\n");
    } else if (saved) {
        write_text(2, "Text saved as \"");
        write_text(2, g_scratch.name.data());
        write_text(2, "\"\n");
        log_copy(g_scratch.name.data(), rec.name.c_str());
    } else {
        write_text(2, "Sorry, unable to save file.\n");
    }
    g_emergency.phase = kBetweenWindows;
}

// The crash save of the hex editor's held insertions and deletions: the edited file goes to
// a copy as a text does, with system calls only.
void crash_save_held_hex() {
    const hex::HexEditor* hex = active_hex_editor();
    if (hex == nullptr || !hex->pieces_held || !hex->pieces.modified()) return;
    write_text(2, hex->file_name.c_str());
    write_text(2, ": ");
    char* name = g_scratch.name.data();
    bool saved = false;
    const char* tried[kCopyPlaces];
    copy_places(tried);
    for (int i = 0; i < kCopyPlaces; ++i) {
        if (!try_place(tried, i)) continue;
        const char* directory = tried[i];
        const int fd = open_crash_temp(directory, name, g_scratch.name.size());
        if (fd < 0) continue;
        g_emergency.phase = kCopyOpen;
        auto* buffer = reinterpret_cast<unsigned char*>(g_emergency.buffer.data());
        saved = hex::write_pieces(hex->pieces, hex::piece_source(*hex).fd, fd, buffer,
                                  g_emergency.buffer.size()) == 0 &&
                synced(fd);
        saved = ::close(fd) == 0 && saved;
        saved = saved && platform::sync_directory(directory);
        if (!saved) platform::remove_quietly(name);
        g_emergency.phase = kBetweenWindows;
        if (saved) break;
    }
    if (saved) {
        write_text(2, "Edited file saved as \"");
        write_text(2, name);
        write_text(2, "\"\n");
        log_copy(name, hex->file_name.c_str());
    } else {
        write_text(2, "Sorry, unable to save file.\n");
    }
}

// The crash save of the windows from record `first` down to 1. A crash while one of them is
// written comes back here (through the handler) and the save goes on with the next.
void crash_save_from(int first) {
    g_scratch.next = first;
    while (g_scratch.next >= 1) {
        const int number = g_scratch.next;
        g_scratch.next = number - 1; // where a crash in this window goes on
        if (!takes_part(number)) continue;
        if (sigsetjmp(g_scratch.resume, 1) != 0) continue;
        g_scratch.resume_armed = 1;
        crash_save_window(number);
        g_scratch.resume_armed = 0;
    }
    g_scratch.resume_armed = 0;
}

// A crash came while window `window` was being saved: its partial copy (whose name is known)
// is removed, so that no damaged copy looks like a saved text.
void abandon_current_window() {
    if (g_emergency.phase == kCopyOpen) {
        platform::remove_quietly(g_scratch.name.data());
        write_text(2, "Sorry, unable to save file: a crash signal came while writing it, the "
                      "unfinished copy ");
        write_text(2, g_scratch.name.data());
        write_text(2, " is removed.\n");
    } else if (g_emergency.phase == kWindowStarted) {
        write_text(2, "Sorry, unable to save file.\n");
    }
    g_emergency.phase = kBetweenWindows;
}

// A crash signal another process sent (kill, sigqueue), not a fault of this one.
bool sent_by_another_process(const siginfo_t* info) {
    return info != nullptr && info->si_code <= 0 && info->si_pid != ::getpid();
}

void crash_handler(int signo, siginfo_t* info, void* /*context*/) {
    if (g_emergency.saving) {
        // Sent from outside while the texts are saved: the save goes on and ends the program.
        if (sent_by_another_process(info)) return;
        // A crash inside the save: drop the copy being written and go on with the others.
        abandon_current_window();
        if (g_scratch.resume_armed) {
            g_scratch.resume_armed = 0;
            siglongjmp(g_scratch.resume, 1);
        }
        platform::restore_terminal();
        crash_save_from(g_emergency.window - 1);
        ::_exit(1);
    }
    g_emergency.saving = 1;
    platform::restore_terminal();
    write_text(2, "\n");
    write_text(2, crash_text(signo));
    write_text(2, "\n");
    write_text(2, kSavingTexts);
    write_text(2, "\n");
    // A crash while the hex editor's copy is written goes on with every window.
    g_emergency.window = kMaxWindows + 1;
    crash_save_held_hex();
    crash_save_from(kMaxWindows);
    ::_exit(1);
}

void stop_handler(int signo) {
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
    const bool units = s.utf16 && s.utf8_text;
    RawOut out(fd, buffer, buffer_size, s.utf16, s.utf8 && !s.utf16 && !s.utf8_text, s.oem, units,
               s.utf16_big_endian);
    const int spacing = s.tab_spacing < 1 ? 8 : s.tab_spacing;
    const std::int32_t count = storage::item_count(list);
    if (s.utf16) {
        const bool big = units && s.utf16_big_endian;
        out.put(big ? 0xFE : 0xFF);
        out.put(big ? 0xFF : 0xFE);
    } else if ((s.utf8 || s.utf8_text) && s.utf8_bom) {
        out.put(0xEF);
        out.put(0xBB);
        out.put(0xBF);
    }
    for (std::int32_t number = 1; number <= count; ++number) {
        std::int32_t length = 0;
        const auto* data =
            reinterpret_cast<const unsigned char*>(storage::get_item(list, number, &length));
        const bool last = number == count;
        const bool line_end = !last || s.final_line_end;
        auto end = static_cast<std::size_t>(length);
        // The last line of a file without a final line end keeps its blanks, as it was read.
        if (s.trim_trailing && line_end) {
            while (end > 0 && is_blank(data[end - 1], s.keep_tabs))
                --end;
        }
        std::int64_t column = 0;
        // A UTF-8 text counts display columns over the bytes since the last TAB run, as the
        // reader did when it expanded the TABs.
        std::size_t segment = 0;
        std::int64_t segment_column = 0;
        for (std::size_t i = 0; i < end;) {
            const unsigned char b = data[i];
            if (b == '\t' && s.utf8_text) {
                column = segment_column +
                         static_cast<std::int64_t>(platform::display_width(
                             {reinterpret_cast<const char*>(data) + segment, i - segment}));
            }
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
                const auto run = static_cast<std::size_t>(spacing - column % spacing);
                bool blank_run = i + run <= end;
                for (std::size_t k = i; blank_run && k < i + run; ++k)
                    blank_run = data[k] == ' ' || data[k] == '\t';
                if (blank_run) {
                    out.byte('\t');
                    i += run;
                    column += static_cast<std::int64_t>(run);
                    segment = i;
                    segment_column = column;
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
            for (int k = 0; k < s.eol_length; ++k)
                out.byte(static_cast<unsigned char>(s.eol[k]));
        }
    }
    return out.flush();
}

std::vector<std::string> emergency_save() {
    return emergency_save(kStopSignalCause);
}

std::vector<std::string> emergency_save(const char* cause) {
    std::vector<std::string> names;
    EmergencyState& es = g_emergency;
    if (es.saving) return names;
    es.saving = 1;
    set_emergency_directory(files::temp_directory());
    Engine& e = engine();
    // Nothing is played any more, and the messages of the save are not kept quiet.
    learn_end_playback();
    if (auto stop = e.hooks.stop_execution) stop(false);
    const std::string heading = std::string(cause) + kSavingTexts;
    show_message(heading.c_str());
    // Standard error keeps the report; on the editor's own terminal it waits until the
    // terminal is given back, so that it does not land in the middle of the screen.
    platform::write_standard_error(heading + "\n");
    // The copies are written as the crash handler writes them, so that a crash meanwhile
    // finds the name of the copy being written and can go on with the other windows.
    es.window = kMaxWindows + 1;
    for (int i = kMaxWindows; i >= 1; --i) {
        if (!takes_part(i)) continue;
        const WindowRecord& rec = e.windows[i];
        es.window = i;
        es.phase = kWindowStarted;
        const std::string label = !rec.name.empty()         ? rec.name
                                  : rec.from_standard_input ? "standard input"
                                                            : "(no name)";
        // The name first: a crash while the copy is written reports on the same line.
        platform::write_standard_error(label + ": ");
        std::string report = "File not changed";
        if (rec.change_flags & kChangedSinceSaved) {
            const bool saved = write_copy(rec.list, raw_settings_of(rec));
            es.phase = kBetweenWindows;
            if (saved) {
                const std::string name = g_scratch.name.data();
                report = "Text saved as \"" + name + "\"";
                names.push_back(name);
                log_copy(name.c_str(), rec.name.c_str());
            } else {
                report = "Sorry, unable to save file.";
            }
        }
        platform::write_standard_error(report + "\n");
        es.phase = kBetweenWindows;
    }
    es.window = 0;
    std::string final_message = std::string(cause) + " !";
    for (const std::string& name : names)
        final_message += " " + name;
    show_message(final_message.c_str());
    if (current_record() >= 1 && e.values.list) {
        const EngineValues& v = e.values;
        save_view(1, v.top, v.row, v.left, v.col);
    }
    if (auto write_store = file_commands().write_store) write_store();
    return names;
}

void set_emergency_directory(const std::string& directory) {
    std::array<char, 4096>& kept = g_emergency.temp_directory;
    const std::string usable = directory.empty()                ? std::string(".")
                               : directory.size() < kept.size() ? directory
                                                                : std::string("/tmp");
    std::memcpy(kept.data(), usable.c_str(), usable.size() + 1);
    std::array<char, 4096>& fallback = g_emergency.fallback_directory;
    if (::getcwd(fallback.data(), fallback.size()) == nullptr) fallback[0] = '\0';
    const auto keep = [](std::array<char, 4096>& place, const std::string& path) {
        const bool fits = !path.empty() && path[0] == '/' && path.size() < place.size();
        std::memcpy(place.data(), fits ? path.c_str() : "", fits ? path.size() + 1 : 1);
    };
    // The state folder is the one that holds the emergency log.
    std::string state = files::emergency_log_path();
    state =
        state.substr(0, state.find_last_of('/') == std::string::npos ? 0 : state.find_last_of('/'));
    keep(g_emergency.state_directory, state);
    const char* home = std::getenv("HOME");
    keep(g_emergency.home_directory, home ? home : "");
}

void set_emergency_log(const std::string& log_path) {
    std::array<char, 4096>& kept = g_emergency.log_path;
    const bool fits = log_path.size() < kept.size();
    std::memcpy(kept.data(), fits ? log_path.c_str() : "", fits ? log_path.size() + 1 : 1);
}

platform::Outcome install_signal_handlers() {
    set_emergency_log(files::emergency_log_path());
    EmergencyState& es = g_emergency;
    // Every part is tried; the first that fails is reported, with its errno.
    platform::Outcome outcome;
    const auto failed = [&outcome](const char* what) {
        if (!outcome.failed()) outcome = platform::failure(errno ? errno : EINVAL, what);
    };
    if (es.pipe_read < 0) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
            es.pipe_read = fds[0];
            es.pipe_write = fds[1];
        }
    }
    set_emergency_directory(files::temp_directory());

    stack_t stack{};
    stack.ss_sp = g_scratch.stack.data();
    stack.ss_size = g_scratch.stack.size();
    if (::sigaltstack(&stack, nullptr) != 0)
        failed("the crash handler has no stack of its own; a stack overflow ends the program "
               "without saving");

    // A write past the file-size limit then fails with EFBIG and is reported like any other
    // failed write, instead of killing the program with every unsaved text.
    if (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR)
        failed("a write past the file-size limit ends the program without saving");

    // Without the pipe a stop signal cannot reach the main loop: the default action stays.
    bool stops = es.pipe_read >= 0;
    struct sigaction stop {};
    stop.sa_handler = stop_handler;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    for (int signo : kStopSignals) {
        if (stops && ::sigaction(signo, &stop, nullptr) != 0) stops = false;
    }
    if (!stops)
        failed("the stop signals cannot be watched; an interrupt ends the program without "
               "saving");

    // SA_NODEFER: a crash inside the handler enters it again and ends with status 1,
    // instead of being killed by the blocked signal.
    struct sigaction crash {};
    crash.sa_sigaction = crash_handler;
    sigemptyset(&crash.sa_mask);
    crash.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    bool crashes = true;
    for (int signo : kCrashSignals) {
        if (::sigaction(signo, &crash, nullptr) != 0) crashes = false;
    }
    if (!crashes) failed("a crash signal ends the program without saving");
    return outcome;
}

int stop_signal_fd() {
    return g_emergency.pipe_read;
}

int take_stop_signal() {
    unsigned char byte = 0;
    if (g_emergency.pipe_read < 0) return 0;
    return ::read(g_emergency.pipe_read, &byte, 1) == 1 ? byte : 0;
}

void end_after_stop_signal(int signo) {
    // The terminal first, so the report can be read.
    platform::restore_terminal();
    // The hex editor's part buffer is not a text: its unsaved bytes cannot be kept, and the
    // user is told whether any were lost.
    if (const hex::HexEditor* hex = active_hex_editor();
        hex && hex->pieces_held && hex->pieces.modified()) {
        // Insertions and deletions are held in memory: the edited file goes to a copy.
        const std::string copy = write_hex_emergency_copy(*hex);
        const std::string text =
            copy.empty() ? "Stop signal received... Inserted and deleted bytes are lost !\n"
                         : "Stop signal received... Edited file saved as \"" + copy + "\"\n";
        platform::write_all(STDERR_FILENO, text.c_str());
    } else if (hex) {
        const char* text = hex->sector_modified
                               ? "Stop signal received... Changed sector is lost !\n"
                               : "Stop signal received... File not changed.\n";
        platform::write_all(STDERR_FILENO, text);
    }
    emergency_save();
    std::exit(stop_signal_status(signo));
}

void check_stop_signal() {
    if (const int signo = take_stop_signal(); signo != 0) end_after_stop_signal(signo);
}

} // namespace ko::engine
