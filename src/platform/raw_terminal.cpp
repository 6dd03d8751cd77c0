#include "platform/raw_terminal.hpp"

#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>

#include <cstdlib>
#include <string_view>

#include "platform/fd_io.hpp"

namespace ko::platform {

namespace {

TerminalState g_terminal;

// Alternate screen, mouse reports (button events, SGR form), bracketed paste, and no wrap
// at the right margin: a character the terminal draws wider than the editor counts (an
// emoji sequence) is cut at the edge instead of spilling into the next row, or scrolling
// the whole screen from the bottom row.
constexpr std::string_view kEnterScreenModes =
    "\x1b[?1049h\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?2004h\x1b[?7l";
// Attributes, cursor and its shape back to the terminal's defaults.
constexpr std::string_view kResetCursor = "\x1b[0m\x1b[?25h\x1b[0 q";
// Wrapping back on; mouse reports, bracketed paste and the alternate screen off, in that
// order, so the shell gets its own screen back and no stray reports.
constexpr std::string_view kLeaveScreenModes =
    "\x1b[?7h\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[?2004l\x1b[?1049l";

// Standard error held while the full screen is shown on its terminal.
char g_held_errors[16384];
std::size_t g_held_length = 0;

// Whether standard error is the terminal the full screen is drawn on.
bool standard_error_on_screen() {
    if (!g_terminal.screen_modes || g_terminal.given_back || ::isatty(STDERR_FILENO) != 1)
        return false;
    struct stat error {};
    struct stat screen {};
    return ::fstat(STDERR_FILENO, &error) == 0 && ::fstat(g_terminal.output_fd, &screen) == 0 &&
           error.st_rdev == screen.st_rdev;
}

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
struct sigaction g_previous_actions[std::size(kEndingSignals)];

void restore_and_reraise(int signal_number) {
    restore_terminal();
    // signal() and raise() fail only for a signal number they do not know; this one came.
    static_cast<void>(::signal(signal_number, SIG_DFL));
    static_cast<void>(::raise(signal_number));
}

} // namespace

RestoreTerminalOnSignals::RestoreTerminalOnSignals() {
    struct sigaction action {};
    action.sa_handler = restore_and_reraise;
    sigemptyset(&action.sa_mask);
    // sigaction fails only for a signal number it does not know: these it knows.
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        static_cast<void>(::sigaction(kEndingSignals[i], &action, &g_previous_actions[i]));
}

RestoreTerminalOnSignals::~RestoreTerminalOnSignals() {
    for (std::size_t i = 0; i < std::size(kEndingSignals); ++i)
        static_cast<void>(::sigaction(kEndingSignals[i], &g_previous_actions[i], nullptr));
}

TerminalState& terminal_state() {
    return g_terminal;
}

RawTerminal::RawTerminal(int fd, bool keep_output_processing) {
    if (g_terminal.raw) return;
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return;
    termios raw = saved;
    ::cfmakeraw(&raw);
    if (keep_output_processing) raw.c_oflag = saved.c_oflag;
    if (::tcsetattr(fd, TCSANOW, &raw) != 0) return;
    g_terminal.mode_fd = fd;
    if (g_terminal.output_fd < 0) g_terminal.output_fd = fd;
    g_terminal.saved = saved;
    g_terminal.saved_valid = true;
    g_terminal.raw = true;
    m_active = true;
    if (!g_terminal.restore_at_exit)
        g_terminal.restore_at_exit = std::atexit(restore_terminal) == 0;
}

RawTerminal::~RawTerminal() {
    if (m_active) restore_terminal();
}

bool terminal_size(int fd, int& columns, int& rows) {
    winsize size{};
    if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
    columns = size.ws_col;
    rows = size.ws_row;
    return true;
}

void enter_screen_modes(int output_fd) {
    g_terminal.output_fd = output_fd;
    g_terminal.given_back = false;
    write_all(output_fd, kEnterScreenModes);
    g_terminal.screen_modes = true;
}

void restore_terminal() {
    if (g_terminal.screen_modes) {
        g_terminal.given_back = true;
        write_all(g_terminal.output_fd, kResetCursor);
        write_all(g_terminal.output_fd, kLeaveScreenModes);
        g_terminal.screen_modes = false;
    }
    if (g_terminal.raw) {
        g_terminal.raw = false;
        // A terminal that refuses its old mode back has gone away (a hang-up): there is
        // nothing left to restore, and the way out goes on.
        static_cast<void>(::tcsetattr(g_terminal.mode_fd, TCSANOW, &g_terminal.saved));
    }
    // What was held for standard error now goes to the shell's screen, in cooked mode.
    if (g_held_length > 0) {
        const std::size_t length = g_held_length;
        g_held_length = 0;
        write_all(STDERR_FILENO, std::string_view(g_held_errors, length));
    }
}

void write_standard_error(std::string_view text) {
    if (!standard_error_on_screen()) {
        write_all(STDERR_FILENO, text);
        return;
    }
    const std::size_t room = sizeof g_held_errors - g_held_length;
    const std::size_t taken = text.size() < room ? text.size() : room;
    for (std::size_t i = 0; i < taken; ++i)
        g_held_errors[g_held_length + i] = text[i];
    g_held_length += taken;
}

bool resume_raw_terminal() {
    if (g_terminal.mode_fd < 0 || !g_terminal.saved_valid) return false;
    termios raw = g_terminal.saved;
    ::cfmakeraw(&raw);
    if (::tcsetattr(g_terminal.mode_fd, TCSANOW, &raw) != 0) return false;
    g_terminal.raw = true;
    enter_screen_modes(g_terminal.output_fd);
    return true;
}

} // namespace ko::platform
