// The key-code display (-c): shows the bytes each key sends, for writing terminal tables.
#include "frontend/term/key_code_display.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/fd_io.hpp"
#include "platform/raw_terminal.hpp"

namespace ko::term {

namespace {

// Two of these in a row end the display; the check spans reads and bursts, so Esc pressed twice
// ends it even when each arrives alone.
constexpr unsigned char kEsc = 0x1B;
// A pause this long with no input is taken as the end of the bytes one key sent.
constexpr int kPollMilliseconds = 10;

} // namespace

// Each byte becomes two hex digits and a blank: {0x1B, 0x5B, 0x41} gives "1B 5B 41 " and returns
// 9; no terminating NUL is written.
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
    // Declared before `terminal`, so it is destroyed after it, in reverse order of declaration.
    platform::RestoreTerminalOnSignals on_signals;
    platform::RawTerminal terminal(in_fd, true);
    if (!terminal.active()) {
        std::fprintf(stderr, "ko: cannot switch the terminal to raw mode: %s\n",
                     std::strerror(errno));
        return 1;
    }
    static constexpr char kTitle[] =
        "\x1b[H\x1b[2JPress the desired key; <ESC> <ESC> ends program\n";
    // The size less one leaves the literal's terminating NUL out.
    if (!platform::write_all(out_fd, kTitle, sizeof kTitle - 1)) return 1;

    bool last_was_esc = false;
    bool burst_open = false;
    for (;;) {
        pollfd waiting{in_fd, POLLIN, 0};
        int ready = poll(&waiting, 1, kPollMilliseconds);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        // Only a burst that printed bytes gets its line ended, so idle polls write nothing.
        if (ready == 0) {
            // The burst of bytes one key sent is over: end its line.
            if (burst_open && !platform::write_all(out_fd, "\n", 1)) return 1;
            burst_open = false;
            continue;
        }
        // A burst longer than 64 bytes takes several reads and stays on one line, since burst_open
        // stays true until a poll times out.
        unsigned char bytes[64];
        ssize_t got = read(in_fd, bytes, sizeof bytes);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return 1; // the terminal went away
        // 3 bytes of text per input byte, as format_key_codes writes.
        char text[3 * sizeof bytes];
        int length = format_key_codes(bytes, static_cast<int>(got), text);
        if (!platform::write_all(out_fd, text, static_cast<std::size_t>(length))) return 1;
        burst_open = true;
        // Checked after printing, so the ending Esc is shown before the display closes.
        for (ssize_t i = 0; i < got; ++i) {
            bool is_esc = bytes[i] == kEsc;
            if (is_esc && last_was_esc) {
                platform::write_all(out_fd, "\n", 1);
                return 0;
            }
            last_was_esc = is_esc;
        }
    }
}

} // namespace ko::term
