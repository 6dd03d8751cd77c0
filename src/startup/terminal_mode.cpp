#include "startup/terminal_mode.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <functional>
#include <string>

#include "engine/cmd_file.hpp"
#include "engine/command_codes.hpp"
#include "engine/dispatch_table.hpp"
#include "engine/emergency_save.hpp"
#include "engine/engine_state.hpp"
#include "engine/message_line.hpp"
#include "engine/run_loop.hpp"
#include "engine/screen.hpp"
#include "engine/terminal_clipboard.hpp"
#include "engine/terminal_host.hpp"
#include "engine/terminal_mouse.hpp"
#include "engine/terminal_text.hpp"
#include "engine/terminal_windows.hpp"
#include "engine/window_table.hpp"
#include "keys/key_codes.hpp"
#include "storage/fatal.hpp"

namespace ko::startup {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr int kSequenceWaitMs = 50; // the rest of an escape sequence arrives within this
constexpr int kPasteWaitMs = 1000;  // a paste may come in several reads

// The self-pipe through which SIGWINCH and SIGCONT wake the wait for input; SIGTSTP gives
// the terminal back before the program stops.
struct ResizeSignal {
    int read_fd = -1;
    int write_fd = -1;
    struct sigaction previous {};
    struct sigaction previous_stop {};
    struct sigaction previous_continue {};
    bool installed = false;
};
ResizeSignal g_resize;

constexpr char kWakeResize = 1;
constexpr char kWakeContinue = 2;

void wake(char why) {
    const int saved = errno;
    [[maybe_unused]] const ssize_t n = ::write(g_resize.write_fd, &why, 1);
    errno = saved;
}

void on_resize_signal(int) {
    wake(kWakeResize);
}
void on_continue_signal(int) {
    wake(kWakeContinue);
}

void on_stop_signal(int) {
    const int saved = errno;
    engine::restore_terminal();
    // Stop as the default action would, and take the signal again once continued.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTSTP, &action, nullptr);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    action.sa_handler = on_stop_signal;
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &action, nullptr);
    errno = saved;
}

bool install_resize_signal() {
    int fds[2];
    if (::pipe(fds) != 0) return false;
    for (const int fd : fds) {
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    g_resize.read_fd = fds[0];
    g_resize.write_fd = fds[1];
    struct sigaction action {};
    action.sa_handler = on_resize_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    g_resize.installed = ::sigaction(SIGWINCH, &action, &g_resize.previous) == 0;
    action.sa_handler = on_continue_signal;
    ::sigaction(SIGCONT, &action, &g_resize.previous_continue);
    action.sa_handler = on_stop_signal;
    ::sigaction(SIGTSTP, &action, &g_resize.previous_stop);
    return g_resize.installed;
}

void remove_resize_signal() {
    if (g_resize.installed) {
        ::sigaction(SIGWINCH, &g_resize.previous, nullptr);
        ::sigaction(SIGCONT, &g_resize.previous_continue, nullptr);
        ::sigaction(SIGTSTP, &g_resize.previous_stop, nullptr);
    }
    g_resize.installed = false;
    if (g_resize.read_fd >= 0) ::close(g_resize.read_fd);
    if (g_resize.write_fd >= 0) ::close(g_resize.write_fd);
    g_resize.read_fd = g_resize.write_fd = -1;
}

// What woke the wait: kWakeResize, kWakeContinue (the program was stopped and continued),
// or 0 when nothing did.
int drain_resize_signal() {
    int why = 0;
    char buffer[64];
    ssize_t n = 0;
    while (g_resize.read_fd >= 0 && (n = ::read(g_resize.read_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            why = std::max(why, static_cast<int>(buffer[i]));
    }
    return why;
}

bool terminal_size(int fd, int& columns, int& rows) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

long long monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Alternate screen, mouse reports (button events, SGR form) and bracketed paste.
constexpr std::string_view kEnterScreenModes =
    "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h";

bool starts_with_bytes(const std::deque<unsigned char>& buffer, std::string_view prefix) {
    if (buffer.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (buffer[i] != static_cast<unsigned char>(prefix[i])) return false;
    }
    return true;
}

// True when `buffer` could still grow into `prefix` (it is a beginning of it).
bool may_become(const std::deque<unsigned char>& buffer, std::string_view prefix) {
    if (buffer.size() >= prefix.size()) return false;
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        if (buffer[i] != static_cast<unsigned char>(prefix[i])) return false;
    }
    return true;
}

constexpr std::string_view kMouseIntro = "\x1b[<";
constexpr std::string_view kOldMouseIntro = "\x1b[M";
constexpr std::string_view kPasteBegin = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

// The terminal's bytes for the key reader. Mouse reports, bracketed pastes, Alt+digit and
// UTF-8 characters are taken out here; everything else goes to the terminal matcher as it
// came. The wait also serves the resize and stop-signal pipes.
class TerminalKeySource final : public keys::KeySource {
  public:
    TerminalKeySource(int fd, engine::TerminalScreen& screen) : m_fd(fd), m_screen(screen) {}

    keys::RawRead read_first(int timeout_seconds, bool allow_mouse) override {
        for (;;) {
            if (m_buffer.empty()) {
                const int wait = wait_ms(timeout_seconds);
                const int r = fill(wait);
                if (r < 0) return {};
                if (r == 0) {
                    if (backup_due_now()) return {keys::RawRead::timeout, 0, false};
                    if (wait >= 0 && timeout_seconds >= 0)
                        return {keys::RawRead::timeout, 0, false};
                    continue;
                }
                if (m_buffer.empty()) continue; // a resize only
            }
            if (m_buffer.front() == kEsc && m_buffer.size() < kPasteBegin.size()) {
                // An escape sequence may still be arriving: take what comes at once.
                while (fill(kSequenceWaitMs) > 0 && m_buffer.size() < kPasteBegin.size()) {
                }
            }
            if (starts_with_bytes(m_buffer, kOldMouseIntro)) {
                take_old_mouse_report(allow_mouse);
                if (!allow_mouse) return {};
                continue;
            }
            if (starts_with_bytes(m_buffer, kMouseIntro)) {
                if (take_mouse_report(allow_mouse) && !allow_mouse) return {};
                continue;
            }
            if (starts_with_bytes(m_buffer, kPasteBegin)) {
                take_paste();
                return {};
            }
            if (m_buffer.size() >= 2 && m_buffer[0] == kEsc && m_buffer[1] >= '1' &&
                m_buffer[1] <= '9') {
                window_request = m_buffer[1] - '0';
                m_buffer.erase(m_buffer.begin(), m_buffer.begin() + 2);
                return {};
            }
            const unsigned char first = m_buffer.front();
            if (const int length = engine::utf8_sequence_length(first); length > 0) {
                while (static_cast<int>(m_buffer.size()) < length && fill(kSequenceWaitMs) > 0) {
                }
                std::string sequence(1, static_cast<char>(first));
                for (int i = 1; i < length && i < static_cast<int>(m_buffer.size()); ++i) {
                    const unsigned char next = m_buffer[static_cast<std::size_t>(i)];
                    if ((next & 0xC0) != 0x80) break;
                    sequence += static_cast<char>(next);
                }
                // A terminal that sends single bytes (no UTF-8) gives its byte as it is.
                if (static_cast<int>(sequence.size()) < length) return pop();
                m_buffer.erase(m_buffer.begin(),
                               m_buffer.begin() + static_cast<long>(sequence.size()));
                const int byte = engine::cp1252_from_utf8(sequence);
                if (byte < 0) {
                    engine::beep();
                    continue; // no such character in the texts' character set
                }
                return {keys::RawRead::byte, byte, false};
            }
            return pop();
        }
    }

    keys::RawRead read_next() override {
        if (m_buffer.empty() && fill(kSequenceWaitMs) <= 0)
            return {keys::RawRead::key_end, 0, false};
        if (m_buffer.empty()) return {keys::RawRead::key_end, 0, false};
        return pop();
    }

    bool key_waiting() override { return !m_buffer.empty() || fill(0) > 0; }

    bool discard_waiting_keys() override {
        while (fill(0) > 0) {
        }
        int last = -1;
        if (!m_buffer.empty()) last = m_buffer.back();
        m_buffer.clear();
        return last == 3 || last == kEsc;
    }

    bool wait_for_key() override {
        while (m_buffer.empty()) {
            if (fill(-1) < 0) return false;
        }
        return true;
    }

    bool ended() const override { return m_ended; }

    void set_backup_period(int seconds) {
        m_backup_seconds = seconds;
        m_next_backup = seconds > 0 ? std::time(nullptr) + seconds : 0;
    }

    // What the reads took out of the stream for the command source.
    std::string paste;      // pasted text, Windows-1252
    int window_request = 0; // Alt+n: go to window n
    // Runs after the screen followed a new terminal size (an open prompt is shown again).
    std::function<void()> after_resize;

  private:
    keys::RawRead pop() {
        const unsigned char byte = m_buffer.front();
        m_buffer.pop_front();
        // The keyboard's zero byte (Ctrl+Space) is delivered as 255.
        return {keys::RawRead::byte, byte == 0 ? 255 : byte, false};
    }

    bool backup_due_now() {
        if (m_backup_seconds <= 0) return false;
        const std::time_t now = std::time(nullptr);
        if (now < m_next_backup) return false;
        m_next_backup = now + m_backup_seconds;
        return true;
    }

    int wait_ms(int timeout_seconds) const {
        long long wait = timeout_seconds < 0 ? -1 : static_cast<long long>(timeout_seconds) * 1000;
        if (m_backup_seconds > 0) {
            const long long until =
                (static_cast<long long>(m_next_backup) - std::time(nullptr)) * 1000;
            const long long backup_wait = until < 0 ? 0 : until;
            wait = wait < 0 ? backup_wait : std::min(wait, backup_wait);
        }
        return static_cast<int>(wait);
    }

    // Waits up to `timeout_ms` (−1: no limit) for input. 1 when bytes or a resize came, 0 on
    // time-out, −1 when the input has ended. A stop signal ends the program from here.
    int fill(int timeout_ms) {
        if (m_ended) return -1;
        for (;;) {
            pollfd fds[3] = {{m_fd, POLLIN, 0},
                             {g_resize.read_fd, POLLIN, 0},
                             {engine::stop_signal_fd(), POLLIN, 0}};
            const int n = ::poll(fds, 3, timeout_ms);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                m_ended = true;
                return -1;
            }
            if (n == 0) return 0;
            if (fds[2].revents & POLLIN) engine::check_stop_signal();
            const int why = (fds[1].revents & POLLIN) ? drain_resize_signal() : 0;
            if (why == kWakeContinue) {
                // Back from a stop: the shell had the terminal, so raw mode, the screen
                // modes and every cell are set again.
                engine::resume_raw_terminal();
                write_all(engine::terminal_state().fd, kEnterScreenModes);
                engine::terminal_state().screen_modes = true;
                m_screen.forget_terminal_state();
            }
            if (why != 0) {
                int columns = m_screen.columns();
                int rows = m_screen.rows();
                terminal_size(m_fd, columns, rows);
                m_screen.follow_size(columns, rows);
                if (after_resize) after_resize();
                if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return 1;
            }
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                unsigned char chunk[4096];
                const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
                if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                if (got <= 0) {
                    m_ended = true;
                    return -1;
                }
                m_buffer.insert(m_buffer.end(), chunk, chunk + got);
                return 1;
            }
            if (n > 0 && !(fds[2].revents & POLLIN)) return 0;
        }
    }

    // A mouse report at the front: applied when the mouse is allowed, else dropped. False
    // when the bytes were no report (then the introducer is passed on as typed).
    // A report in the older form ("ESC [ M" and three bytes), from terminals without SGR
    // reports: applied like the SGR form, never typed as text.
    void take_old_mouse_report(bool allow_mouse) {
        while (m_buffer.size() < kOldMouseIntro.size() + 3 && fill(kSequenceWaitMs) > 0) {
        }
        const std::size_t end = std::min(m_buffer.size(), kOldMouseIntro.size() + 3);
        const std::string report_bytes(m_buffer.begin() + static_cast<long>(kOldMouseIntro.size()),
                                       m_buffer.begin() + static_cast<long>(end));
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(end));
        engine::TerminalMouseReport report;
        if (allow_mouse && engine::parse_x10_mouse(report_bytes, report)) {
            engine::apply_terminal_mouse(m_mouse, report, monotonic_ms());
        }
    }

    bool take_mouse_report(bool allow_mouse) {
        for (;;) {
            std::string rest(m_buffer.begin() + static_cast<long>(kMouseIntro.size()),
                             m_buffer.end());
            engine::TerminalMouseReport report;
            const int used = engine::parse_sgr_mouse(rest, report);
            if (used > 0) {
                m_buffer.erase(m_buffer.begin(),
                               m_buffer.begin() + static_cast<long>(kMouseIntro.size()) + used);
                if (allow_mouse) engine::apply_terminal_mouse(m_mouse, report, monotonic_ms());
                return true;
            }
            if (used < 0 || fill(kSequenceWaitMs) <= 0) {
                // Not a report after all: drop the introducer so the rest reads as keys.
                m_buffer.erase(m_buffer.begin(),
                               m_buffer.begin() + static_cast<long>(kMouseIntro.size()));
                return false;
            }
        }
    }

    void take_paste() {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(kPasteBegin.size()));
        std::string text;
        for (;;) {
            // The end mark may be split between reads: look for it in what is there.
            while (!m_buffer.empty() && !starts_with_bytes(m_buffer, kPasteEnd) &&
                   !may_become(m_buffer, kPasteEnd)) {
                text += static_cast<char>(m_buffer.front());
                m_buffer.pop_front();
            }
            if (starts_with_bytes(m_buffer, kPasteEnd)) {
                m_buffer.erase(m_buffer.begin(),
                               m_buffer.begin() + static_cast<long>(kPasteEnd.size()));
                break;
            }
            if (fill(kPasteWaitMs) <= 0) {
                // The end mark never came: what arrived is the paste.
                for (const unsigned char c : m_buffer)
                    text += static_cast<char>(c);
                m_buffer.clear();
                break;
            }
        }
        paste += engine::utf8_to_cp1252(text);
    }

    int m_fd;
    engine::TerminalScreen& m_screen;
    std::deque<unsigned char> m_buffer;
    bool m_ended = false;
    engine::TerminalMouseState m_mouse;
    int m_backup_seconds = 0;
    std::time_t m_next_backup = 0;
};

// The engine's commands in the terminal: pasted text first (typed, with auto-indent off so
// that the paste keeps its own indentation), then a request to go to window n, then the keys
// through the command filter with its two-key prompts.
class TerminalCommandSource final : public engine::CommandSource {
  public:
    TerminalCommandSource(keys::KeyReader& reader, const keys::CommandTable& table,
                          TerminalKeySource& source, engine::TerminalScreen& screen)
        : m_reader(reader), m_table(table), m_source(source), m_screen(screen) {}

    ~TerminalCommandSource() override { end_paste(); }

    bool next_command(engine::SourceCommand& command) override {
        for (;;) {
            command = engine::SourceCommand{};
            if (take_pasted(command)) return true;
            end_paste();
            if (const int n = m_source.window_request; n != 0) {
                m_source.window_request = 0;
                go_to_window(n);
                continue;
            }
            if (m_source.ended()) return false;
            int code = 0;
            const int result = keys::get_command(m_reader, m_table, true, code);
            if (result >= 32) {
                command.character = result;
                return true;
            }
            if (result == 0 && code != 0) {
                if (clipboard_command(code)) continue;
                command.code = code;
                return true;
            }
            if (m_source.ended() && m_source.paste.empty()) return false;
            // Nothing to do: an unbound key, a cancelled prompt, a mouse action done.
        }
    }

    int output_fd = -1; // where OSC 52 hands a copy to the terminal

  private:
    // Copy and paste while the engine has no clipboard commands of its own: the program's
    // own clipboard, a copy also handed to the terminal, a paste typed like a terminal paste.
    // True when the command was carried out here.
    bool clipboard_command(int code) {
        if (code != engine::COPYCLIP && code != engine::PASTECLIP) return false;
        const engine::CommandRow* row = engine::find_command(code);
        if (row && row->handler) return false;
        if (engine::current_record() < 1) return true;
        if (code == engine::COPYCLIP) {
            std::string text = engine::block_text();
            if (text.empty()) {
                engine::beep();
                return true;
            }
            m_clipboard.text = std::move(text);
            if (output_fd >= 0)
                write_all(output_fd,
                          engine::osc52_sequence(engine::cp1252_text_to_utf8(m_clipboard.text)));
            engine::show_message(nullptr);
            return true;
        }
        if (!engine::engine().options.edit_allowed) return true;
        m_source.paste += m_clipboard.text;
        return true;
    }

    bool take_pasted(engine::SourceCommand& command) {
        std::string& paste = m_source.paste;
        while (!paste.empty()) {
            const auto c = static_cast<unsigned char>(paste.front());
            paste.erase(0, 1);
            if (c == '\n' && m_last_pasted == '\r') {
                m_last_pasted = c;
                continue; // CR LF is one line end
            }
            m_last_pasted = c;
            if (!m_pasting) {
                m_pasting = true;
                m_saved_indent = engine::engine().options.auto_indent;
                engine::engine().options.auto_indent = 0;
            }
            if (c == '\r' || c == '\n') {
                command.code = engine::ENTER;
                return true;
            }
            if (c == '\t' || c >= 32) {
                command.character = c;
                return true;
            }
        }
        return false;
    }

    void end_paste() {
        if (!m_pasting) return;
        m_pasting = false;
        m_last_pasted = 0;
        engine::engine().options.auto_indent = m_saved_indent;
    }

    void go_to_window(int n) {
        const int record = m_screen.record_of_window(n);
        if (record < 1) {
            engine::beep();
            engine::show_messagef("There is no window %d", n);
            return;
        }
        if (record != 1) engine::switch_window(record);
        engine::show_message(nullptr);
    }

    keys::KeyReader& m_reader;
    const keys::CommandTable& m_table;
    TerminalKeySource& m_source;
    engine::TerminalScreen& m_screen;
    engine::TerminalClipboard m_clipboard;
    bool m_pasting = false;
    std::uint8_t m_saved_indent = 1;
    unsigned char m_last_pasted = 0;
};

// A prompt's key: the terminal matcher's key codes as line-editing keys; pasted text types.
engine::PromptKey prompt_key(keys::KeyReader& reader, TerminalKeySource& source) {
    using engine::PromptKey;
    for (;;) {
        if (!source.paste.empty()) {
            const auto c = static_cast<unsigned char>(source.paste.front());
            source.paste.erase(0, 1);
            if (c >= 32) return {PromptKey::text, c};
            continue; // line ends and tabs of a paste do not end the prompt
        }
        if (source.ended()) return {PromptKey::ended, 0};
        const keys::KeyRead key = keys::read_key(reader, false, false);
        switch (key.code) {
        case keys::KEY_LEFT:
            return {PromptKey::left, 0};
        case keys::KEY_RIGHT:
            return {PromptKey::right, 0};
        case keys::KEY_HOME:
            return {PromptKey::home, 0};
        case keys::KEY_END:
            return {PromptKey::end, 0};
        case keys::KEY_UP:
            return {PromptKey::up, 0};
        case keys::KEY_DOWN:
            return {PromptKey::down, 0};
        case keys::KEY_BACKSPACE:
            return {PromptKey::backspace, 0};
        case keys::KEY_DC:
            return {PromptKey::erase, 0};
        case keys::KEY_ENTER:
            return {PromptKey::enter, 0};
        case 0:
            break;
        default:
            return {PromptKey::other, 0};
        }
        switch (key.byte) {
        case 0:
            if (source.ended()) return {PromptKey::ended, 0};
            if (!source.paste.empty()) continue;
            return {PromptKey::other, 0};
        case '\r':
        case '\n':
            return {PromptKey::enter, 0};
        case kEsc:
            return {PromptKey::escape, 0};
        case 3:
            return {PromptKey::escape, 0}; // Ctrl+C cancels as well
        case 8:
        case 127:
            return {PromptKey::backspace, 0};
        case '\t':
            return {PromptKey::tab, 0};
        case 255:
            return {PromptKey::other, 0};
        default:
            if (key.byte >= 32) return {PromptKey::text, key.byte};
            return {PromptKey::other, 0};
        }
    }
}

// The start message: the function keys that open the menus, as the key files bind them and
// only for menus whose commands the editor carries out.
std::string start_message(const keys::KeyTables& tables, const keys::CommandTable& table,
                          int width) {
    struct Menu {
        int command;
        const char* label;
        int needs; // the command that must work for the key to be named; 0: any of its group
    };
    // The printer group is named only once printing itself works, not for its wrap toggle.
    static constexpr Menu kMenus[] = {
        {engine::HELP, "help", 0},
        {engine::PRINT, "print", engine::PRINT_P},
        {engine::FILE, "file", 0},
        {engine::BLOCK, "block", 0},
        {engine::FORMAT, "format", 0},
        {engine::MISC, "misc", 0},
        {engine::LEARN, "learn", 0},
        {engine::WINDOW, "window", 0},
        {engine::WINDOW_P, "previous window", 0},
    };
    const auto works = [&](int command) {
        const engine::CommandRow* row = engine::find_command(command);
        if (row && row->handler) return true;
        // A group works when one of its second keys gives a command the editor carries out.
        for (const keys::CommandEntry& entry : table.entries) {
            if (entry.command != command || entry.second_key == 0) continue;
            const engine::CommandRow* result = engine::find_command(entry.result);
            if (result && result->handler) return true;
        }
        return false;
    };
    std::string text;
    for (const Menu& menu : kMenus) {
        if (!works(menu.needs ? menu.needs : menu.command)) continue;
        for (const keys::KeyDefinition& d : tables.definitions) {
            if (d.command != menu.command || d.keys.size() != 1) continue;
            const int key = d.keys[0];
            if (key < keys::KEY_F1 || key > keys::KEY_F24) continue;
            std::string item(1, 'F');
            item += std::to_string(key - keys::KEY_F0);
            item += ' ';
            item += menu.label;
            if (static_cast<int>(text.size() + item.size() + 2) > width) return text;
            if (!text.empty()) text += "  ";
            text += item;
            break;
        }
    }
    return text;
}

bool any_text_changed() {
    const engine::Engine& e = engine::engine();
    for (int i = 1; i <= engine::kMaxWindows; ++i) {
        if (e.windows[i].list && (e.windows[i].change_flags & engine::kChangedSinceSaved))
            return true;
    }
    return false;
}

void put_cursor_back() {
    const engine::EngineValues& v = engine::engine().values;
    if (engine::current_record() > 0)
        engine::screen_goto(v.origin_column + v.col, v.origin_row + v.row);
}

} // namespace

bool terminal_available(int input_fd, int output_fd) {
    return ::isatty(input_fd) == 1 && ::isatty(output_fd) == 1;
}

bool no_display() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

int run_terminal_mode(TerminalModeSetup& setup) {
    if (!terminal_available(setup.input_fd, setup.output_fd)) {
        std::fprintf(
            stderr,
            "ko: the editor needs a terminal (standard input and output are no terminal)\n");
        return 1;
    }
    if (!setup.reader || !setup.table || !setup.reader->tables) {
        std::fprintf(stderr, "ko: no key tables for the terminal\n");
        return 1;
    }
    int columns = 80;
    int rows = 25;
    terminal_size(setup.output_fd, columns, rows);

    engine::RawTerminal raw(setup.input_fd);
    engine::terminal_state().fd = setup.output_fd;
    std::string enter(kEnterScreenModes);
    for (const std::string& s : setup.screen_output)
        enter += s;
    write_all(setup.output_fd, enter);
    engine::terminal_state().screen_modes = true;
    install_resize_signal();

    engine::TerminalScreen screen(setup.output_fd, columns, rows);
    TerminalKeySource source(setup.input_fd, screen);
    // A fatal message stays on the screen until a key is pressed, as the console has always
    // done; the key is read only from a terminal, never from a pipe.
    bool (*const previous_fatal_wait)() = storage::fatal_state().hooks.wait_for_key;
    storage::fatal_state().hooks.wait_for_key = [] { return isatty(STDIN_FILENO) != 0; };
    source.set_backup_period(setup.backup_seconds);
    keys::KeyReader& reader = *setup.reader;
    keys::KeySource* previous_source = reader.source;
    void (*previous_restore)() = reader.restore_cursor;
    void (*previous_backup)() = reader.run_timed_backup;
    reader.source = &source;
    reader.restore_cursor = &put_cursor_back;
    reader.run_timed_backup = [] {
        engine::mark_backup_due();
        const std::time_t now = std::time(nullptr);
        if (engine::backup_due(now)) engine::perform_due_backups(now);
    };

    engine::TerminalHost host;
    host.read_key = [&reader, &source] { return prompt_key(reader, source); };
    const int output_fd = setup.output_fd;
    host.ring = [output_fd] { write_all(output_fd, "\a"); };
    source.after_resize = [&host] { host.redraw_prompt(); };

    engine::Engine& e = engine::engine();
    engine::Screen* previous_screen = e.screen;
    engine::Host* previous_host = e.host;
    e.screen = &screen;
    e.host = &host;
    engine::MessageHook previous_hook = engine::message_hook();
    if (!previous_hook) engine::install_message_hook(&engine::status_writer);

    screen.redraw_all();
    if (setup.open_files) setup.open_files();
    if (engine::used_windows() > 0) {
        const std::string hint = start_message(*reader.tables, *setup.table, screen.columns());
        if (!hint.empty()) engine::show_message(hint.c_str());
        screen.paint_name_line();
    }

    {
        TerminalCommandSource commands(reader, *setup.table, source, screen);
        commands.output_fd = setup.output_fd;
        if (engine::used_windows() > 0) engine::run_loop(commands);
    }
    // The terminal went away with texts unsaved: they are kept as after a stop signal.
    if (source.ended() && any_text_changed()) engine::emergency_save();
    if (setup.before_shutdown) setup.before_shutdown();

    e.screen = previous_screen;
    e.host = previous_host;
    storage::fatal_state().hooks.wait_for_key = previous_fatal_wait;
    engine::install_message_hook(previous_hook);
    reader.source = previous_source;
    reader.restore_cursor = previous_restore;
    reader.run_timed_backup = previous_backup;
    remove_resize_signal();
    engine::restore_terminal();
    return 0;
}

} // namespace ko::startup
