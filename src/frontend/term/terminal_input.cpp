#include "frontend/term/terminal_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/emergency_save.hpp"
#include "engine/files/disk_watch.hpp"
#include "engine/screen/message_line.hpp"
#include "files/replaced_files.hpp"
#include "frontend/term/terminal_signals.hpp"
#include "frontend/term/terminal_text.hpp"
#include "frontend/term/terminal_windows.hpp"
#include "platform/fd_io.hpp"
#include "platform/raw_terminal.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::term {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr int kDefaultSequenceWaitMs = 50;
// How often a file is looked at on disk where its folder cannot be watched.
constexpr int kDiskLookMs = 3000;
// How long a changed file must stay unchanged before it is read again, and the longest wait.
constexpr long long kDiskSettleMs = 150;
constexpr long long kDiskSettleLimitMs = 1000;

constexpr std::string_view kMouseIntro = "\x1b[<";
constexpr std::string_view kOldMouseIntro = "\x1b[M";
constexpr std::string_view kPasteBegin = "\x1b[200~";
constexpr std::string_view kPasteEnd = "\x1b[201~";

bool starts_with_bytes(const std::deque<unsigned char>& buffer, std::string_view prefix) {
    if (buffer.size() < prefix.size()) return false;
    return std::equal(prefix.begin(), prefix.end(), buffer.begin(),
                      [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
}

// True when `buffer` could still grow into `prefix` (it is a beginning of it).
bool may_become(const std::deque<unsigned char>& buffer, std::string_view prefix) {
    if (buffer.size() >= prefix.size()) return false;
    return std::equal(buffer.begin(), buffer.end(), prefix.begin(),
                      [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); });
}

// A sequence of bytes that is already complete is taken at once; only a real beginning
// of a longer one (a lone Esc) waits this long for the rest. ESCDELAY (milliseconds, as
// curses programs read it) sets it for slow links.
int sequence_wait_from_environment() {
    const char* value = std::getenv("ESCDELAY");
    if (value == nullptr || *value == '\0') return kDefaultSequenceWaitMs;
    char* end = nullptr;
    const long ms = std::strtol(value, &end, 10);
    if (*end != '\0' || ms < 0 || ms > 10000) return kDefaultSequenceWaitMs;
    return static_cast<int>(ms);
}

// True when the bytes could still become a report or a paste mark of the stream, which
// must be taken whole before any key is read from them.
bool may_become_stream_mark(const std::deque<unsigned char>& buffer) {
    return may_become(buffer, kPasteBegin) || may_become(buffer, kMouseIntro) ||
           may_become(buffer, kOldMouseIntro);
}

long long monotonic_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

} // namespace

TerminalInput::TerminalInput(int fd, TerminalScreen& screen)
    : m_fd(fd), m_screen(screen), m_sequence_wait_ms(sequence_wait_from_environment()) {}

keys::RawRead TerminalInput::read_first(int timeout_seconds, bool top_level) {
    for (;;) {
        if (m_buffer.empty()) {
            const int wait = wait_ms(timeout_seconds);
            const int r = fill(wait);
            if (r < 0) return {};
            if (r == 0) {
                if (backup_due_now()) return {keys::RawRead::timeout, 0, false};
                if (wait >= 0 && timeout_seconds >= 0) return {keys::RawRead::timeout, 0, false};
                continue;
            }
            if (m_buffer.empty()) continue; // a resize only
        }
        // An escape sequence may still be arriving: wait for its rest only while it could
        // still be a mark of the stream; a complete key sequence goes to the key reader.
        while (may_become_stream_mark(m_buffer) && fill(m_sequence_wait_ms) > 0) {
        }
        if (starts_with_bytes(m_buffer, kOldMouseIntro)) {
            take_old_mouse_report(top_level);
            return {};
        }
        if (starts_with_bytes(m_buffer, kMouseIntro)) {
            if (take_mouse_report(top_level)) return {};
            continue;
        }
        if (starts_with_bytes(m_buffer, kPasteBegin)) {
            take_paste_from_stream();
            return {};
        }
        // Alt+digit goes to a window only at the top level; inside a prompt ESC stays ESC.
        if (top_level && m_buffer.size() >= 2 && m_buffer[0] == kEsc && m_buffer[1] >= '1' &&
            m_buffer[1] <= '9') {
            m_window_request = m_buffer[1] - '0';
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + 2);
            return {};
        }
        const unsigned char first = m_buffer.front();
        if (const int length = utf8_sequence_length(first); length > 0) {
            while (static_cast<int>(m_buffer.size()) < length && fill(m_sequence_wait_ms) > 0) {
            }
            const std::size_t take = std::min(m_buffer.size(), static_cast<std::size_t>(length));
            const std::string head(m_buffer.begin(), m_buffer.begin() + static_cast<long>(take));
            const std::size_t used = utf8_sequence_at(head);
            // A byte that begins no well-formed sequence is taken as itself.
            if (used == 0) return pop();
            m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(used));
            // A character Windows-1252 has no byte for goes on as itself; the text it is
            // typed into decides whether it can hold it.
            const int byte = cp1252_from_utf8(head.substr(0, used));
            if (byte < 0) {
                std::size_t length = 0;
                const char32_t ch = platform::decode_utf8(head, 0, length);
                return {keys::RawRead::byte, platform::kUnicodeCharacter + static_cast<int>(ch),
                        false};
            }
            return {keys::RawRead::byte, byte, false};
        }
        return pop();
    }
}

keys::RawRead TerminalInput::read_next() {
    if (m_buffer.empty() && fill(m_sequence_wait_ms) <= 0)
        return {keys::RawRead::key_end, 0, false};
    if (m_buffer.empty()) return {keys::RawRead::key_end, 0, false};
    return pop();
}

bool TerminalInput::discard_waiting_keys() {
    while (fill(0) > 0) {
    }
    int last = -1;
    if (!m_buffer.empty()) last = m_buffer.back();
    m_buffer.clear();
    return last == 3 || last == kEsc;
}

bool TerminalInput::wait_for_key() {
    while (m_buffer.empty()) {
        if (fill(-1) < 0) return false;
    }
    return true;
}

bool TerminalInput::key_within(int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (!m_buffer.empty() || !m_paste.empty()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) return false;
        // A new size or a continue after a stop wakes the wait early; it goes on to the end.
        if (fill(static_cast<int>(left)) < 0) return false;
    }
}

bool TerminalInput::wait_for_input() {
    for (;;) {
        if (!m_buffer.empty() || !m_paste.empty() || m_window_request != 0 ||
            !m_mouse_actions.empty() || m_backup_due || m_disk_due)
            return true;
        int wait = wait_ms(-1);
        // Without a folder watch the file is looked at every few seconds.
        const bool look_later = m_watch_disk && m_disk_fd < 0;
        if (look_later) wait = wait < 0 ? kDiskLookMs : std::min(wait, kDiskLookMs);
        if (m_disk_settled_at != 0) {
            const long long left = std::max(m_disk_settled_at - monotonic_ms(), 0LL);
            if (left == 0) {
                m_disk_settled_at = 0;
                m_disk_first_event = 0;
                m_disk_due = true;
                continue;
            }
            wait = wait < 0 ? static_cast<int>(left) : std::min(wait, static_cast<int>(left));
        }
        const int r = fill(wait);
        if (r < 0) return !m_paste.empty();
        if (r == 0 && backup_due_now()) m_backup_due = true;
        if (r == 0 && look_later) m_disk_due = true;
    }
}

void TerminalInput::disk_changed() {
    // A program that writes a file in several steps (cut to nothing, then written) is given a
    // moment to finish, so that the file is read once it is whole; one that never stops
    // writing (a log) is looked at now and then all the same.
    const long long now = monotonic_ms();
    if (m_disk_first_event == 0) m_disk_first_event = now;
    m_disk_settled_at = std::min(now + kDiskSettleMs, m_disk_first_event + kDiskSettleLimitMs);
}

void TerminalInput::watch_disk(int fd) {
    m_watch_disk = true;
    m_disk_fd = fd;
}

bool TerminalInput::take_mouse_action(engine::MouseAction& action) {
    if (m_mouse_actions.empty()) return false;
    action = m_mouse_actions.front();
    m_mouse_actions.pop_front();
    return true;
}

bool TerminalInput::take_paste(std::string& text) {
    if (m_paste.empty()) return false;
    text.swap(m_paste);
    m_paste.clear();
    return true;
}

int TerminalInput::take_window_request() {
    return std::exchange(m_window_request, 0);
}

bool TerminalInput::take_backup_due() {
    return std::exchange(m_backup_due, false);
}

void TerminalInput::go_to_window(int n) {
    const int record = m_screen.record_of_window(n);
    if (record < 1) {
        engine::beep();
        engine::show_messagef("There is no window %d", n);
        return;
    }
    if (record != 1) engine::switch_window(record);
    engine::show_message(nullptr);
}

void TerminalInput::set_backup_period(int seconds) {
    m_backup_seconds = seconds;
    m_next_backup = seconds > 0 ? std::time(nullptr) + seconds : 0;
}

keys::RawRead TerminalInput::pop() {
    const unsigned char byte = m_buffer.front();
    m_buffer.pop_front();
    // The keyboard's zero byte (Ctrl+Space) is delivered as 255.
    return {keys::RawRead::byte, byte == 0 ? 255 : byte, false};
}

bool TerminalInput::backup_due_now() {
    if (m_backup_seconds <= 0) return false;
    const std::time_t now = std::time(nullptr);
    if (now < m_next_backup) return false;
    m_next_backup = now + m_backup_seconds;
    return true;
}

int TerminalInput::wait_ms(int timeout_seconds) const {
    long long wait = timeout_seconds < 0 ? -1 : static_cast<long long>(timeout_seconds) * 1000;
    if (m_backup_seconds > 0) {
        const long long until = (static_cast<long long>(m_next_backup) - std::time(nullptr)) * 1000;
        const long long backup_wait = std::max(until, 0LL);
        wait = wait < 0 ? backup_wait : std::min(wait, backup_wait);
    }
    return static_cast<int>(std::min(wait, 0x7FFFFFFFLL));
}

int TerminalInput::fill(int timeout_ms) {
    if (timeout_ms == 0) return fill_now(0);
    // Input already there is taken before anything is shown: a burst of keys is one repaint.
    if (const int r = fill_now(0); r != 0) return r;
    m_screen.flush();
    // The screen says the last command is done; what it left to clean up is done now, while
    // the user reads it.
    files::release_replaced_files();
    const int r = fill_now(timeout_ms);
    if (r > 0) m_screen.frame_started();
    return r;
}

int TerminalInput::fill_now(int timeout_ms) {
    if (m_ended) return -1;
    for (;;) {
        pollfd fds[4] = {{m_fd, POLLIN, 0},
                         {TerminalSignals::wake_fd(), POLLIN, 0},
                         {engine::stop_signal_fd(), POLLIN, 0},
                         {m_disk_fd, POLLIN, 0}};
        const int n = ::poll(fds, 4, timeout_ms);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            m_ended = true;
            return -1;
        }
        if (n == 0) return 0;
        if (fds[2].revents & POLLIN) engine::check_stop_signal();
        if ((fds[3].revents & POLLIN) && engine::take_disk_events()) {
            // Looked at between commands once the writing settled; a key or a prompt's
            // answer waits on.
            disk_changed();
            if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) return 1;
        }
        const Wake why = (fds[1].revents & POLLIN) ? TerminalSignals::drain() : Wake::none;
        if (why == Wake::resume) {
            // Back from a stop: the shell had the terminal, so raw mode, the screen modes
            // and every cell are set again.
            platform::resume_raw_terminal();
            m_screen.forget_terminal_state();
        }
        if (why != Wake::none) {
            int columns = m_screen.columns();
            int rows = m_screen.rows();
            platform::terminal_size(m_fd, columns, rows);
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
        if (!(fds[2].revents & POLLIN)) return 0;
    }
}

void TerminalInput::queue_mouse(const TerminalMouseReport& report) {
    engine::MouseAction action;
    if (terminal_mouse_action(m_mouse, report, monotonic_ms(), action))
        m_mouse_actions.push_back(action);
}

// A report in the older form ("ESC [ M" and three bytes), from terminals without SGR
// reports: queued like the SGR form, never typed as text.
void TerminalInput::take_old_mouse_report(bool top_level) {
    while (m_buffer.size() < kOldMouseIntro.size() + 3 && fill(m_sequence_wait_ms) > 0) {
    }
    const std::size_t end = std::min(m_buffer.size(), kOldMouseIntro.size() + 3);
    const std::string report_bytes(m_buffer.begin() + static_cast<long>(kOldMouseIntro.size()),
                                   m_buffer.begin() + static_cast<long>(end));
    m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<long>(end));
    TerminalMouseReport report;
    if (top_level && parse_x10_mouse(report_bytes, report)) queue_mouse(report);
}

// A mouse report at the front: queued at the top level, else dropped. False when the bytes
// were no report (then the introducer is dropped and the rest reads as keys).
bool TerminalInput::take_mouse_report(bool top_level) {
    for (;;) {
        const std::string rest(m_buffer.begin() + static_cast<long>(kMouseIntro.size()),
                               m_buffer.end());
        TerminalMouseReport report;
        const int used = parse_sgr_mouse(rest, report);
        if (used > 0) {
            m_buffer.erase(m_buffer.begin(),
                           m_buffer.begin() + static_cast<long>(kMouseIntro.size()) + used);
            if (top_level) queue_mouse(report);
            return true;
        }
        if (used < 0 || fill(m_sequence_wait_ms) <= 0) {
            m_buffer.erase(m_buffer.begin(),
                           m_buffer.begin() + static_cast<long>(kMouseIntro.size()));
            return false;
        }
    }
}

// A bracketed paste is read up to its end mark however slowly it arrives; only the end of
// the input ends it early.
void TerminalInput::take_paste_from_stream() {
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
        if (fill(-1) < 0) {
            text.append(m_buffer.begin(), m_buffer.end());
            m_buffer.clear();
            break;
        }
    }
    // The paste stays UTF-8: the text it goes into decides what it can hold.
    m_paste += text;
}

} // namespace ko::term
