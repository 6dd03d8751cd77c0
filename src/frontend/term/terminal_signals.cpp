#include "frontend/term/terminal_signals.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/fd_io.hpp"
#include "platform/raw_terminal.hpp"

namespace ko::term {

namespace {

struct SignalPipe {
    int read_fd = -1;
    int write_fd = -1;
    struct sigaction previous_resize {};
    struct sigaction previous_stop {};
    struct sigaction previous_continue {};
    bool installed = false;
};
SignalPipe g_pipe;

void wake(Wake why) {
    const int saved = errno;
    const char byte = static_cast<char>(why);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe.write_fd, &byte, 1);
    errno = saved;
}

void on_resize(int) {
    wake(Wake::resize);
}

void on_continue(int) {
    wake(Wake::resume);
}

void on_stop(int) {
    const int saved = errno;
    platform::restore_terminal();
    // Stop as the default action would, and take the signal again once continued.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    // sigaction, sigprocmask and raise fail only for a signal number or a `how` they do not
    // know; these are constants, so their results are not asked.
    static_cast<void>(::sigaction(SIGTSTP, &action, nullptr));
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    static_cast<void>(::sigprocmask(SIG_UNBLOCK, &stop, nullptr));
    static_cast<void>(::raise(SIGTSTP));
    action.sa_handler = on_stop;
    action.sa_flags = SA_RESTART;
    static_cast<void>(::sigaction(SIGTSTP, &action, nullptr));
    errno = saved;
}

} // namespace

TerminalSignals::TerminalSignals() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return;
    g_pipe.read_fd = fds[0];
    g_pipe.write_fd = fds[1];
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // sigaction fails only for a signal number it does not know: these three it knows.
    action.sa_handler = on_resize;
    static_cast<void>(::sigaction(SIGWINCH, &action, &g_pipe.previous_resize));
    action.sa_handler = on_continue;
    static_cast<void>(::sigaction(SIGCONT, &action, &g_pipe.previous_continue));
    action.sa_handler = on_stop;
    static_cast<void>(::sigaction(SIGTSTP, &action, &g_pipe.previous_stop));
    g_pipe.installed = true;
}

TerminalSignals::~TerminalSignals() {
    if (g_pipe.installed) {
        // As above: known signals, actions that sigaction itself gave back.
        static_cast<void>(::sigaction(SIGWINCH, &g_pipe.previous_resize, nullptr));
        static_cast<void>(::sigaction(SIGCONT, &g_pipe.previous_continue, nullptr));
        static_cast<void>(::sigaction(SIGTSTP, &g_pipe.previous_stop, nullptr));
    }
    g_pipe.installed = false;
    if (g_pipe.read_fd >= 0) platform::close_quietly(g_pipe.read_fd);
    if (g_pipe.write_fd >= 0) platform::close_quietly(g_pipe.write_fd);
    g_pipe.read_fd = g_pipe.write_fd = -1;
}

int TerminalSignals::wake_fd() {
    return g_pipe.read_fd;
}

Wake TerminalSignals::drain() {
    int why = 0;
    char buffer[64];
    ssize_t n = 0;
    while (g_pipe.read_fd >= 0 && (n = ::read(g_pipe.read_fd, buffer, sizeof buffer)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            why = std::max(why, static_cast<int>(buffer[i]));
    }
    return static_cast<Wake>(why);
}

} // namespace ko::term
