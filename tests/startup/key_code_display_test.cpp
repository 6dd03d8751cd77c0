#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "startup/key_code_display.hpp"

namespace ko::startup {
namespace {

TEST(KeyCodes, FormatsEachByteInHex) {
    const unsigned char bytes[] = {0x00, 0x1B, 0x5B, 0x41, 0xFF};
    char text[3 * sizeof bytes];
    int length = format_key_codes(bytes, 5, text);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "00 1B 5B 41 FF ");
}

// Drives the display in a pseudo-terminal: the child runs it, the parent types.
class KeyCodeDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        m_child = forkpty(&m_master, nullptr, nullptr, nullptr);
        ASSERT_GE(m_child, 0) << std::strerror(errno);
        if (m_child == 0) _exit(run_key_code_display(STDIN_FILENO, STDOUT_FILENO));
    }
    void TearDown() override {
        if (m_child > 0 && !m_reaped) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        if (m_master >= 0) close(m_master);
    }

    // Reads the child's output until `wanted` has appeared (or the child has gone quiet for
    // a long time, so that a broken display fails instead of hanging).
    bool read_until(const std::string& wanted) {
        while (m_output.find(wanted) == std::string::npos) {
            pollfd ready{m_master, POLLIN, 0};
            if (poll(&ready, 1, 10000) <= 0) return false;
            char buffer[256];
            ssize_t got = read(m_master, buffer, sizeof buffer);
            if (got <= 0) return false;
            m_output.append(buffer, static_cast<std::size_t>(got));
        }
        return true;
    }
    void type(const std::string& bytes) {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()),
                  static_cast<ssize_t>(bytes.size()));
    }
    int exit_status() {
        int status = 0;
        EXPECT_EQ(waitpid(m_child, &status, 0), m_child);
        m_reaped = true;
        return status;
    }

    pid_t m_child = -1;
    int m_master = -1;
    bool m_reaped = false;
    std::string m_output;
};

TEST_F(KeyCodeDisplay, ShowsKeyBytesAndEndsOnTwoEscapes) {
    ASSERT_TRUE(read_until("Press the desired key; <ESC> <ESC> ends program\r\n")) << m_output;
    type("a");
    ASSERT_TRUE(read_until("61 \r\n")) << m_output;
    type("\x1b[A");
    ASSERT_TRUE(read_until("1B 5B 41 \r\n")) << m_output;
    type(std::string(1, '\0'));
    ASSERT_TRUE(read_until("00 \r\n")) << m_output;
    type("\x03\r");  // Ctrl+C and Enter arrive as bytes, not as a signal or a line end
    ASSERT_TRUE(read_until("03 0D \r\n")) << m_output;
    type("\x1b\x1b");
    ASSERT_TRUE(read_until("1B 1B ")) << m_output;
    int status = exit_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    termios after{};
    ASSERT_EQ(tcgetattr(m_master, &after), 0);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
}

TEST_F(KeyCodeDisplay, TerminalRestoredWhenASignalEndsIt) {
    ASSERT_TRUE(read_until("ends program")) << m_output;
    termios during{};
    ASSERT_EQ(tcgetattr(m_master, &during), 0);
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_NE(during.c_oflag & OPOST, 0u);
    ASSERT_EQ(kill(m_child, SIGTERM), 0);
    int status = exit_status();
    EXPECT_TRUE(WIFSIGNALED(status));
    termios after{};
    ASSERT_EQ(tcgetattr(m_master, &after), 0);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ISIG, 0u);
}

TEST(KeyCodeDisplayWithoutTerminal, EndsWithStatusOne) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    EXPECT_EQ(run_key_code_display(pipe_fds[0], pipe_fds[1]), 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

}  // namespace
}  // namespace ko::startup
