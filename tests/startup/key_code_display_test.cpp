/*
 * Tests the terminal key-code display, which prints each key's bytes in hex. format_key_codes is
 * checked directly. run_key_code_display runs in a child on a pseudo-terminal, while the test
 * types and reads the output. The terminal modes are checked while it runs, after it ends, and
 * after a signal kills it. The program started under the name "ya" with -C runs the display too,
 * and without a terminal it ends with status 1.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "frontend/term/key_code_display.hpp"
#include "pty_child.hpp"
#include "startup_test_helpers.hpp"

namespace ko::startup {
namespace {

TEST(KeyCodes, FormatsEachByteInHex) {
    const unsigned char bytes[] = {0x00, 0x1B, 0x5B, 0x41, 0xFF};
    // Each byte takes three characters, two hex digits and a space, with no terminator. The
    // returned length builds the string.
    char text[3 * sizeof bytes];
    int length = term::format_key_codes(bytes, 5, text);
    EXPECT_EQ(std::string(text, static_cast<std::size_t>(length)), "00 1B 5B 41 FF ");
}

// Drives the display in a pseudo-terminal: the child runs it, the test types.
class KeyCodeDisplay : public ::testing::Test {
  protected:
    // The child runs the display on its standard input and output, which are the pseudo-terminal.
    testing::PtyChild child{[] { return term::run_key_code_display(STDIN_FILENO, STDOUT_FILENO); }};
};

TEST_F(KeyCodeDisplay, ShowsKeyBytesAndEndsOnTwoEscapes) {
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("Press the desired key; <ESC> <ESC> ends program\r\n"))
        << child.output();
    ASSERT_TRUE(child.type("a"));
    ASSERT_TRUE(child.read_until("61 \r\n")) << child.output();
    ASSERT_TRUE(child.type("\x1b[A"));
    ASSERT_TRUE(child.read_until("1B 5B 41 \r\n")) << child.output();
    // A NUL byte is shown as "00" like any other byte.
    ASSERT_TRUE(child.type(std::string(1, '\0')));
    ASSERT_TRUE(child.read_until("00 \r\n")) << child.output();
    // Ctrl+C and Enter arrive as bytes, not as a signal or a line end.
    ASSERT_TRUE(child.type("\x03\r"));
    ASSERT_TRUE(child.read_until("03 0D \r\n")) << child.output();
    ASSERT_TRUE(child.type("\x1b\x1b"));
    // Two escapes end the program. The test waits for their bytes without a line end, then checks
    // the exit status.
    ASSERT_TRUE(child.read_until("1B 1B ")) << child.output();
    int status = child.wait_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Read from the master side after exit: canonical mode and echo are back on.
    termios after{};
    ASSERT_EQ(tcgetattr(child.master(), &after), 0);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ECHO, 0u);
}

TEST_F(KeyCodeDisplay, TerminalRestoredWhenASignalEndsIt) {
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("ends program")) << child.output();
    termios during{};
    ASSERT_EQ(tcgetattr(child.master(), &during), 0);
    // While the display runs, line editing, echo, signal keys and extended input processing are
    // all off, and output processing stays on.
    EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_NE(during.c_oflag & OPOST, 0u);
    // The child is killed by SIGTERM, yet the terminal must still be back in canonical mode with
    // signal keys on.
    ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
    int status = child.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status));
    termios after{};
    ASSERT_EQ(tcgetattr(child.master(), &after), 0);
    EXPECT_NE(after.c_lflag & ICANON, 0u);
    EXPECT_NE(after.c_lflag & ISIG, 0u);
}

TEST(KeyCodeDisplayProgram, HexModeNameRunsItToo) {
    std::string ko = testing::program_binary();
    // Builds the "ya" path by replacing the last two characters of the program path.
    std::string ya = ko.substr(0, ko.size() - 2) + "ya";
    if (!std::filesystem::exists(ya)) GTEST_SKIP() << "the program is not built: " << ya;
    testing::PtyChild child([&] {
        execl(ya.c_str(), "ya", "-C", static_cast<char*>(nullptr));
        return 127;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.read_until("ends program")) << child.output();
    ASSERT_TRUE(child.type("\x1bOP"));
    ASSERT_TRUE(child.read_until("1B 4F 50 \r\n")) << child.output();
    // A lone Escape is printed on its own line. The next Escape ends the program with status 0.
    ASSERT_TRUE(child.type("\x1b"));
    ASSERT_TRUE(child.read_until("1B \r\n")) << child.output();
    ASSERT_TRUE(child.type("\x1b"));
    int status = child.wait_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(KeyCodeDisplayWithoutTerminal, EndsWithStatusOne) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    // Pipe ends are no terminal, so the display returns 1 without reading.
    EXPECT_EQ(term::run_key_code_display(pipe_fds[0], pipe_fds[1]), 1);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

} // namespace
} // namespace ko::startup
