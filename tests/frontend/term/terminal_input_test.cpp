// The terminal's input read from a pipe as the terminal would send it: characters, window
// requests, bracketed pastes.
#include "frontend/term/terminal_input.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "frontend/term/terminal_windows.hpp"

namespace ko::term {
namespace {

struct TerminalInputTest : ::testing::Test {
    TerminalInputTest() {
        EXPECT_EQ(::pipe(fds), 0);
        screen_fd = ::open("/dev/null", O_WRONLY);
    }
    ~TerminalInputTest() override {
        ::close(fds[0]);
        if (fds[1] >= 0) ::close(fds[1]);
        ::close(screen_fd);
    }
    void send(const std::string& bytes) {
        ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void end_input() {
        ::close(fds[1]);
        fds[1] = -1;
    }
    // The bytes the key reader gets until the input ends.
    std::string read_all(TerminalInput& input, bool top_level) {
        std::string got;
        for (int guard = 0; guard < 100 && !input.ended(); ++guard) {
            const keys::RawRead r = input.read_first(-1, top_level);
            if (r.kind == keys::RawRead::byte) got += static_cast<char>(r.value);
        }
        return got;
    }
    int fds[2] = {-1, -1};
    int screen_fd = -1;
    TerminalScreen screen{screen_fd, 80, 24};
};

TEST_F(TerminalInputTest, Utf8BecomesTheTextByteAndABadLeadByteIsItself) {
    TerminalInput input(fds[0], screen);
    send("\xC3\xA9|\xC3(|\xE2\x82\xAC");
    end_input();
    EXPECT_EQ(read_all(input, true), "\xE9|\xC3(|\x80");
}

TEST_F(TerminalInputTest, EscDigitIsAWindowRequestOnlyAtTheTopLevel) {
    {
        TerminalInput input(fds[0], screen);
        send("\x1b"
             "2");
        input.read_first(-1, true);
        EXPECT_EQ(input.take_window_request(), 2);
    }
    TerminalInput prompt(fds[0], screen);
    send("\x1b"
         "2");
    end_input();
    EXPECT_EQ(read_all(prompt, false), "\x1b"
                                       "2"); // inside a prompt Esc stays Esc
    EXPECT_EQ(prompt.take_window_request(), 0);
}

TEST_F(TerminalInputTest, ABracketedPasteWaitsForItsEndMarkHoweverSlow) {
    TerminalInput input(fds[0], screen);
    send("\x1b[200~caf\xC3\xA9\n");
    std::thread late([this] {
        // Longer than any wait for the rest of a key: the paste must not end before its mark.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        send("second\x1b[201~x");
    });
    const keys::RawRead r = input.read_first(-1, true);
    late.join();
    EXPECT_EQ(r.kind, keys::RawRead::nothing);
    std::string paste;
    ASSERT_TRUE(input.take_paste(paste));
    EXPECT_EQ(paste, "caf\xE9\nsecond");
    end_input();
    EXPECT_EQ(read_all(input, true), "x"); // what follows the paste is typed
}

} // namespace
} // namespace ko::term
