// The terminal's input read from a pipe as the terminal would send it: characters, window
// requests, bracketed pastes.
#include "frontend/term/terminal_input.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/engine_state.hpp"
#include "engine/screen/message_line.hpp"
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
    EXPECT_EQ(paste, "caf\xC3\xA9\nsecond"); // as it came: the text decides what it takes
    end_input();
    EXPECT_EQ(read_all(input, true), "x"); // what follows the paste is typed
}

// A complete key sequence goes to the key reader at once, however long the wait for the
// rest of a begun one is; a lone Esc still arrives after that wait.
TEST_F(TerminalInputTest, ACompleteSequenceIsTakenWithoutWaiting) {
    TerminalInput input(fds[0], screen);
    input.set_sequence_wait(20000);
    const auto start = std::chrono::steady_clock::now();
    for (const std::string sequence : {"\x1b[A", "\x1b[2~", "\x1bOP"}) {
        send(sequence);
        std::string got;
        keys::RawRead r = input.read_first(-1, true);
        got += static_cast<char>(r.value);
        while (got.size() < sequence.size()) {
            r = input.read_next();
            ASSERT_EQ(r.kind, keys::RawRead::byte);
            got += static_cast<char>(r.value);
        }
        EXPECT_EQ(got, sequence);
    }
    // Waiting for the rest of any of them would have taken 20 s.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    input.set_sequence_wait(30);
    send("\x1b");
    const keys::RawRead esc = input.read_first(-1, true);
    EXPECT_EQ(esc.kind, keys::RawRead::byte);
    EXPECT_EQ(esc.value, 0x1B);
    EXPECT_EQ(input.read_next().kind, keys::RawRead::key_end);
}

// Each write of the screen is one packet here, so the test counts them.
int packets_waiting(int fd) {
    int count = 0;
    char buffer[65536];
    while (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0)
        ++count;
    return count;
}

TEST_F(TerminalInputTest, KeysAlreadyTypedAreTakenBeforeOneRepaint) {
    int screen_pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, screen_pair), 0);
    {
        TerminalScreen held(screen_pair[0], 80, 24);
        held.hold_output(true);
        TerminalInput input(fds[0], held);
        input.set_sequence_wait(10);
        send("xy");
        held.set_message_line("first");
        EXPECT_EQ(input.read_first(-1, true).value, 'x');
        held.write_text("typed x");
        EXPECT_EQ(input.read_first(-1, true).value, 'y');
        held.write_text("typed y");
        held.screen_goto(3, 4);
        EXPECT_EQ(packets_waiting(screen_pair[1]), 0); // nothing shown while keys were waiting
        EXPECT_EQ(input.read_next().kind, keys::RawRead::key_end); // the program waits
        EXPECT_EQ(packets_waiting(screen_pair[1]), 1);             // and the screen is one write
        EXPECT_EQ(held.cursor_column(), 3);
    }
    ::close(screen_pair[0]);
    ::close(screen_pair[1]);
}

// A message of long work is on the terminal before the work starts, while ordinary messages
// wait for the program to wait for keys.
TEST_F(TerminalInputTest, ProgressMessageIsWrittenAtOnce) {
    int screen_pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, screen_pair), 0);
    {
        TerminalScreen held(screen_pair[0], 80, 24);
        held.hold_output(true);
        engine::Screen* previous = engine::engine().screen;
        engine::engine().screen = &held;
        engine::MessageHook previous_hook = engine::install_message_hook(engine::status_writer);
        held.frame_started();
        engine::show_messagef("an ordinary message");
        EXPECT_EQ(packets_waiting(screen_pair[1]), 0);
        engine::show_progressf("Saving \"%s\" ...", "a.txt");
        char packet[65536];
        const ssize_t got = ::recv(screen_pair[1], packet, sizeof packet, MSG_DONTWAIT);
        ASSERT_GT(got, 0);
        EXPECT_NE(std::string(packet, static_cast<std::size_t>(got)).find("Saving \"a.txt\" ..."),
                  std::string::npos);
        EXPECT_EQ(packets_waiting(screen_pair[1]), 0); // in one write
        engine::install_message_hook(previous_hook);
        engine::engine().screen = previous;
    }
    ::close(screen_pair[0]);
    ::close(screen_pair[1]);
}

} // namespace
} // namespace ko::term
