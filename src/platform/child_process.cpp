#include "platform/child_process.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/fd_io.hpp"

namespace ko::platform {

namespace {

std::string cannot_run(const std::string& program, int error) {
    return "Cannot run \"" + program + "\": " + std::strerror(error);
}

} // namespace

ChildResult run_child_process(const std::vector<std::string>& argv) {
    ChildResult result;
    if (argv.empty()) {
        result.error = ENOENT;
        result.message = "Nothing to run";
        return result;
    }
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    // The exec failure comes back through a pipe that the exec closes on success.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.error = errno;
        result.message = cannot_run(argv[0], result.error);
        return result;
    }
    struct sigaction ignore {
    }, old_int{}, old_quit{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // sigaction and sigprocmask fail only for a signal number or a `how` they do not know:
    // here and below they are constants, so their results are not asked.
    static_cast<void>(::sigaction(SIGINT, &ignore, &old_int));
    static_cast<void>(::sigaction(SIGQUIT, &ignore, &old_quit));

    const pid_t pid = ::fork();
    if (pid == 0) {
        struct sigaction deflt {};
        deflt.sa_handler = SIG_DFL;
        sigemptyset(&deflt.sa_mask);
        for (const int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGPIPE})
            static_cast<void>(::sigaction(sig, &deflt, nullptr));
        sigset_t none;
        sigemptyset(&none);
        static_cast<void>(::sigprocmask(SIG_SETMASK, &none, nullptr));
        platform::close_quietly(report[0]);
        static_cast<void>(::execvp(args[0], args.data())); // returns only when it failed
        const int error = errno;
        // A report that cannot be written leaves the exit status 127 as the parent's news.
        static_cast<void>(write_all(report[1], &error, sizeof error));
        ::_exit(127);
    }
    platform::close_quietly(report[1]);
    if (pid < 0) {
        result.error = errno;
        result.message = cannot_run(argv[0], result.error);
    } else {
        int exec_error = 0;
        const ssize_t got = read_some(report[0], &exec_error, sizeof exec_error);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (got == static_cast<ssize_t>(sizeof exec_error)) {
            result.error = exec_error;
            result.message = cannot_run(argv[0], exec_error);
        } else {
            result.started = true;
            result.status = WIFEXITED(status)     ? WEXITSTATUS(status)
                            : WIFSIGNALED(status) ? 128 + WTERMSIG(status)
                                                  : 0;
        }
    }
    platform::close_quietly(report[0]);
    static_cast<void>(::sigaction(SIGINT, &old_int, nullptr));
    static_cast<void>(::sigaction(SIGQUIT, &old_quit, nullptr));
    return result;
}

} // namespace ko::platform
