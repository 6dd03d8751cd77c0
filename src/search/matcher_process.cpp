#include "search/matcher_process.hpp"
#include "platform/fd_io.hpp"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>

namespace ko::search {

namespace {

constexpr int kStopQuestionMs = 50;
// The text goes to the child in pieces of this size, with a stop question between them.
constexpr std::size_t kSendPiece = std::size_t{1} << 20;

struct Job {
    std::uint64_t size = 0; // of the text
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint8_t at_line_start = 0;
    std::uint8_t new_text = 0; // the text's bytes follow
};

struct Answer {
    std::uint8_t found = 0;
    Match match;
};

bool send_all(int socket, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t sent = ::send(socket, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        bytes += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool receive_all(int socket, void* data, std::size_t size) {
    auto* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t got = ::recv(socket, bytes, size, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// The child's life: a job, its answer, until the socket closes.
[[noreturn]] void serve(int socket, CompiledExpression& expression) {
    std::string text;
    while (true) {
        Job job;
        if (!receive_all(socket, &job, sizeof job)) ::_exit(0);
        if (job.new_text) {
            text.resize(job.size);
            if (!receive_all(socket, text.data(), text.size())) ::_exit(0);
        }
        Answer answer{};
        answer.found = match_in_line(expression, text, job.start, job.end, job.at_line_start != 0,
                                     answer.match)
                           ? 1
                           : 0;
        if (!send_all(socket, &answer, sizeof answer)) ::_exit(0);
    }
}

// In the child, before anything else: every signal has its default action (the program's
// handlers would save texts and write to the terminal), and the child dies with the thread
// that forked it.
void become_child(pid_t parent) {
    struct sigaction deflt {};
    deflt.sa_handler = SIG_DFL;
    sigemptyset(&deflt.sa_mask);
    // sigaction fails only for the numbers glibc keeps for itself (its threads' signals),
    // which keep their own handling; prctl with a known signal and pthread_sigmask with a
    // known `how` do not fail: their results are not asked.
    for (int sig = 1; sig < NSIG; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP) static_cast<void>(::sigaction(sig, &deflt, nullptr));
    }
    static_cast<void>(::prctl(PR_SET_PDEATHSIG, SIGKILL));
    if (::getppid() != parent) ::_exit(0);
    sigset_t none;
    sigemptyset(&none);
    static_cast<void>(::pthread_sigmask(SIG_SETMASK, &none, nullptr));
}

} // namespace

MatcherProcess::MatcherProcess(CompiledExpression& expression) : m_expression(expression) {}

MatcherProcess::~MatcherProcess() {
    end_child();
}

bool MatcherProcess::start_child() {
    if (m_pid > 0) return true;
    int sockets[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) return false;
    // No signal reaches the child before its handlers are back to their defaults.
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    // pthread_sigmask fails only for a `how` it does not know.
    static_cast<void>(::pthread_sigmask(SIG_SETMASK, &all, &before));
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
        become_child(parent);
        // The program's other descriptors (its files and their locks, pipes others wait on)
        // are not the child's to hold.
        // A descriptor close_range leaves open is only held longer: the child writes through
        // none of them.
        const auto kept = static_cast<unsigned>(sockets[1]);
        if (kept > 3) static_cast<void>(::close_range(3, kept - 1, 0));
        static_cast<void>(::close_range(kept + 1, ~0U, 0));
        serve(sockets[1], m_expression);
    }
    static_cast<void>(::pthread_sigmask(SIG_SETMASK, &before, nullptr));
    platform::close_quietly(sockets[1]);
    if (pid < 0) {
        platform::close_quietly(sockets[0]);
        return false;
    }
    m_pid = pid;
    m_socket = sockets[0];
    m_text_sent = false;
    return true;
}

void MatcherProcess::end_child() {
    if (m_pid <= 0) return;
    // A child that has ended already is still there to be waited for: kill cannot fail.
    static_cast<void>(::kill(m_pid, SIGKILL));
    while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    platform::close_quietly(m_socket);
    m_socket = -1;
    m_pid = 0;
    m_text_sent = false;
}

MatcherProcess::Outcome MatcherProcess::match(std::string_view text, bool same_text,
                                              std::size_t start, std::size_t end,
                                              bool at_line_start, Match& match,
                                              const std::function<bool()>& stop) {
    const auto asked_to_stop = [&stop] { return stop && stop(); };
    if (!start_child()) return Outcome::failed;
    // A child that has died (a signal sent to the whole process group, say) answers nothing:
    // a stop asked for meanwhile counts as the stop, else the caller matches itself.
    const auto lost = [&] {
        end_child();
        return asked_to_stop() ? Outcome::stopped : Outcome::failed;
    };
    Job job;
    job.size = text.size();
    job.start = start;
    job.end = end;
    job.at_line_start = at_line_start ? 1 : 0;
    job.new_text = same_text && m_text_sent ? 0 : 1;
    if (!send_all(m_socket, &job, sizeof job)) return lost();
    if (job.new_text) {
        m_text_sent = false;
        for (std::size_t at = 0; at < text.size(); at += kSendPiece) {
            if (at > 0 && asked_to_stop()) {
                end_child();
                return Outcome::stopped;
            }
            if (!send_all(m_socket, text.data() + at, std::min(kSendPiece, text.size() - at)))
                return lost();
        }
        m_text_sent = true;
    }
    while (true) {
        pollfd ready{m_socket, POLLIN, 0};
        const int n = ::poll(&ready, 1, kStopQuestionMs);
        if (n > 0) break;
        if (n < 0 && errno != EINTR) return lost();
        if (asked_to_stop()) {
            end_child();
            return Outcome::stopped;
        }
    }
    Answer answer;
    if (!receive_all(m_socket, &answer, sizeof answer)) return lost();
    match = answer.match;
    return answer.found ? Outcome::found : Outcome::none;
}

} // namespace ko::search
