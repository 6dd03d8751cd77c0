/*
 * Sets a terminal into raw mode and reads key bytes one at a time from a file descriptor.
 * TerminalRawMode saves the old settings and also copies them into a file-level record, so
 * restore_terminal_mode can put them back where no destructor runs. ConsoleKeySource polls before
 * each read: read_first waits whole seconds for a key's first byte, and read_next waits only the
 * short sequence pause. A read that returns zero or fails marks the input as ended, and every
 * later wait then returns -1 at once.
 */
#include "keys/console_input.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ko::keys {

namespace {
// The raw mode in force, for the exit paths that run no destructors.
struct ActiveRawMode {
    int fd = -1;
    termios saved{};
    volatile bool set = false;
};
ActiveRawMode active_raw_mode;
} // namespace

TerminalRawMode::TerminalRawMode(int fd) : m_fd(fd) {
    if (::tcgetattr(fd, &m_saved) != 0) return;
    termios raw = m_saved;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | IXON | INLCR | IGNCR | ISTRIP | BRKINT);
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    // One byte satisfies a read and no inter-byte timer runs; all timeouts come from poll instead.
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // On failure m_active stays false, so the destructor and restore() leave the terminal alone.
    if (::tcsetattr(fd, TCSAFLUSH, &raw) != 0) return;
    m_active = true;
    active_raw_mode.fd = fd;
    active_raw_mode.saved = m_saved;
    active_raw_mode.set = true;
}

TerminalRawMode::~TerminalRawMode() {
    restore();
}

void TerminalRawMode::restore() {
    if (!m_active) return;
    ::tcsetattr(m_fd, TCSAFLUSH, &m_saved);
    m_active = false;
    active_raw_mode.set = false;
}

void restore_terminal_mode() {
    if (!active_raw_mode.set) return;
    ::tcsetattr(active_raw_mode.fd, TCSAFLUSH, &active_raw_mode.saved);
    active_raw_mode.set = false;
}

int ConsoleKeySource::wait_readable(int timeout_ms) {
    if (m_at_end) return -1;
    pollfd p{m_fd, POLLIN, 0};
    for (;;) {
        const int n = ::poll(&p, 1, timeout_ms);
        // An interrupted poll starts again with the full timeout.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) return 0;
        return 1; // readable, or hung up: the read tells
    }
}

RawRead ConsoleKeySource::read_byte() {
    unsigned char c = 0;
    for (;;) {
        const ssize_t n = ::read(m_fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_at_end = true;
            return {};
        }
        break;
    }
    // The PC keyboard interface's zero byte (Ctrl+Space, Ctrl+2) is delivered as 255.
    return {RawRead::byte, c == 0 ? 255 : c, false};
}

RawRead ConsoleKeySource::read_first(int timeout_seconds, bool) {
    const int r = wait_readable(timeout_seconds < 0 ? -1 : timeout_seconds * 1000);
    if (r == 0) return {RawRead::timeout, 0, false};
    if (r < 0) return {};
    return read_byte();
}

RawRead ConsoleKeySource::read_next() {
    const int r = wait_readable(m_sequence_wait_ms);
    // A timeout, error or end closes the sequence, which is how a lone Esc is told apart.
    if (r <= 0) return {RawRead::key_end, 0, false};
    RawRead b = read_byte();
    if (b.kind != RawRead::byte) return {RawRead::key_end, 0, false};
    return b;
}

bool ConsoleKeySource::key_waiting() {
    return wait_readable(0) > 0;
}

bool ConsoleKeySource::discard_waiting_keys() {
    // -1 when nothing was waiting, so an empty queue returns false.
    int last = -1;
    while (wait_readable(0) > 0) {
        const RawRead b = read_byte();
        if (b.kind != RawRead::byte) break;
        last = b.value;
    }
    return last == 3 || last == 27;
}

bool ConsoleKeySource::wait_for_key() {
    return wait_readable(-1) > 0;
}

} // namespace ko::keys
