// The key-code display (-c): shows the bytes each key sends, for writing terminal tables.
#include "startup/key_code_display.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace ko::startup {

namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr int kPollMilliseconds = 10;

// A signal handler can reach only global state: the terminal settings to put back when a
// signal ends the display. Set while the display runs, cleared when it has restored them.
volatile sig_atomic_t g_restore_pending = 0;
int g_restore_fd = -1;
termios g_saved_terminal{};

const int kRestoreSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void restore_and_reraise(int signal_number) {
    if (g_restore_pending) tcsetattr(g_restore_fd, TCSANOW, &g_saved_terminal);
    g_restore_pending = 0;
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

bool write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t done = write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += done;
        size -= static_cast<std::size_t>(done);
    }
    return true;
}

// Owns the raw mode of the terminal: switched on by the constructor, put back by the
// destructor, and by the signal handlers should a signal end the program first.
class RawTerminal {
  public:
    explicit RawTerminal(int fd) : m_fd(fd) {
        if (tcgetattr(fd, &m_saved) != 0) return;
        termios raw = m_saved;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
        raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | ISTRIP));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        g_saved_terminal = m_saved;
        g_restore_fd = fd;
        g_restore_pending = 1;
        struct sigaction action {};
        action.sa_handler = restore_and_reraise;
        sigemptyset(&action.sa_mask);
        for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i)
            sigaction(kRestoreSignals[i], &action, &m_old_actions[i]);
        m_active = tcsetattr(fd, TCSANOW, &raw) == 0;
        if (!m_active) restore();
    }
    ~RawTerminal() {
        if (m_active) restore();
    }
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    bool active() const { return m_active; }

  private:
    void restore() {
        tcsetattr(m_fd, TCSANOW, &m_saved);
        g_restore_pending = 0;
        for (std::size_t i = 0; i < std::size(kRestoreSignals); ++i)
            sigaction(kRestoreSignals[i], &m_old_actions[i], nullptr);
        m_active = false;
    }

    int m_fd;
    termios m_saved{};
    struct sigaction m_old_actions[std::size(kRestoreSignals)]{};
    bool m_active = false;
};

} // namespace

int format_key_codes(const unsigned char* bytes, int count, char* out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    int written = 0;
    for (int i = 0; i < count; ++i) {
        out[written++] = kDigits[bytes[i] >> 4];
        out[written++] = kDigits[bytes[i] & 0x0F];
        out[written++] = ' ';
    }
    return written;
}

int run_key_code_display(int in_fd, int out_fd) {
    if (isatty(in_fd) != 1) {
        std::fputs("ko: the key-code display (-c) needs a terminal on standard input\n", stderr);
        return 1;
    }
    RawTerminal terminal(in_fd);
    if (!terminal.active()) {
        std::fprintf(stderr, "ko: cannot switch the terminal to raw mode: %s\n",
                     std::strerror(errno));
        return 1;
    }
    static constexpr char kTitle[] =
        "\x1b[H\x1b[2JPress the desired key; <ESC> <ESC> ends program\n";
    if (!write_all(out_fd, kTitle, sizeof kTitle - 1)) return 1;

    bool last_was_esc = false;
    bool burst_open = false;
    for (;;) {
        pollfd waiting{in_fd, POLLIN, 0};
        int ready = poll(&waiting, 1, kPollMilliseconds);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (ready == 0) {
            // The burst of bytes one key sent is over: end its line.
            if (burst_open && !write_all(out_fd, "\n", 1)) return 1;
            burst_open = false;
            continue;
        }
        unsigned char bytes[64];
        ssize_t got = read(in_fd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 1; // the terminal went away
        char text[3 * sizeof bytes];
        int length = format_key_codes(bytes, static_cast<int>(got), text);
        if (!write_all(out_fd, text, static_cast<std::size_t>(length))) return 1;
        burst_open = true;
        for (ssize_t i = 0; i < got; ++i) {
            bool is_esc = bytes[i] == kEsc;
            if (is_esc && last_was_esc) {
                write_all(out_fd, "\n", 1);
                return 0;
            }
            last_was_esc = is_esc;
        }
    }
}

} // namespace ko::startup
