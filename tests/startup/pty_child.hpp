#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace ko::startup::testing {

// Runs a function in a child process whose standard input and output are a
// pseudo-terminal; the test reads what it writes and types into it.
class PtyChild {
  public:
    explicit PtyChild(const std::function<int()>& body) {
        m_child = forkpty(&m_master, nullptr, nullptr, nullptr);
        if (m_child == 0) _exit(body());
    }
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;
    ~PtyChild() {
        if (m_child > 0 && !m_reaped) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        if (m_master >= 0) close(m_master);
    }
    bool started() const { return m_child > 0; }
    pid_t pid() const { return m_child; }
    int master() const { return m_master; }
    const std::string& output() const { return m_output; }

    // Reads what has come or comes next; false when the child stays silent or has ended.
    bool read_more() { return read_some(); }
    // Reads until `wanted` has appeared; false when the child stays silent for long (so that
    // a broken program fails the test instead of hanging it) or ends first.
    bool read_until(const std::string& wanted) {
        while (m_output.find(wanted) == std::string::npos)
            if (!read_some()) return false;
        return true;
    }
    // Reads everything until the child closes the terminal.
    void read_to_end() {
        while (read_some()) {
        }
    }
    bool type(const std::string& bytes) {
        return write(m_master, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    }
    int wait_status() {
        int status = 0;
        if (waitpid(m_child, &status, 0) != m_child) return -1;
        m_reaped = true;
        return status;
    }

  private:
    bool read_some() {
        pollfd ready{m_master, POLLIN, 0};
        if (poll(&ready, 1, 10000) <= 0) return false;
        char buffer[512];
        ssize_t got = read(m_master, buffer, sizeof buffer);
        if (got <= 0) return false;
        m_output.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t m_child = -1;
    int m_master = -1;
    bool m_reaped = false;
    std::string m_output;
};

} // namespace ko::startup::testing
