// The hex loop in the engine: the offset it returns, the mouse in the hex view (a click into
// either field, the wheel paging through the hex commands), the narrow window's sideways
// scroll, and the message hook while it runs.

#include "engine/hex/hex_session.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/command_codes.hpp"
#include "engine/core/run_loop.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/navigation/mouse_actions.hpp"
#include "files/emergency_log.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

namespace ko::engine::testing {
namespace {

// Each step either gives a command or does something first (a mouse action) and gives the
// step that changes nothing, as the key reader does after a mouse action.
class StepSource : public CommandSource {
  public:
    using Step = std::function<SourceCommand()>;
    explicit StepSource(std::vector<Step> steps) : m_steps(std::move(steps)) {}
    bool next_command(SourceCommand& command) override {
        if (m_next >= m_steps.size()) return false;
        command = m_steps[m_next++]();
        return true;
    }
    int hex_switches = 0;
    void use_hex_commands(bool, bool, bool) override { ++hex_switches; }

  private:
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
};

StepSource::Step command(int code, int character = 0) {
    return [=] { return SourceCommand{code, character, false}; };
}

StepSource::Step mouse(MouseAction action) {
    return [=] {
        apply_mouse_action(action);
        return SourceCommand{0, -2, false};
    };
}

class HexSessionTest : public EngineTest {
  protected:
    ko::testing::TempDir dir;
    std::string path;

    std::uint64_t run(std::vector<StepSource::Step> steps) {
        StepSource source(std::move(steps));
        engine().loop.source = &source;
        const std::uint64_t result =
            run_hex_editor(platform::dev_open(path.c_str(), O_RDWR), path, 0, false);
        engine().loop.source = nullptr;
        EXPECT_EQ(source.hex_switches, 2); // the hex table in, the text table back
        return result;
    }
};

TEST_F(HexSessionTest, ReturnsTheCursorOffsetOrZeroWhenClosed) {
    path = dir.write("f", std::string(1000, 'x'));
    EXPECT_EQ(run({command(NPAGE), command(RIGHT), command(RIGHT), command(RIGHT)}), 256u + 2);
    EXPECT_EQ(run({command(FILE_Q)}), 0u);
    EXPECT_FALSE(last_hex_loop().input_ended);
    EXPECT_EQ(active_hex_editor(), nullptr);
}

TEST_F(HexSessionTest, ClickIntoEitherFieldAndWheelPages) {
    path = dir.write("f", std::string(2000, 'x'));
    MouseAction ascii;
    ascii.row = 1 + 2 + 1; // the second row of bytes: layout line 3
    ascii.column = 64 + 5 + 1;
    MouseAction low_digit;
    low_digit.row = 1 + 2;
    low_digit.column = 16 + 3 * 2 + 1 + 1; // the low digit of byte 2
    MouseAction wheel;
    wheel.kind = MouseActionKind::wheel;
    wheel.wheel_rows = 3;
    std::uint64_t at_ascii = 0;
    std::uint64_t at_digit = 0;
    bool ascii_field = true;
    int digit = 0;
    const std::uint64_t result = run({
        mouse(ascii),
        [&] {
            at_ascii = cursor_offset(*active_hex_editor()) + 1;
            ascii_field = !active_hex_editor()->hex_field;
            return SourceCommand{ESC, 0, false};
        },
        mouse(low_digit),
        [&] {
            at_digit = cursor_offset(*active_hex_editor()) + 1;
            digit = active_hex_editor()->digit;
            return SourceCommand{ESC, 0, false};
        },
        mouse(wheel),
    });
    EXPECT_EQ(at_ascii, 16u + 5 + 1);
    EXPECT_TRUE(ascii_field);
    EXPECT_EQ(at_digit, 2u + 1);
    EXPECT_EQ(digit, 1);
    // Three NPAGE from part 0, the cursor kept where it was (byte 2).
    EXPECT_EQ(result, 3u * 256 + 2 + 1);
}

TEST_F(HexSessionTest, NarrowWindowScrollsSidewaysWithTheCaret) {
    path = dir.write("f", std::string(100, 'x'));
    int left_in_hex = -1;
    int left_in_ascii = -1;
    int caret = -1;
    run({[&] {
             left_in_hex = render_hex_window(30).left;
             return SourceCommand{TAB, 0, false};
         },
         command(LEND),
         [&] {
             const HexWindowCells cells = render_hex_window(30);
             left_in_ascii = cells.left;
             caret = cells.caret_column;
             return SourceCommand{ESC, 0, false};
         }});
    EXPECT_EQ(left_in_hex, 0);
    EXPECT_EQ(left_in_ascii, 50); // layout columns 50 .. 79
    EXPECT_EQ(caret, 79 - 50);
}

TEST_F(HexSessionTest, MessagesGoToTheHexStatusLine) {
    path = dir.write("f", "abc");
    std::string status;
    run({[&] {
        show_message(nullptr);
        status = screen.message_line();
        return SourceCommand{ESC, 0, false};
    }});
    EXPECT_EQ(status, "Block: 0 Part: 1 Byte: 0(00) - 0(0) " + path);
}

// A newer emergency copy of the file is offered when the hex editor opens it: R holds the
// copy's bytes in place of the file's (saved with Ctrl+S, undone with F6 U), D deletes the
// copy and its log line, Esc leaves both.
TEST_F(HexSessionTest, ANewerEmergencyCopyIsOfferedAndRecoveredAsHeldEdits) {
    const char* state = std::getenv("XDG_STATE_HOME");
    const std::string saved_state = state ? state : "";
    ::setenv("XDG_STATE_HOME", dir.file("state").c_str(), 1);
    const std::string log = files::emergency_log_path();
    const struct Case {
        std::vector<std::string> answers; // empty: Esc
        std::vector<StepSource::Step> steps;
        std::string file_after;
        bool copy_kept;
        bool view_mode = false; // R is not offered, and typing it asks again
    } cases[] = {
        {{"r"}, {command(FILE_S), command(FILE_Q)}, "new and longer bytes", true},
        {{"R"},
         {command(MISC_U), command(MISC_U), command(FILE_S), command(FILE_Q)},
         "old bytes",
         true},
        {{"d"}, {command(FILE_Q)}, "old bytes", false},
        {{"x", "i"}, {command(FILE_Q)}, "old bytes", true},
        {{}, {command(FILE_Q)}, "old bytes", true},
        {{"r", "i"}, {command(FILE_S), command(FILE_Q)}, "old bytes", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answers.empty() ? "Esc" : c.answers.back());
        engine().options.edit_allowed = c.view_mode ? 0 : 1;
        path = dir.write("f", "old bytes");
        const timespec before[2] = {{1000, 0}, {1000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), before, 0), 0);
        const std::string copy = dir.write("ko000001", "new and longer bytes");
        ::unlink(log.c_str());
        files::EmergencyRecord record;
        record.copy = copy.c_str();
        record.original = path.c_str();
        record.stop_time = {2000, 0};
        ASSERT_TRUE(files::append_emergency_log(log.c_str(), record));
        host.asked.clear();
        for (const std::string& a : c.answers)
            host.answers.push_back({ScriptedAnswer::Text, a});
        run(c.steps);
        ASSERT_FALSE(host.asked.empty());
        EXPECT_EQ(host.asked[0].prompt.rfind("Copy of f (stop ", 0), 0u) << host.asked[0].prompt;
        EXPECT_EQ(host.asked.size(), c.answers.size() < 2 ? 1u : c.answers.size());
        EXPECT_EQ(host.asked[0].prompt.ends_with("Delete or Ignore (D/I)?"), c.view_mode);
        EXPECT_EQ(::ko::testing::read_file(path), c.file_after);
        EXPECT_EQ(::access(copy.c_str(), F_OK) == 0, c.copy_kept);
    }
    if (saved_state.empty()) {
        ::unsetenv("XDG_STATE_HOME");
    } else {
        ::setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
    }
}

} // namespace
} // namespace ko::engine::testing
