#include "frontend/term/screen_console.hpp"
#include "platform/raw_terminal.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/screen/ansi_glyphs.hpp"

namespace ko::term {
namespace {

using namespace ko::engine;

// A console screen writing into a pipe, whose bytes the test reads back.
class ConsoleTest : public ::testing::Test {
  protected:
    int fds[2] = {-1, -1};
    void SetUp() override {
        ASSERT_EQ(::pipe(fds), 0);
        ASSERT_EQ(::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
    }
    void TearDown() override {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    std::string drain() {
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }
};

TEST_F(ConsoleTest, FirstFlushClearsThenOnlyChangedCellsAreWritten) {
    ConsoleScreen screen(fds[1], 10, 3, false);
    screen.screen_goto(2, 2);
    std::string first = drain();
    EXPECT_EQ(first.rfind("\x1b[0m\x1b[2J", 0), 0u) << first;
    screen.write_text("ab");
    std::string out = drain();
    EXPECT_NE(out.find("\x1b[2;2H"), std::string::npos) << out;
    EXPECT_NE(out.find("ab"), std::string::npos) << out;
    // Writing the same text at the same place changes no cell: only the cursor moves.
    screen.screen_goto(2, 2);
    drain();
    screen.write_text("ab");
    out = drain();
    EXPECT_EQ(out.find("ab"), std::string::npos) << out;
    // One changed cell is written alone.
    screen.screen_goto(2, 2);
    screen.write_text("aX");
    out = drain();
    EXPECT_NE(out.find("\x1b[2;3H"), std::string::npos) << out;
    EXPECT_NE(out.find("X"), std::string::npos) << out;
    EXPECT_EQ(out.find("a"), std::string::npos) << out;
}

TEST_F(ConsoleTest, ControlCharactersOfWriteText) {
    ConsoleScreen screen(fds[1], 10, 3, false);
    screen.screen_goto(1, 1);
    screen.write_text("abc\bZ\rQ\nx");
    EXPECT_EQ(screen.cell(1, 1).byte, 'Q');
    EXPECT_EQ(screen.cell(3, 1).byte, 'Z');
    EXPECT_EQ(screen.cell(2, 2).byte, 'x'); // LF keeps the column
    EXPECT_EQ(screen.cursor_row(), 2);
    screen.screen_goto(1, 1);
    screen.write_text("\b");
    EXPECT_EQ(screen.cursor_column(), 1); // not before column 1
    screen.write_text("\r\n", true);      // raw: written as cells
    EXPECT_EQ(screen.cell(1, 1).byte, '\r');
}

TEST_F(ConsoleTest, LineFeedOnTheLastRowScrollsUp) {
    ConsoleScreen screen(fds[1], 5, 3, false);
    screen.screen_goto(1, 1);
    screen.write_text("1\r\n2\r\n3\r\n4");
    EXPECT_EQ(screen.cell(1, 1).byte, '2');
    EXPECT_EQ(screen.cell(1, 2).byte, '3');
    EXPECT_EQ(screen.cell(1, 3).byte, '4');
}

TEST_F(ConsoleTest, ScrollAreaMovesAndClears) {
    ConsoleScreen screen(fds[1], 5, 4, false);
    for (int row = 1; row <= 4; ++row) {
        screen.screen_goto(1, row);
        screen.write_text(std::string(1, static_cast<char>('0' + row)));
    }
    screen.scroll_area(1, 1, 5, 4, -1);
    EXPECT_EQ(screen.cell(1, 1).byte, ' ');
    EXPECT_EQ(screen.cell(1, 2).byte, '1');
    EXPECT_EQ(screen.cell(1, 4).byte, '3');
    screen.scroll_area(1, 2, 5, 3, 10); // clamped to the height: all cleared
    EXPECT_EQ(screen.cell(1, 2).byte, ' ');
    EXPECT_EQ(screen.cell(1, 4).byte, ' ');
}

TEST_F(ConsoleTest, ReverseAndBrightSwap) {
    ConsoleScreen screen(fds[1], 10, 3, false);
    screen.screen_goto(1, 1);
    screen.reverse_on();
    screen.write_text("r");
    EXPECT_EQ(screen.cell(1, 1).attribute, 0x70);
    screen.reverse_off();
    screen.bright_swap = true;
    screen.write_text("n");
    EXPECT_EQ(screen.cell(2, 1).attribute, 0x0F);
    const std::string out = drain();
    // Reverse video of the terminal's own colours, then bright white on black.
    EXPECT_NE(out.find("\x1b[0;7mr"), std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[0;97;40mn"), std::string::npos) << out;
}

// Plain text is drawn in the terminal's default colours, never as a fixed grey on black, so a
// light theme stays light; a coloured character on black keeps the terminal's background;
// white on black stays as it is, readable on any theme.
TEST_F(ConsoleTest, PlainTextUsesTheTerminalsDefaultColours) {
    const struct {
        std::uint8_t attribute;
        const char* sgr;
    } cases[] = {
        {0x07, "\x1b[0;39;49m"}, // plain
        {0x70, "\x1b[0;7m"},     // the block and the bars
        {0x04, "\x1b[0;31;49m"}, // a changed hex byte
        {0x0F, "\x1b[0;97;40m"}, // a control character in the block
        {0x1E, "\x1b[0;93;44m"}, // colours of an option
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.attribute));
        ConsoleScreen screen(fds[1], 10, 3, false);
        screen.normal_attribute = c.attribute;
        screen.screen_goto(1, 2);
        screen.write_text("p");
        const std::string out = drain();
        EXPECT_NE(out.find(std::string(c.sgr) + "p"), std::string::npos) << out;
        EXPECT_EQ(out.find("37;40"), std::string::npos) << out;
    }
}

TEST_F(ConsoleTest, CaretVisibilityAndShape) {
    ConsoleScreen screen(fds[1], 10, 3, false);
    screen.caret_hide();
    EXPECT_NE(drain().find("\x1b[?25l"), std::string::npos);
    screen.caret_shape(3);
    EXPECT_NE(drain().find("\x1b[2 q"), std::string::npos);
    screen.caret_show();
    EXPECT_NE(drain().find("\x1b[?25h"), std::string::npos);
    screen.caret_show();
    EXPECT_EQ(drain(), ""); // nothing changed, nothing written
}

TEST_F(ConsoleTest, MessageLineIsPaddedAndReversed) {
    ConsoleScreen screen(fds[1], 10, 3, false);
    screen.screen_goto(4, 3);
    screen.set_message_line("hi");
    EXPECT_EQ(screen.cell(1, 1).byte, 'h');
    EXPECT_EQ(screen.cell(10, 1).byte, ' ');
    EXPECT_EQ(screen.cell(10, 1).attribute, 0x70);
    EXPECT_EQ(screen.cursor_column(), 4);
    EXPECT_EQ(screen.cursor_row(), 3);
}

// A message quoting a UTF-8 text shows its characters (a wide one over two cells); one
// holding bytes of an 8-bit text shows a byte a cell.
TEST_F(ConsoleTest, MessageLineShowsTheCharactersOfUtf8Quotes) {
    ConsoleScreen screen(fds[1], 12, 3, false);
    screen.set_message_line("\"\xCE\xB1\xE6\x97\xA5"
                            "e\xCC\x81\" x");
    EXPECT_EQ(screen.cell(1, 1).byte, '"');
    EXPECT_EQ(std::string(screen.cell(2, 1).text, screen.cell(2, 1).length), "\xCE\xB1");
    EXPECT_EQ(std::string(screen.cell(3, 1).text, screen.cell(3, 1).length), "\xE6\x97\xA5");
    EXPECT_EQ(screen.cell(3, 1).width, 2);
    EXPECT_EQ(screen.cell(4, 1).width, 0);
    EXPECT_EQ(std::string(screen.cell(5, 1).text, screen.cell(5, 1).length), "e\xCC\x81");
    EXPECT_EQ(screen.cell(6, 1).byte, '"');
    EXPECT_EQ(screen.cell(8, 1).byte, 'x');
    EXPECT_EQ(screen.cell(12, 1).attribute, 0x70);
    screen.set_message_line("caf\xE9 \xCE");
    EXPECT_EQ(screen.cell(4, 1).byte, 0xE9);
    EXPECT_EQ(screen.cell(4, 1).length, 0);
    EXPECT_EQ(screen.cell(6, 1).byte, 0xCE);
    EXPECT_EQ(screen.cell(3, 1).width, 1); // the wide character's cells are gone
    EXPECT_EQ(screen.cell(4, 1).width, 1);
}

// A message longer than the terminal is wide loses its middle: the end of the file name it
// quotes stays in sight.
TEST_F(ConsoleTest, MessageLineTooLongLosesItsMiddle) {
    ConsoleScreen screen(fds[1], 30, 3, false);
    const struct {
        std::string message;
        std::string shown;
    } cases[] = {
        {"No difference until end of file \"/home/someone/work/other.txt\"",
         "No difference...ork/other.txt\""},
        {"First mark a block in window \"/srv/\xE6\x97\xA5\xE6\x9C\xAC/a/notes.txt\"",
         "First mark a b.../a/notes.txt\""},
    };
    for (const auto& c : cases) {
        screen.set_message_line(c.message);
        std::string row;
        for (int column = 1; column <= 30; ++column) {
            const auto& cell = screen.cell(column, 1);
            if (cell.width == 0) continue;
            row += cell.length > 0 ? std::string(cell.text, cell.length)
                                   : std::string(1, static_cast<char>(cell.byte));
        }
        while (!row.empty() && row.back() == ' ')
            row.pop_back();
        EXPECT_EQ(row, c.shown) << c.message;
    }
}

// Terminals disagree about the width of emoji sequences (one draws a skin-tone modifier in
// cells of its own): after such a cluster the next cell is placed by position, and the
// cluster's cells are blanked first. Plain and wide CJK text relies on the terminal's advance.
TEST_F(ConsoleTest, CellAfterAClusterOfDisputedWidthIsPlacedByPosition) {
    const char* saved = std::getenv("LC_ALL");
    const std::string saved_value = saved ? saved : "";
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ConsoleScreen screen(fds[1], 12, 3, false);
    if (saved)
        ::setenv("LC_ALL", saved_value.c_str(), 1);
    else
        ::unsetenv("LC_ALL");
    screen.screen_goto(1, 2);
    drain();
    const std::string thumb = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"; // 👍🏽
    screen.write_characters("a" + thumb + "b\xe4\xb8\xad" + "c");
    std::string out = drain();
    EXPECT_NE(out.find("a  \x1b[2;2H" + thumb + "\x1b[2;4Hb\xe4\xb8\xad" + "c"), std::string::npos)
        << out;
    // A change behind the cluster writes the row again: the terminal may have drawn the
    // cluster over the changed cell.
    screen.screen_goto(4, 2);
    screen.write_characters("x");
    out = drain();
    EXPECT_NE(out.find("a  \x1b[2;2H" + thumb + "\x1b[2;4Hx\xe4\xb8\xad" + "c"), std::string::npos)
        << out;
    // A row of plain and wide text takes no positions beyond the first.
    screen.screen_goto(1, 3);
    drain();
    screen.write_characters("a\xe4\xb8\xad" + std::string("b"));
    out = drain();
    EXPECT_NE(out.find("a\xe4\xb8\xad" + std::string("b        \x1b[0m")), std::string::npos)
        << out;
    // An accent with no letter under it goes on a blank of its own (a terminal puts a mark
    // on the cell before its cursor), and the next cell is placed by position.
    screen.screen_goto(1, 1);
    drain();
    screen.write_characters("\xcc\x81" + std::string("z"));
    out = drain();
    EXPECT_NE(out.find(" \xcc\x81\x1b[1;2Hz"), std::string::npos) << out;
}

TEST_F(ConsoleTest, HighBytesAreWrittenAsUtf8) {
    ConsoleScreen screen(fds[1], 10, 3, false);
    screen.screen_goto(1, 1);
    screen.write_text("\xE4\x80");
    const std::string out = drain();
    EXPECT_NE(out.find("\xC3\xA4\xE2\x82\xAC"), std::string::npos) << out;
}

TEST(Cp1252, Table) {
    EXPECT_EQ(cp1252_to_utf8('A'), "A");
    EXPECT_EQ(cp1252_to_utf8(0xFC), "\xC3\xBC");
    EXPECT_EQ(cp1252_to_utf8(0x80), "\xE2\x82\xAC");
    EXPECT_EQ(cp1252_to_utf8(0x81), "?");
    EXPECT_EQ(cp1252_to_utf8(0x07), "?");
}

TEST(RawTerminal, NotATerminalStaysInactive) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    {
        platform::RawTerminal raw(fds[1]);
        EXPECT_FALSE(raw.active());
        EXPECT_FALSE(platform::terminal_state().raw);
    }
    platform::restore_terminal(); // harmless without raw mode
    ::close(fds[0]);
    ::close(fds[1]);
}

} // namespace
} // namespace ko::term

#include "engine/core/command_codes.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/text_fill.hpp"

namespace ko::term {
namespace {

using namespace ko::engine;

TEST_F(ConsoleTest, EditorRunsOnTheConsole) {
    reset_engine();
    ConsoleScreen screen(fds[1], 80, 25, false);
    engine::engine().screen = &screen;
    install_message_hook(status_writer);
    ASSERT_EQ(open_window(storage::kFanOut, "c.txt", true, false), 1);
    EXPECT_EQ(engine::engine().values.rows, 24);
    EXPECT_EQ(engine::engine().values.columns, 81);
    testing::fill_current({"first", "second"});
    execute_command(BLOCK_L, 0, nullptr, nullptr);
    execute_command(DOWN, 0, nullptr, nullptr); // cancels the block, repaints
    repaint_all();
    // Text rows start below the message line.
    EXPECT_EQ(screen.cell(1, 2).byte, 'f');
    EXPECT_EQ(screen.cell(1, 3).byte, 's');
    EXPECT_EQ(screen.cell(1, 2).attribute, 0x07);
    EXPECT_EQ(screen.cell(1, 1).byte, 'L'); // "Line: 2 …" in reverse
    EXPECT_EQ(screen.cell(1, 1).attribute, 0x70);
    EXPECT_EQ(screen.message_line(), "Line: 2     Col: 1   insert indent 8-bit ");
    execute_command(FILE_Q, 0, nullptr, nullptr);
    EXPECT_EQ(used_windows(), 0);
    // The closed window's area is cleared.
    EXPECT_EQ(screen.cell(1, 2).byte, ' ');
    reset_engine();
}

// While output is held (keys are still waiting), a repaint of the window is drawn once, at
// the flush, from the text as it is then; a message is not held back from the cells.
TEST_F(ConsoleTest, HeldRepaintIsDrawnAtTheFlush) {
    reset_engine();
    ConsoleScreen screen(fds[1], 80, 25, false);
    engine::engine().screen = &screen;
    install_message_hook(status_writer);
    ASSERT_EQ(open_window(storage::kFanOut, "c.txt", true, false), 1);
    testing::fill_current({"first", "second"});
    repaint_all();
    screen.flush();
    drain();
    screen.hold_output(true);
    testing::fill_current({"third", "fourth"});
    repaint_all();
    testing::fill_current({"fifth", "sixth"});
    repaint_all();
    show_message("typed");
    EXPECT_EQ(screen.cell(1, 2).byte, 'f'); // still the first text
    EXPECT_EQ(screen.cell(1, 1).byte, 't');
    ASSERT_TRUE(screen.flush());
    EXPECT_EQ(screen.cell(1, 2).byte, 'f');
    EXPECT_EQ(screen.cell(2, 2).byte, 'i');
    EXPECT_EQ(screen.cell(2, 3).byte, 'i'); // "sixth"
    const std::string written = drain();
    EXPECT_NE(written.find("ixth"), std::string::npos);
    EXPECT_EQ(written.find("ourth"), std::string::npos);
    // A window closed before the flush is not drawn.
    testing::fill_current({"seventh"});
    repaint_all();
    execute_command(FILE_Q, 0, nullptr, nullptr);
    ASSERT_EQ(used_windows(), 0);
    ASSERT_TRUE(screen.flush());
    EXPECT_EQ(screen.cell(1, 2).byte, ' ');
    engine::engine().screen = nullptr;
    reset_engine();
}

} // namespace
} // namespace ko::term
