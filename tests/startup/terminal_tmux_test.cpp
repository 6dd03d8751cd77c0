// The editor in a terminal, end to end: the real program runs in a detached tmux session of
// a fixed size; the tests type with send-keys and read the screen with capture-pane.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "files/emergency_log.hpp"
#include "frontend/term/terminal_mode.hpp"
#include "startup_test_helpers.hpp"
#include "tmux_editor.hpp"
#include "x_session.hpp"

namespace ko::startup::testing {
namespace {

TEST(TerminalMode, RefusesDescriptorsThatAreNoTerminal) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    EXPECT_FALSE(term::terminal_available(fds[0], fds[1]));
    term::TerminalModeSetup setup;
    setup.input_fd = fds[0];
    setup.output_fd = fds[1];
    EXPECT_EQ(term::run_terminal_mode(setup), 1);
    ::close(fds[0]);
    ::close(fds[1]);
}

// A text of `count` lines "line 1" … "line count".
std::string numbered_lines(int count) {
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(TerminalTmux, FirstScreenNamesTheMenusAndTheFile) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "hello world\nsecond line\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    const std::vector<std::string> lines = editor.lines();
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_TRUE(contains(lines[0], "F3 file")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "F4 blk")) << lines[0];
    EXPECT_TRUE(contains(lines[0], "F2 prn")) << lines[0];
    // With printing named, "F12 previous window" no longer fits 80 columns; help and quitting
    // come first.
    EXPECT_FALSE(contains(lines[0], "F12")) << lines[0];
    EXPECT_EQ(lines[0].rfind("F1 help ^Q quit", 0), 0u) << lines[0];
    EXPECT_TRUE(contains(lines[23], "[1/1]")) << lines[23];
    EXPECT_TRUE(contains(lines[23], "a.txt")) << lines[23];
    EXPECT_EQ(lines[1], "hello world");
    EXPECT_EQ(lines[2], "second line");
    EXPECT_EQ(editor.cursor(), std::make_pair(0, 1));
    const std::string name_line = " [1/1] " + editor.home().file("a.txt");
    EXPECT_TRUE(editor.expect_screen(
        screen_rows(24,
                    {"F1 help ^Q quit ^S save F2 prn F3 file F4 blk F5 fmt F6 misc F7 lrn F8 win",
                     "hello world", "second line"},
                    name_line)));
    // The file menu takes the top line; the rest of the screen stays.
    editor.keys({"F3"});
    EXPECT_TRUE(editor.expect_screen(
        screen_rows(24,
                    {"FILE: Quit Write-to Append-to Save save&Exit Pick New Reload Del Find Copies",
                     "hello world", "second line"},
                    name_line)));
    editor.keys({"q"});
    EXPECT_TRUE(editor.wait_for_exit());
}

// A UTF-8 file shows each accent as one character, the cursor steps over it at once, and a
// character typed beside it is saved as UTF-8 with the file's MS-DOS line ends.
TEST(TerminalTmux, Utf8AccentsAreSingleCharacters) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "\xc3\xa9t\xc3\xa9 ok\r\nnext\r\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    EXPECT_EQ(editor.lines()[1], "\xc3\xa9t\xc3\xa9 ok");
    EXPECT_EQ(editor.cursor(), std::make_pair(0, 1));
    editor.keys({"Right"});
    ASSERT_TRUE(editor.wait_for_text("Col: 2"));
    EXPECT_TRUE(editor.wait_for_text("DOS UTF-8")); // the status line says what was detected
    EXPECT_EQ(editor.cursor(), std::make_pair(1, 1));
    editor.keys({"Right", "Right"});
    ASSERT_TRUE(editor.wait_for_text("Col: 4"));
    EXPECT_EQ(editor.cursor(), std::make_pair(3, 1));
    editor.keys({"Left"});
    ASSERT_TRUE(editor.wait_for_text("Col: 3"));
    editor.type("X");
    ASSERT_TRUE(editor.wait_for_text("\xc3\xa9tX\xc3\xa9 ok"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "a.txt *"); }));
    EXPECT_EQ(read_file(file), "\xc3\xa9tX\xc3\xa9 ok\r\nnext\r\n");
    EXPECT_TRUE(editor.quit_from_menu());
}

// In a UTF-8 locale a UTF-8 file of every script is shown character by character: wide
// characters take two cells, a combining mark none, and the cursor steps over each
// character once; characters typed from the keyboard are saved as their UTF-8 bytes.
TEST(TerminalTmux, Utf8TextOfEveryScript) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string greek = "\xce\xb1\xce\xb2\xce\xb3"; // αβγ
    const std::string cjk = "\xe6\x97\xa5\xe6\x9c\xac";   // 日本
    const std::string emoji = "\xf0\x9f\x98\x80";         // 😀
    const std::string accent = "e\xcc\x81";               // e + combining acute
    const std::string file = editor.home().write("u.txt", greek + " " + cjk + " " + emoji + accent +
                                                              "|\n\xd0\x96\xed\x95\x9c\n");
    TmuxEditor::Start how;
    how.environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
    ASSERT_TRUE(editor.start(80, 24, {"u.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    EXPECT_EQ(editor.lines()[1], greek + " " + cjk + " " + emoji + accent + "|");
    // Right over α β γ, the blank, 日 and 本 (two cells each), the blank, 😀 and é.
    const std::vector<std::pair<int, int>> stops = {{1, 1}, {2, 1}, {3, 1},  {4, 1}, {6, 1},
                                                    {8, 1}, {9, 1}, {11, 1}, {12, 1}};
    for (const auto& stop : stops) {
        editor.keys({"Right"});
        ASSERT_TRUE(editor.wait_for_text("Col: " + std::to_string(stop.first + 1)));
        EXPECT_EQ(editor.cursor(), stop);
    }
    EXPECT_TRUE(contains(editor.screen(), " UTF-8")); // the status line names the form
    // Typed in front of "|": α 日 😀 é; Down keeps the display column on the next line.
    editor.type("\xce\xb1\xe6\x97\xa5\xf0\x9f\x98\x80\xc3\xa9");
    ASSERT_TRUE(editor.wait_for_text("\xc3\xa9|"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "u.txt *"); }));
    EXPECT_EQ(read_file(file), greek + " " + cjk + " " + emoji + accent +
                                   "\xce\xb1\xe6\x97\xa5\xf0\x9f\x98\x80\xc3\xa9|\n"
                                   "\xd0\x96\xed\x95\x9c\n");
    EXPECT_TRUE(editor.quit_from_menu());
}

// A line of wide characters longer than the window: End scrolls to its end by display
// columns, a character typed there shows at once, and the editor stays responsive (the
// caret's cell, not its byte column, decides whether the view must move).
TEST(TerminalTmux, Utf8LineOfWideCharactersLongerThanTheWindow) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    std::string wide;
    for (int i = 0; i < 60; ++i)
        wide += "\xe6\x97\xa5"; // 日, 120 cells in all
    editor.home().write("w.txt", "top\n" + wide + "\n");
    TmuxEditor::Start how;
    how.environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
    ASSERT_TRUE(editor.start(80, 24, {"w.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"Down", "End"});
    ASSERT_TRUE(editor.wait_for_text("Col: 121"));
    editor.type("\xce\xb1");
    ASSERT_TRUE(editor.wait_for_text("Col: 122"));
    EXPECT_TRUE(contains(editor.lines()[2], "\xe6\x97\xa5\xce\xb1")) << editor.lines()[2];
    editor.keys({"Home"});
    ASSERT_TRUE(editor.wait_for_text("Col: 1 "));
    EXPECT_TRUE(editor.quit_discarding());
}

// Terminals disagree about the cells of emoji sequences (one draws a skin-tone modifier in
// cells of its own, another a presentation selector's emoji in one cell): the text after
// such a cluster still stands in the cells the editor gives it, up to the window's right edge,
// after drawing and after a change behind the cluster; the caret stands where it should.
TEST(TerminalTmux, TextAfterEmojiSequencesStaysInItsCells) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::vector<std::string> clusters = {
        "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd",             // thumbs up, medium skin tone
        "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", // woman ZWJ laptop
        "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7",             // the French flag
        "\xe2\x9d\xa4\xef\xb8\x8f",                     // heart with the emoji selector
    };
    const std::string filler(25, 'x');
    std::string text;
    for (const std::string& cluster : clusters)
        text += cluster + filler + "END\n"; // 2 + 25 + 3 cells: the window's width
    text += "last line\n";
    editor.home().write("e.txt", text);
    TmuxEditor::Start how;
    how.environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
    ASSERT_TRUE(editor.start(30, 8, {"e.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("last line"));
    // The row's last cells, as the terminal shows them.
    const auto row_ends_with = [&](int row, const std::string& end) {
        const std::string line = editor.lines().at(static_cast<std::size_t>(row));
        return line.size() >= end.size() &&
               line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    for (std::size_t k = 0; k < clusters.size(); ++k)
        EXPECT_TRUE(row_ends_with(static_cast<int>(k) + 1, filler + "END")) << editor.screen();
    EXPECT_EQ(editor.lines().at(5), "last line");
    // The caret on the cell after the cluster, the character there deleted: the rest of the
    // line moves one cell left and no more.
    editor.keys({"Right"});
    ASSERT_TRUE(editor.wait_for_text("Col: 3"));
    EXPECT_EQ(editor.cursor(), std::make_pair(2, 1));
    editor.keys({"Delete"});
    ASSERT_TRUE(editor.wait_for_text("e.txt *"));
    EXPECT_TRUE(editor.wait_for(
        [&](const std::string&) { return row_ends_with(1, std::string(24, 'x') + "END"); }));
    editor.keys({"End"});
    ASSERT_TRUE(editor.wait_for_text("Col: 30"));
    EXPECT_EQ(editor.cursor(), std::make_pair(29, 1));
    EXPECT_TRUE(editor.quit_discarding());
}

// A cluster the terminal draws wider than the editor counts, at the right edge, is cut there:
// nothing of it spills into the row below (where no later change would clear it).
TEST(TerminalTmux, EmojiSequenceAtTheRightEdgeStaysInItsRow) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string modifier = "\xf0\x9f\x8f\xbd"; // medium skin tone
    editor.home().write("m.txt", "1\n2\n3\n4\n5\n" + std::string(28, 'x') + "\xf0\x9f\x91\x8d" +
                                     modifier + "\nbelow\n");
    TmuxEditor::Start how;
    how.environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
    ASSERT_TRUE(editor.start(30, 8, {"m.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("m.txt"));
    editor.keys({"Down", "Down", "Down", "Down", "Down"});
    ASSERT_TRUE(editor.wait_for_text("Line: 6"));
    editor.keys({"Delete"}); // the cluster moves one cell left, from the edge's two cells
    ASSERT_TRUE(editor.wait_for_text("m.txt *"));
    EXPECT_TRUE(contains(editor.lines().at(6), std::string(27, 'x') + "\xf0\x9f\x91\x8d"));
    EXPECT_FALSE(contains(editor.lines().at(7), modifier)) << editor.screen();
    EXPECT_TRUE(editor.quit_discarding());
}

// A Devanagari vowel sign that takes a cell of its own on the terminal (ि, ा) takes one in
// the editor too: the word is shown whole, and the caret steps over each letter with its sign.
// Spacing vowels take a cell of their own beside their letter, as terminals draw them: the
// cursor steps over each cluster and its cells, and nothing of it is lost on the screen.
TEST(TerminalTmux, SpacingVowelsKeepTheirCells) {
    SKIP_WITHOUT_TMUX();
    const struct {
        std::string word;
        std::vector<int> columns; // the cursor's column after each Right
    } cases[] = {
        // दुनिया: दु (one cell), नि and या (two each).
        {"\xe0\xa4\xa6\xe0\xa5\x81\xe0\xa4\xa8\xe0\xa4\xbf\xe0\xa4\xaf\xe0\xa4\xbe", {1, 3, 5}},
        // น้ำ (no, mai tho, sara am): two cells; then ก.
        {"\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xb3\xe0\xb8\x81", {2, 3}},
    };
    for (const auto& c : cases) {
        TmuxEditor editor;
        editor.home().write("d.txt", c.word + "|\n");
        TmuxEditor::Start how;
        how.environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
        ASSERT_TRUE(editor.start(40, 8, {"d.txt"}, how));
        ASSERT_TRUE(editor.wait_for_text("d.txt"));
        EXPECT_EQ(editor.lines().at(1), c.word + "|");
        for (const int column : c.columns) {
            editor.keys({"Right"});
            ASSERT_TRUE(editor.wait_for_text("Col: " + std::to_string(column + 1) + " "));
            EXPECT_EQ(editor.cursor(), std::make_pair(column, 1));
        }
        editor.type("!");
        ASSERT_TRUE(editor.wait_for_text(c.word + "!|"));
        EXPECT_TRUE(editor.quit_discarding());
    }
}

// Outside a UTF-8 locale a UTF-8 file stays a UTF-8 text: the terminal gets "?" for what it
// cannot show, the status line names the form, and a typed character is written as UTF-8.
TEST(TerminalTmux, Utf8FileOutsideAUtf8LocaleStaysUtf8) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file =
        editor.home().write("u.txt", "\xCE\xB1\xCE\xB2 caf\xC3\xA9\n"); // "αβ café"
    TmuxEditor::Start how;
    how.environment = "LANG=C LC_ALL=C";
    ASSERT_TRUE(editor.start(80, 8, {"u.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("?? caf?"));
    editor.keys({"End"});
    ASSERT_TRUE(editor.wait_for_text("Col: 8"));
    EXPECT_TRUE(contains(editor.lines().at(0), " UTF-8")) << editor.screen();
    editor.type("\xC3\xA9"); // é, as a UTF-8 terminal sends it
    ASSERT_TRUE(editor.wait_for_text("?? caf??"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return read_file(file) == "\xCE\xB1\xCE\xB2 caf\xC3\xA9\xC3\xA9\n";
    }));
    EXPECT_TRUE(editor.quit_discarding(false));
}

// Undo and redo have keys a terminal can send: Alt+U and Alt+R.
TEST(TerminalTmux, UndoAndRedoWithTheShippedKeys) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.type("new ");
    ASSERT_TRUE(editor.wait_for_text("new text"));
    editor.keys({"M-u"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "new text"); }));
    editor.keys({"M-r"});
    EXPECT_TRUE(editor.wait_for_text("new text"));
}

TEST(TerminalTmux, TypeMarkWithShiftSaveAndQuit) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "hello world\nsecond line\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.type("Hi ");
    ASSERT_TRUE(editor.wait_for_text("Hi hello world"));
    EXPECT_TRUE(editor.wait_for_text("a.txt *")); // changed since saved
    // Shift+Right three times marks "hel"; the block shows in reverse.
    editor.keys({"S-Right", "S-Right", "S-Right"});
    ASSERT_TRUE(editor.wait_for_text("Col: 7"));
    std::string styled;
    editor.tmux({"capture-pane", "-p", "-e", "-t", "ko", "-S", "1", "-E", "1"}, &styled);
    EXPECT_TRUE(contains(styled, "\x1b[7mhel")) << styled;
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "a.txt *"); }));
    EXPECT_EQ(read_file(file), "Hi hello world\nsecond line\n");
    EXPECT_TRUE(editor.quit_from_menu());
}

// The hex editor in the terminal: a byte typed as hex digits shows red until it is saved,
// a click into the ASCII field moves the cursor there, a character typed in it, saved again,
// and F3 Q ends the program with the bytes on disk.
TEST(TerminalTmux, HexEditorTypesClicksSavesAndQuits) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.bin", "Hello\x01");
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("Displacement"));
    EXPECT_TRUE(editor.wait_for_text("48 65 6C 6C 6F 01"));
    EXPECT_TRUE(editor.wait_for_text("Hello."));
    editor.type("41");
    ASSERT_TRUE(editor.wait_for_text("Aello."));
    std::string styled;
    editor.tmux({"capture-pane", "-p", "-e", "-t", "ko", "-S", "3", "-E", "3"}, &styled);
    EXPECT_TRUE(contains(styled, "\x1b[31m41") || contains(styled, "31m41")) << styled;
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for_text("Sector saved"));
    EXPECT_EQ(read_file(file), "Aello\x01");
    // The ASCII field holds byte 3 in layout column 67: screen column 68, row 4 (1-based).
    editor.bytes("\x1b[<0;68;4M\x1b[<0;68;4m");
    ASSERT_TRUE(editor.wait_for_text("Byte: 3(03)"));
    editor.type("Z");
    ASSERT_TRUE(editor.wait_for_text("AelZo."));
    ASSERT_TRUE(editor.open_menu("F3", "FILE: Quit"));
    editor.keys({"q"});
    // Leaving a changed part asks first.
    ASSERT_TRUE(editor.wait_for_text("Save it?"));
    editor.type("y");
    EXPECT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(read_file(file), "AelZo\x01");
}

// The hex editor's Ctrl+S over a file another program replaced or cut short since it was
// opened asks the text editor's question; no writes nothing, yes writes the typed bytes
// (held insertions into a file cut short cannot be: that save fails and keeps them).
TEST(TerminalTmux, HexSaveOverAFileChangedOnDiskAsksFirst) {
    SKIP_WITHOUT_TMUX();
    const struct {
        const char* what;
        bool insert; // typed with Insert on: the insertion is held until the file is saved
        std::function<void(const std::string&)> change;
        std::string after_yes;
        const char* yes_message;
    } cases[] = {
        {"replaced", false,
         [](const std::string& path) {
             ko::testing::write_file(path + ".new", "other!");
             ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
         },
         "Aello\x01", "Sector saved"},
        {"cut short", true,
         [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 2), 0); }, "He",
         "Error writing file"},
    };
    for (const auto& c : cases) {
        TmuxEditor editor;
        const std::string file = editor.home().write("a.bin", "Hello\x01");
        ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
        ASSERT_TRUE(editor.wait_for_text("48 65 6C 6C 6F 01"));
        if (c.insert) editor.keys({"IC"});
        editor.type("41");
        ASSERT_TRUE(editor.wait_for_text(c.insert ? "AHello." : "Aello.")) << c.what;
        c.change(file);
        const std::string changed = read_file(file);
        editor.keys({"C-s"});
        ASSERT_TRUE(editor.wait_for_text("Overwrite ?")) << c.what;
        EXPECT_TRUE(editor.screen().find("Date/time of file has changed!") != std::string::npos);
        editor.type("n");
        ASSERT_TRUE(editor.wait_for_text("Block: 0 Part: 1")) << c.what;
        EXPECT_EQ(read_file(file), changed) << c.what;
        editor.keys({"C-s"});
        ASSERT_TRUE(editor.wait_for_text("Overwrite ?")) << c.what;
        editor.type("y");
        ASSERT_TRUE(editor.wait_for_text(c.yes_message)) << c.what;
        EXPECT_EQ(read_file(file), c.after_yes) << c.what;
        ASSERT_TRUE(editor.open_menu("F3", "FILE: Quit")) << c.what;
        editor.keys({"q"});
        // Held insertions that could not be saved are asked about once more.
        if (c.insert) {
            ASSERT_TRUE(editor.wait_for_text("Save the file?")) << c.what;
            editor.type("n");
        }
        EXPECT_TRUE(editor.wait_for_exit()) << c.what;
    }
}

// With option m the hex editor holds the file as a text read into memory: F5 offers the text
// editor, which shows the file's lines, and F5 H goes back to the bytes.
TEST(TerminalTmux, HexEditorWithTheFileInMemoryOffersTheTextEditor) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.bin", "Hello\nworld\n");
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "-m", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("Displacement"));
    EXPECT_TRUE(editor.wait_for_text("48 65 6C 6C 6F"));
    editor.keys({"F5"});
    ASSERT_TRUE(editor.wait_for_text("Text-edit"));
    editor.type("t");
    ASSERT_TRUE(editor.wait_for([](const std::string& s) {
        return !contains(s, "Displacement") && contains(s, "Hello") && contains(s, "world");
    }));
    editor.keys({"F5"});
    editor.type("h");
    EXPECT_TRUE(editor.wait_for_text("Displacement"));
}

// A terminal narrower than the hex layout's 80 columns shows the slice that holds the caret:
// the character field comes into sight when the cursor goes there.
TEST(TerminalTmux, NarrowHexViewScrollsSideways) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.bin", "Hello world, hex!");
    ASSERT_TRUE(editor.start(40, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("48 65 6C"));
    EXPECT_FALSE(contains(editor.screen(), "Hello world"));
    editor.keys({"Tab", "End"});
    ASSERT_TRUE(editor.wait_for_text("Hello world, he"));
    EXPECT_FALSE(contains(editor.screen(), "48 65 6C"));
    EXPECT_TRUE(editor.quit_from_menu());
}

// The data inspector: in 80 columns it stands in the rows below the bytes (without the view's
// rules), follows the chosen field there, and writes a typed value at the cursor; in 120
// columns it stands beside them.
TEST(TerminalTmux, HexDataInspectorBelowAndBeside) {
    SKIP_WITHOUT_TMUX();
    {
        TmuxEditor editor;
        const std::string file = editor.home().write("a.bin", std::string("\0\0\x80\xbfrest", 8));
        ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
        ASSERT_TRUE(editor.wait_for_text("00 00 80 BF"));
        editor.keys({"C-d"});
        ASSERT_TRUE(editor.wait_for_text("Inspector: little-endian"));
        const std::string below = editor.screen();
        const std::size_t title = below.find("Inspector: little-endian");
        // The title starts a row of its own below the 18 lines of the view, and no rule runs
        // through the panel.
        EXPECT_EQ(below.rfind('\n', title) + 1, title);
        EXPECT_EQ(below.find('|', title), std::string::npos) << below;
        EXPECT_FALSE(contains(below, "float32"));
        editor.keys({"Enter"});
        for (int i = 0; i < 10; ++i)
            editor.keys({"Down"});
        ASSERT_TRUE(editor.wait_for_text("float32  -1"));
        editor.keys({"Space"});
        ASSERT_TRUE(editor.wait_for_text("Inspector: big-endian"));
        editor.keys({"Enter"});
        ASSERT_TRUE(editor.wait_for_text("Give the float32 value"));
        editor.type("1.5");
        editor.keys({"Enter"});
        ASSERT_TRUE(editor.wait_for_text("3F C0 00 00"));
        editor.keys({"C-s"});
        ASSERT_TRUE(editor.wait_for_text("Sector saved"));
        EXPECT_EQ(read_file(file), std::string("\x3f\xc0\0\0rest", 8));
        EXPECT_TRUE(editor.quit_from_menu());
    }
    TmuxEditor editor;
    editor.home().write("a.bin", "ABCDEFGH");
    ASSERT_TRUE(editor.start(120, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("41 42 43"));
    editor.keys({"C-d"});
    ASSERT_TRUE(editor.wait_for_text("Inspector: little-endian"));
    const std::string beside = editor.screen();
    EXPECT_TRUE(contains(beside, "ASCII value     Inspector: little-endian")) << beside;
    EXPECT_TRUE(contains(beside, "ABCDEFGH          uint8    65")) << beside;
    EXPECT_TRUE(editor.quit_from_menu());
}

// The compare in the terminal: Alt+C asks for the second file, whose view stands beside the
// bytes in 170 columns; the differing byte and the longer file's rest are drawn light cyan,
// the status line counts them, Alt+J goes to the first and Alt+C again closes the compare.
TEST(TerminalTmux, HexCompareBesideWithTheDifferencesInColour) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.bin", "ABCDEFGH");
    editor.home().write("b.bin", "ABXDEFGHIJ");
    ASSERT_TRUE(editor.start(170, 40, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("41 42 43"));
    editor.keys({"M-c"});
    ASSERT_TRUE(editor.wait_for_text("File to compare with"));
    editor.type("b.bin");
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("differing: 3 | b.bin 0(0)"));
    EXPECT_TRUE(contains(editor.screen(), "ABCDEFGH         0000(0000)      41 42 58 44"))
        << editor.screen();
    std::string styled;
    editor.tmux({"capture-pane", "-p", "-e", "-t", "ko", "-S", "3", "-E", "3"}, &styled);
    EXPECT_TRUE(contains(styled, "41 42 \x1b[96m43\x1b[39m 44")) << styled;
    EXPECT_TRUE(contains(styled, "48 \x1b[96m49\x1b[39m \x1b[96m4A")) << styled;
    editor.keys({"M-j"});
    ASSERT_TRUE(editor.wait_for_text("Byte: 2(02)"));
    editor.keys({"M-c"});
    ASSERT_TRUE(editor.wait_for(
        [](const std::string& screen) { return !contains(screen, "Compared with"); }));
    EXPECT_FALSE(contains(editor.screen(), "differing:"));
    EXPECT_TRUE(editor.quit_from_menu());
}

// A whole line marked with F4 L, copied with Ctrl+C, pasted with Ctrl+V two lines further,
// then another line marked and deleted with F4 Y: the file on disk holds exactly the result.
TEST(TerminalTmux, BlockCopiedPastedAndDeleted) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "one\ntwo\nthree\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"F4", "l", "C-c", "Down", "Down", "C-v"});
    ASSERT_TRUE(editor.wait_for_text("Line: 4"));
    editor.keys({"Up", "Up", "F4", "l", "F4", "y"});
    ASSERT_TRUE(editor.wait_for_text("Line: 2"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "a.txt *"); }));
    EXPECT_EQ(read_file(file), "one\none\nthree\n");
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, TwoKeyMenuShownAndCancelled) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    ASSERT_TRUE(editor.open_menu("F4", "BLOCK: Beg End All"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "BLOCK:"); }));
    // The editor goes on as before: the next key types.
    editor.type("x");
    EXPECT_TRUE(editor.wait_for_text("xtext"));
    ASSERT_TRUE(editor.open_menu("F3", "FILE: Quit"));
    editor.keys({"q"});
    ASSERT_TRUE(editor.wait_for_text("Do you want to save the changes? (Y/N/Esc)"));
    editor.keys({"n"});
    EXPECT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(read_file(editor.home().file("a.txt")), "text\n");
}

// A name typed over the selected default replaces it; a name with letters beyond ASCII is
// the file name the terminal typed (UTF-8), and it is shown as typed.
TEST(TerminalTmux, TypedNameReplacesTheDefaultAndKeepsItsUtf8) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "one\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"F3", "w"});
    ASSERT_TRUE(editor.wait_for_text("Save file as: "));
    editor.type("caf\xC3\xA9.txt");
    ASSERT_TRUE(editor.wait_for_text("Save file as: caf\xC3\xA9.txt"));
    editor.keys({"Enter"});
    const std::string saved = editor.home().file("caf\xC3\xA9.txt");
    ASSERT_TRUE(
        editor.wait_for([&](const std::string&) { return std::filesystem::exists(saved); }));
    EXPECT_EQ(read_file(saved), "one\n");
    EXPECT_FALSE(std::filesystem::exists(editor.home().file("caf\xE9.txt")));
}

// A start-up message (here: the file does not exist yet) is not covered by the function-key
// hints at once; the next key brings them back (a key that shows nothing of its own: Esc).
TEST(TerminalTmux, StartUpMessageStaysUntilTheNextKey) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    ASSERT_TRUE(editor.start(80, 24, {"new.txt"}));
    // A window made for a file that is not there yet says so plainly, not as an error.
    ASSERT_TRUE(editor.wait_for_text("New file"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(contains(editor.lines()[0], "F3 file")) << editor.lines()[0];
    EXPECT_FALSE(contains(editor.screen(), "No such file or directory"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    EXPECT_FALSE(contains(editor.screen(), "New file"));
}

TEST(TerminalTmux, FilePromptEditedAndAnswered) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "one\n");
    editor.home().write("complete_me.txt", "");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"F3", "w"});
    ASSERT_TRUE(editor.wait_for_text("Save file as: "));
    // Line editing: the default name is replaced, a wrong letter is deleted with Home and
    // Delete, and the rest is typed at the end.
    editor.keys({"C-u"}); // empties the field
    editor.type("xcopy");
    editor.keys({"Home", "Delete", "End"});
    editor.type(".txt");
    ASSERT_TRUE(editor.wait_for_text("Save file as: copy.txt"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return std::filesystem::exists(editor.home().file("copy.txt"));
    }));
    EXPECT_EQ(read_file(editor.home().file("copy.txt")), "one\n");
    // Tab completes a file name.
    editor.keys({"F3", "w"});
    ASSERT_TRUE(editor.wait_for_text("Save file as: "));
    for (int i = 0; i < 60; ++i)
        editor.keys({"BSpace"});
    editor.type("compl");
    editor.keys({"Tab"});
    ASSERT_TRUE(editor.wait_for_text("Save file as: complete_me.txt"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "Save file as"); }));
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, FollowsTheTerminalSize) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", numbered_lines(40));
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    EXPECT_EQ(editor.lines()[22], "line 22");
    editor.tmux({"resize-window", "-t", "ko", "-x", "50", "-y", "12"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) {
        std::stringstream in(s);
        std::vector<std::string> rows;
        std::string row;
        while (std::getline(in, row))
            rows.push_back(row);
        return rows.size() == 12 && contains(rows[11], "[1/1]") && rows[10] == "line 10";
    }));
    // Moving down past the smaller area scrolls it line by line.
    for (int i = 0; i < 12; ++i)
        editor.keys({"Down"});
    ASSERT_TRUE(editor.wait_for_text("Line: 13"));
    const std::vector<std::string> lines = editor.lines();
    EXPECT_EQ(lines[1], "line 4");
    EXPECT_EQ(lines[10], "line 13");
    EXPECT_EQ(editor.cursor(), std::make_pair(0, 10));
    EXPECT_TRUE(contains(lines[11], "a.txt"));
    // Grown again, the area shows more lines below the same top.
    editor.tmux({"resize-window", "-t", "ko", "-x", "80", "-y", "24"});
    ASSERT_TRUE(editor.wait_for(
        [](const std::string& s) { return contains(s, "\nline 25\n") && contains(s, "[1/1]"); }));
    EXPECT_EQ(editor.lines()[1], "line 4");
    EXPECT_EQ(editor.cursor(), std::make_pair(0, 10));
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, PromptStaysThroughAResize) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"F5", "t"});
    ASSERT_TRUE(editor.wait_for_text("Enter new tab value"));
    const std::string prompt = editor.lines()[0];
    editor.tmux({"resize-window", "-t", "ko", "-x", "70", "-y", "20"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        const std::vector<std::string> lines = editor.lines();
        return lines.size() == 20 && lines[0] == prompt.substr(0, 70) &&
               contains(lines[19], "[1/1]");
    }));
    EXPECT_EQ(editor.cursor().second, 0); // the caret stays in the prompt
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) { return editor.lines()[0] != prompt; }));
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, TwoWindowsSwitchedByKeys) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "first file\n");
    editor.home().write("b.txt", "second file\n");
    ASSERT_TRUE(editor.start(80, 24, {"-t", "a.txt", "b.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    // The last file opened is the current window.
    ASSERT_TRUE(editor.wait_for_text("/b.txt"));
    EXPECT_TRUE(editor.wait_for_text("second file"));
    EXPECT_TRUE(editor.wait_for_text("/2]"));
    editor.keys({"F12"}); // the previous window
    ASSERT_TRUE(editor.wait_for_text("first file"));
    EXPECT_TRUE(contains(editor.lines()[23], "a.txt"));
    editor.keys({"F12"});
    ASSERT_TRUE(editor.wait_for_text("second file"));
    // Alt and a digit go to the window of that number.
    const std::string name_line = editor.lines()[23];
    const int other = contains(name_line, "[1/2]") ? 2 : 1;
    editor.keys({"M-" + std::to_string(other)});
    ASSERT_TRUE(editor.wait_for_text("first file"));
    EXPECT_TRUE(contains(editor.lines()[23], "[" + std::to_string(other) + "/2]"));
    editor.keys({"M-9"});
    EXPECT_TRUE(editor.wait_for_text("There is no window 9"));
    editor.keys({"F3", "q"});
    ASSERT_TRUE(editor.wait_for_text("second file"));
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, MouseWheelScrollsAndDragMarks) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", numbered_lines(60));
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.bytes("\x1b[<65;5;5M\x1b[<65;5;5M"); // the wheel down, twice
    ASSERT_TRUE(editor.wait_for([&](const std::string&) { return editor.lines()[1] == "line 7"; }));
    // The cursor came along into the view.
    EXPECT_TRUE(contains(editor.lines()[0], "Line: 7"));
    editor.bytes("\x1b[<64;5;5M"); // up
    ASSERT_TRUE(editor.wait_for([&](const std::string&) { return editor.lines()[1] == "line 4"; }));
    // Press on "line 5" column 1, drag to "line 6" column 3, release: a block from the one
    // to the other, which F4 Y (yank) would take; here its highlight is checked.
    editor.bytes("\x1b[<0;1;3M\x1b[<32;3;4M\x1b[<0;3;4m");
    ASSERT_TRUE(editor.wait_for_text("Line: 6"));
    std::string first;
    std::string second;
    editor.tmux({"capture-pane", "-p", "-e", "-t", "ko", "-S", "2", "-E", "2"}, &first);
    editor.tmux({"capture-pane", "-p", "-e", "-t", "ko", "-S", "3", "-E", "3"}, &second);
    EXPECT_TRUE(contains(first, "7mline 5")) << first;
    EXPECT_TRUE(contains(second, "7mli\x1b[")) << second; // "li" inside, "ne 6" after it
    EXPECT_TRUE(contains(second, "mne 6")) << second;
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, OlderMouseReportsAreNeverTyped) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "alpha beta\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.bytes("\x1b[M\x20\x27\x22\x1b[M\x23\x27\x22"); // press and release at 7, 2
    ASSERT_TRUE(editor.wait_for_text("Col: 7"));
    EXPECT_EQ(editor.lines()[1], "alpha beta");
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, TwoWindowsOfOneFile) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("s.txt", "shared text\n");
    ASSERT_TRUE(editor.start(80, 24, {"s.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"C-n"}); // a new window, which asks for its file: the one already open
    ASSERT_TRUE(editor.wait_for_text("New file:"));
    editor.answer_prompt("s.txt");
    ASSERT_TRUE(editor.wait_for_text("already loaded"));
    editor.keys({"y"});
    ASSERT_TRUE(editor.wait_for_text("[2/2] " + file));
    editor.type("XX");
    ASSERT_TRUE(editor.wait_for_text("XXshared text"));
    // The other window shows the same text, changed too.
    editor.keys({"M-1"});
    ASSERT_TRUE(editor.wait_for_text("[1/2] " + file + " *"));
    EXPECT_EQ(editor.lines()[1], "XXshared text");
    editor.keys({"C-s"});
    ASSERT_TRUE(
        editor.wait_for([&](const std::string&) { return read_file(file) == "XXshared text\n"; }));
    editor.keys({"F3", "q"});
    ASSERT_TRUE(editor.wait_for_text("[1/1] " + file));
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, MouseClickDragAndPaste) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "alpha beta gamma\nsecond\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    // A click on row 2 (the first text row), column 7: the cursor goes to "beta".
    editor.bytes("\x1b[<0;7;2M\x1b[<0;7;2m");
    ASSERT_TRUE(editor.wait_for_text("Col: 7"));
    EXPECT_EQ(editor.cursor(), std::make_pair(6, 1));
    // A paste is typed as it stands, line ends included.
    editor.bytes("\x1b[200~XY\r  Z\x1b[201~");
    ASSERT_TRUE(editor.wait_for_text("alpha XY"));
    EXPECT_TRUE(editor.wait_for_text("\n  Zbeta gamma"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return read_file(file) == "alpha XY\n  Zbeta gamma\nsecond\n";
    }));
    EXPECT_TRUE(editor.quit_from_menu());
}

// A paste keeps its TABs: a Makefile's recipe line comes out with its TAB, one inside a line
// stays one TAB.
TEST(TerminalTmux, PasteKeepsTabs) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("Makefile", "x\n");
    ASSERT_TRUE(editor.start(80, 24, {"Makefile"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.bytes("\x1b[200~all:\r\tgcc a.c\t# b\r\x1b[201~");
    ASSERT_TRUE(editor.wait_for_text("        gcc a.c # b"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return read_file(file) == "all:\n\tgcc a.c\t# b\nx\n"; }));
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, CopyToOwnAndTerminalClipboardThenPaste) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "hello world\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    editor.tmux({"set-option", "-g", "set-clipboard", "on"});
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"S-Right", "S-Right", "S-Right", "S-Right", "S-Right"});
    ASSERT_TRUE(editor.wait_for_text("Col: 6"));
    editor.keys({"C-c"});
    // The terminal got the copy too (tmux keeps it as its newest buffer).
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        std::string buffer;
        editor.tmux({"show-buffer"}, &buffer);
        return buffer == "hello";
    }));
    // Left unmarks the block first: a paste replaces a marked block.
    editor.keys({"Left", "End", "C-v"});
    ASSERT_TRUE(editor.wait_for_text("hello worldhello"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return read_file(file) == "hello worldhello\n"; }));
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmux, TimedBackupWhileWaitingForKeys) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"-st1", "-k", "a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.type("more ");
    ASSERT_TRUE(editor.wait_for_text("more text"));
    // No key comes: the backup is made while the program waits.
    EXPECT_TRUE(editor.wait_for([&](const std::string&) {
        return read_file(editor.home().file("a.bak")) == "more text\n";
    }));
    EXPECT_TRUE(editor.quit_from_menu(true));
}

TEST(TerminalTmux, HighBytesShownAndTypedAsWindows1252) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "caf\xE9 \x80\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("caf\xC3\xA9 \xE2\x82\xAC")); // "café €" in UTF-8
    editor.keys({"End"});
    editor.type(" na\xC3\xAFve"); // "ï" typed as UTF-8
    ASSERT_TRUE(editor.wait_for_text("na\xC3\xAFve"));
    // A byte that begins no UTF-8 sequence (a terminal without UTF-8) is taken as it is.
    editor.bytes(" \xE8!");
    ASSERT_TRUE(editor.wait_for_text("na\xC3\xAFve \xC3\xA8!"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return read_file(file) == "caf\xE9 \x80 na\xEFve \xE8!\n"; }));
    EXPECT_TRUE(editor.quit_from_menu());
}

// Every stop signal saves the changed text and ends with 128 + its number, as a shell reports
// a program a signal ended: a caller tells a stop from a quit.
TEST(TerminalTmux, StopSignalSavesAndRestoresTheTerminal) {
    SKIP_WITHOUT_TMUX();
    for (const int signo : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signo);
        TmuxEditor editor;
        const std::string file = editor.home().write("a.txt", "text\n");
        ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
        ASSERT_TRUE(editor.wait_for_text("F3 file"));
        editor.type("changed ");
        ASSERT_TRUE(editor.wait_for_text("changed text"));
        const int pid = editor.program_pid();
        ASSERT_GT(pid, 0);
        ASSERT_EQ(::kill(pid, signo), 0);
        // The report of the emergency save is readable on the normal screen afterwards, each
        // line from the left edge, and nothing of the editor's screen is drawn over it.
        ASSERT_TRUE(editor.wait_for_text("Text saved as"));
        EXPECT_TRUE(editor.wait_for_exit(10, 128 + signo));
        EXPECT_EQ(read_file(file), "text\n"); // the file itself is left alone
        bool report_line = false;
        for (const std::string& line : editor.lines()) {
            if (line.rfind("Stop signal received. Saving text(s)", 0) == 0) report_line = true;
            EXPECT_FALSE(contains(line, "Stop signal received !")) << line; // the message line
            EXPECT_FALSE(contains(line, "[1/1]")) << line;                  // the name line
        }
        EXPECT_TRUE(report_line) << editor.screen();
    }
}

// Memory that runs out: the editor's screen shows the message line alone (no report written
// over it, nothing left in a text row); after a key the report is on the shell's screen.
TEST(TerminalTmux, OutOfMemoryScreenIsReadableAndTheReportFollows) {
    SKIP_WITHOUT_TMUX();
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
#endif
    TmuxEditor editor;
    editor.home().write("a.txt", "alpha\n");
    {
        std::string line(30, 'x');
        line += '\n';
        std::string big;
        big.reserve(line.size() * 1000000);
        for (int i = 0; i < 1000000; ++i)
            big += line;
        editor.home().write("big.txt", big);
    }
    TmuxEditor::Start how;
    how.launcher = "prlimit --as=40000000";
    how.environment = "TMPDIR=" + editor.home().path();
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.type("x");
    editor.keys({"C-o"});
    ASSERT_TRUE(editor.wait_for_text("New file"));
    editor.type("big.txt");
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Out of memory !", 30));
    const std::vector<std::string> lines = editor.lines();
    EXPECT_TRUE(lines.at(0).starts_with("Out of memory ! ")) << editor.screen();
    for (std::size_t row = 1; row + 1 < lines.size(); ++row) {
        for (const char* stray : {"memory", "Saving", "saved", "ko:", "a.txt"})
            EXPECT_FALSE(contains(lines[row], stray)) << "row " << row << ": " << lines[row];
    }
    editor.type("z");
    ASSERT_TRUE(editor.wait_for_text("[exit 1]"));
    EXPECT_TRUE(editor.wait_for_text("[terminal restored]"));
    const std::string shell = editor.screen();
    for (const char* line :
         {"ko: MALLOC: out of memory\n", "Out of memory. Saving text(s) in temporary file ...\n"})
        EXPECT_TRUE(contains(shell, line)) << shell;
    EXPECT_TRUE(contains(shell, "a.txt: Text saved as \"")) << shell;
}

TEST(TerminalTmux, CrashSavesAndRestoresTheTerminal) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.type("changed ");
    ASSERT_TRUE(editor.wait_for_text("changed text"));
    const int pid = editor.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSEGV), 0);
    ASSERT_TRUE(editor.wait_for_text("[exit 1]"));
    EXPECT_TRUE(editor.wait_for_text("[terminal restored]"));
    EXPECT_TRUE(contains(editor.screen(), "saved as"));
    // The alternate screen was left: the shell's lines are there, the editor's are not.
    EXPECT_FALSE(contains(editor.screen(), "F3 file"));
}

TEST(TerminalTmux, SaveBeyondTheFileSizeLimitFailsLikeAnyWrite) {
    SKIP_WITHOUT_TMUX();
    if (run_command({"prlimit", "--version"}) != 0) GTEST_SKIP() << "prlimit is not installed";
    TmuxEditor editor;
    // The file is larger than the limit: reading it is allowed, writing it again is not.
    const std::string original = std::string(200, 'a') + "\n" + std::string(8000, 'b') + "\n";
    const std::string file = editor.home().write("a.txt", original);
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}, "prlimit --fsize=4096"));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.type("changed ");
    ASSERT_TRUE(editor.wait_for_text("changed aaa"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for_text("Error writing file"));
    EXPECT_TRUE(contains(editor.screen(), "File too large")) << editor.screen();
    EXPECT_EQ(read_file(file), original);
    // Nothing half-written is left beside the file.
    for (const auto& entry : std::filesystem::directory_iterator(editor.home().path()))
        EXPECT_EQ(entry.path().filename().string().find(".a.txt."), std::string::npos)
            << entry.path();
    // The text is still changed: closing asks about it.
    EXPECT_TRUE(editor.quit_from_menu(true));
}

TEST(TerminalTmux, StoppedAndContinuedGivesTheTerminalBackAndTakesItAgain) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    const int pid = editor.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTSTP), 0);
    // Stopped, the program has left its screen: the pane shows what was there before.
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "F3 file"); }));
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return contains(s, "[1/1]"); }));
    editor.type("x"); // raw mode again: the key arrives at once and types
    ASSERT_TRUE(editor.wait_for_text("xtext"));
    EXPECT_TRUE(editor.quit_from_menu(true));
}

TEST(TerminalTmux, FindThenReplaceWithQuestionsThroughTheForm) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("f.txt", "one cat\ntwo cat cat\n");
    ASSERT_TRUE(editor.start(80, 24, {"f.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:"));
    ASSERT_TRUE(editor.wait_for_text("Scope: Current file"));
    editor.answer_prompt("cat");
    ASSERT_TRUE(editor.wait_for_text("\"cat\" on line 1 col 5"));
    // The replace form keeps the search text; Tab leads to the replacement, then to the
    // replace option, which Space turns from "One" to "Ask all".
    editor.keys({"C-r"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:  cat"));
    editor.keys({"Tab", "Tab"});
    editor.type("dog");
    ASSERT_TRUE(editor.wait_for_text("> Replace by: dog"));
    for (int i = 0; i < 6; ++i)
        editor.keys({"Tab"});
    ASSERT_TRUE(editor.wait_for_text("> Replace: One"));
    editor.keys({"Space"});
    ASSERT_TRUE(editor.wait_for_text("> Replace: Ask all"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("on line 1 col 5 by \"dog\" (Y/N/A/Esc)"));
    editor.keys({"y"});
    ASSERT_TRUE(editor.wait_for_text("on line 2 col 5 by \"dog\" (Y/N/A/Esc)"));
    editor.keys({"n"});
    ASSERT_TRUE(editor.wait_for_text("on line 2 col 9 by \"dog\" (Y/N/A/Esc)"));
    editor.keys({"y"});
    ASSERT_TRUE(editor.wait_for_text("\"cat\" 2 time(s) replaced by \"dog\""));
    EXPECT_EQ(editor.lines()[1], "one dog");
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return read_file(file) == "one dog\ntwo cat dog\n"; }));
    EXPECT_TRUE(editor.quit_from_menu());
}

// The form offers the last search text and replacement as a dialog does, selected: the first
// character typed replaces them, a movement first keeps them to be edited.
TEST(TerminalTmux, FindFormTypedTextReplacesTheLastOne) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("f.txt", "one cat\ntwo dog\nsix dog\n");
    ASSERT_TRUE(editor.start(80, 24, {"f.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:"));
    editor.answer_prompt("cat");
    ASSERT_TRUE(editor.wait_for_text("\"cat\" on line 1 col 5"));
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:  cat"));
    editor.answer_prompt("dog");
    ASSERT_TRUE(editor.wait_for_text("\"dog\" on line 2 col 5"));
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:  dog"));
    editor.keys({"End"});
    editor.type("s");
    ASSERT_TRUE(editor.wait_for_text("> Find what:  dogs"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("F1 help"));
    // The replacement the same way: "cow" once, then "pig" typed over it.
    for (const std::string replacement : {"cow", "pig"}) {
        editor.keys({"C-r"});
        ASSERT_TRUE(editor.wait_for_text("> Find what:  dog"));
        editor.keys({"Tab", "Tab"});
        editor.type(replacement);
        ASSERT_TRUE(editor.wait_for_text("> Replace by: " + replacement));
        editor.keys({"Enter"});
        ASSERT_TRUE(editor.wait_for_text("by \"" + replacement + "\" (Y/N/A/Esc)"));
        editor.keys({"y"});
    }
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return read_file(file) == "one cat\ntwo cow\nsix pig\n"; }));
    EXPECT_TRUE(editor.quit_from_menu());
}

// In a UTF-8 locale the find form's field holds characters: "日本" and "αβγ" are typed into
// it (a wide character takes two cells, the caret stands behind the last one, Backspace takes
// a whole character) and found in a UTF-8 file, the cursor on the first of them.
TEST(TerminalTmux, FindFormTakesCharactersOfEveryScript) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string cjk = "\xe6\x97\xa5\xe6\x9c\xac";   // 日本
    const std::string greek = "\xce\xb1\xce\xb2\xce\xb3"; // αβγ
    editor.home().write("s.txt", "top line\nab " + cjk + " cd\nxyz " + greek + " end\n");
    TmuxEditor::Start how;
    how.environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
    ASSERT_TRUE(editor.start(80, 24, {"s.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    const std::string field = "> Find what:  ";
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:")); // the blanks behind are not captured
    editor.type(cjk);
    ASSERT_TRUE(editor.wait_for_text(field + cjk));
    // The caret stands behind the two wide characters: four cells after the label.
    const std::pair<int, int> caret = editor.cursor();
    const std::string row = editor.lines()[static_cast<std::size_t>(caret.second)];
    ASSERT_NE(row.find(field), std::string::npos) << row;
    EXPECT_EQ(caret.first, static_cast<int>(row.find(field) + field.size()) + 4);
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("\"" + cjk + "\" on line 2"));
    EXPECT_EQ(editor.cursor(), std::make_pair(3, 2));
    // A fresh search: the field cleared, "αβγδ" typed and its last character taken back.
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text(field + cjk));
    editor.keys({"C-u"});
    editor.type(greek + "\xce\xb4");
    ASSERT_TRUE(editor.wait_for_text(field + greek + "\xce\xb4"));
    editor.keys({"BSpace"});
    ASSERT_TRUE(editor.wait_for([&](const std::string& s) {
        return contains(s, field + greek) && !contains(s, "\xce\xb4");
    }));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("\"" + greek + "\" on line 3"));
    EXPECT_EQ(editor.cursor(), std::make_pair(4, 3));
    EXPECT_TRUE(editor.quit_discarding(false));
}

// Hex search in the terminal: Ctrl+F finds a hex pattern, Ctrl+L the next one, Ctrl+R offers
// the pattern again and asks at each occurrence; "y" replaces, Escape ends the run, and the
// replacement is on disk at once.
TEST(TerminalTmux, HexSearchFindsNextAndReplacesWithTheQuestion) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("h.bin", ".AB.AB.AB.");
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "h.bin"}));
    ASSERT_TRUE(editor.wait_for_text("Displacement"));
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("Find HEX pattern"));
    editor.answer_prompt("4142");
    ASSERT_TRUE(editor.wait_for_text("Byte: 1(01)"));
    editor.keys({"C-l"});
    ASSERT_TRUE(editor.wait_for_text("Byte: 4(04)"));
    editor.keys({"C-r"});
    ASSERT_TRUE(editor.wait_for_text("Find HEX pattern"));
    ASSERT_TRUE(editor.wait_for_text("4142"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Repl HEX pattern"));
    editor.answer_prompt("7879");
    ASSERT_TRUE(editor.wait_for_text("Options (*?bB)"));
    editor.answer_prompt("?");
    ASSERT_TRUE(editor.wait_for_text("Replace by \"7879\" ?"));
    editor.type("y");
    ASSERT_TRUE(
        editor.wait_for([&](const std::string&) { return read_file(file) == ".AB.xy.AB."; }));
    // Escape at the next occurrence ends the run there.
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("Byte: 7(07)"));
    EXPECT_TRUE(editor.quit_from_menu());
    EXPECT_EQ(read_file(file), ".AB.xy.AB.");
}

// Insert mode through the shipped keys: Insert, typed hex and characters, Delete, Backspace,
// undo (Alt+Backspace, F6 U) and redo (F6 R), then the save writes the file whole.
TEST(TerminalTmux, HexInsertDeleteUndoRedoAndSave) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.bin", "Hello\x01");
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("48 65 6C 6C 6F 01"));
    editor.keys({"IC"});
    ASSERT_TRUE(editor.wait_for_text(") insert /"));
    editor.type("41");
    ASSERT_TRUE(editor.wait_for_text("AHello."));
    editor.keys({"Tab"});
    editor.type("z");
    ASSERT_TRUE(editor.wait_for_text("AzHello."));
    editor.keys({"DC"});
    ASSERT_TRUE(editor.wait_for_text("Azello."));
    editor.keys({"BSpace"});
    ASSERT_TRUE(editor.wait_for_text("Aello."));
    editor.keys({"M-BSpace"});
    ASSERT_TRUE(editor.wait_for_text("Azello."));
    editor.keys({"F6"});
    ASSERT_TRUE(editor.wait_for_text("Undo    Redo"));
    editor.keys({"u"});
    ASSERT_TRUE(editor.wait_for_text("AzHello."));
    editor.keys({"F6"});
    ASSERT_TRUE(editor.wait_for_text("Undo    Redo"));
    editor.keys({"r"});
    ASSERT_TRUE(editor.wait_for_text("Azello."));
    EXPECT_EQ(read_file(file), "Hello\x01"); // nothing is written before the save
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for_text("File saved"));
    EXPECT_EQ(read_file(file), "Azello\x01");
    // Overwrite mode is as it was: a typed part is asked about when the editor ends.
    editor.keys({"IC"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, ") insert /"); }));
    editor.keys({"BTab", "Home"});
    editor.type("5A");
    ASSERT_TRUE(editor.wait_for_text("5A 7A 65 6C 6C 6F 01"));
    ASSERT_TRUE(editor.open_menu("F3", "FILE: Quit"));
    editor.keys({"q"});
    ASSERT_TRUE(editor.wait_for_text("Save it?"));
    editor.type("y");
    EXPECT_TRUE(editor.wait_for_exit());
    EXPECT_EQ(read_file(file), "Zzello\x01");
}

// Undo reaches back across a save: the bytes before the edits come back, the file counts as
// changed again and leaving it offers the save, which writes the first bytes back. Edits that
// kept every byte where it was are saved in place, the others through a new file; a redo
// after the undos goes forward again.
TEST(TerminalTmux, HexUndoReachesAcrossTheSave) {
    SKIP_WITHOUT_TMUX();
    const struct {
        const char* name;
        std::vector<std::string> edit; // keys after Insert and "41"
        const char* saved;
        const char* saved_screen;
        int undos; // the typed pair is two steps: "4" inserts 40h, "1" makes it 41h
    } cases[] = {
        {"in place", {"DC"}, "Aello\x01", "|Aello.", 3},
        {"through a new file", {}, "AHello\x01", "|AHello.", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TmuxEditor editor;
        const std::string file = editor.home().write("a.bin", "Hello\x01");
        ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
        ASSERT_TRUE(editor.wait_for_text("48 65 6C 6C 6F 01"));
        editor.keys({"IC"});
        ASSERT_TRUE(editor.wait_for_text(") insert /"));
        editor.type("41");
        if (!c.edit.empty()) editor.keys(c.edit);
        ASSERT_TRUE(editor.wait_for_text(c.saved_screen));
        editor.keys({"C-s"});
        ASSERT_TRUE(editor.wait_for_text("File saved"));
        EXPECT_EQ(read_file(file), c.saved);
        for (int i = 0; i < c.undos; ++i)
            editor.keys({"M-BSpace"});
        ASSERT_TRUE(editor.wait_for_text("|Hello."));
        editor.keys({"F6"});
        ASSERT_TRUE(editor.wait_for_text("Undo    Redo"));
        editor.keys({"r"});
        ASSERT_TRUE(editor.wait_for_text("|@Hello."));
        editor.keys({"M-BSpace"});
        ASSERT_TRUE(editor.wait_for_text("|Hello."));
        EXPECT_EQ(read_file(file), c.saved); // the undo writes nothing
        ASSERT_TRUE(editor.open_menu("F3", "FILE: Quit"));
        editor.keys({"q"});
        ASSERT_TRUE(editor.wait_for_text("Save the file?"));
        editor.type("y");
        EXPECT_TRUE(editor.wait_for_exit());
        EXPECT_EQ(read_file(file), "Hello\x01");
    }
}

// A stop signal while insertions are held writes the edited file to an emergency copy.
TEST(TerminalTmux, StopSignalSavesHeldHexInsertions) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.bin", "Hello");
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("48 65 6C 6C 6F"));
    editor.keys({"IC"});
    editor.type("2A");
    ASSERT_TRUE(editor.wait_for_text("*Hello"));
    const int pid = editor.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(editor.wait_for_text("Edited file saved as"));
    EXPECT_TRUE(editor.wait_for_exit(10, 128 + SIGTERM));
    EXPECT_EQ(read_file(file), "Hello");
    // The copy is logged, and kept in the state folder, which a reboot does not empty.
    const std::string state = editor.home().file(".local/state/kowin");
    const std::vector<files::EmergencyEntry> copies =
        files::emergency_copies_present(state + "/emergency.log");
    ASSERT_EQ(copies.size(), 1u) << editor.screen();
    EXPECT_EQ(copies[0].copy.rfind(state + "/ko", 0), 0u) << copies[0].copy;
    EXPECT_EQ(read_file(copies[0].copy), "*Hello");
}

// A crash signal while insertions are held: the crash handler writes the edited file too.
TEST(TerminalTmux, CrashSavesHeldHexInsertions) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.bin", "Hello");
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("48 65 6C 6C 6F"));
    editor.keys({"IC", "End"}); // the position after the last byte
    editor.keys({"BSpace"});
    ASSERT_TRUE(editor.wait_for_text("Hell"));
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "Hello"); }));
    const int pid = editor.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGSEGV), 0);
    ASSERT_TRUE(editor.wait_for_text("[exit 1]"));
    EXPECT_TRUE(contains(editor.screen(), "Edited file saved as \"")) << editor.screen();
    const std::string state = editor.home().file(".local/state/kowin");
    const std::vector<files::EmergencyEntry> copies =
        files::emergency_copies_present(state + "/emergency.log");
    ASSERT_EQ(copies.size(), 1u) << editor.screen();
    EXPECT_EQ(copies[0].copy.rfind(state + "/ko", 0), 0u) << copies[0].copy;
    EXPECT_EQ(read_file(copies[0].copy), "Hell");
    EXPECT_EQ(read_file(file), "Hello");
}

TEST(TerminalTmux, FindInFilesListsOpensAnEntryAndSavesTheList) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "start\n");
    std::filesystem::create_directories(editor.home().file("src"));
    editor.home().write("src/x.c", "int needle;\n");
    editor.home().write("src/y.c", "no\nneedle();\n");
    editor.home().write("src/z.txt", "needle\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:"));
    editor.type("needle");
    // Six rows down is the scope; Space twice gives "Find in files".
    for (int i = 0; i < 6; ++i)
        editor.keys({"Tab"});
    editor.keys({"Space", "Space"});
    ASSERT_TRUE(editor.wait_for_text("> Scope: Find in files"));
    editor.keys({"Tab", "C-u"});
    editor.type("*.c");
    editor.keys({"Tab", "C-u"});
    editor.type("src");
    ASSERT_TRUE(editor.wait_for_text("> In folders: src"));
    editor.keys({"Enter"});
    const std::string home = editor.home().path();
    ASSERT_TRUE(editor.wait_for_text("Search for \"needle\" (2)"));
    ASSERT_TRUE(editor.wait_for_text("> " + home + "/src/x.c(1):int needle;"));
    ASSERT_TRUE(editor.wait_for_text(home + "/src/y.c(2):needle();"));
    // S saves the list with its prefixes; the box stays.
    editor.keys({"s"});
    ASSERT_TRUE(editor.wait_for_text("File to save"));
    editor.answer_prompt("found.txt");
    const std::string saved = home + "/found.txt";
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return read_file(saved) ==
               home + "/src/x.c(1):int needle;\n" + home + "/src/y.c(2):needle();\n";
    }));
    // Enter on the second entry opens its file at the line.
    ASSERT_TRUE(editor.wait_for_text("Search for \"needle\" (2)"));
    editor.keys({"Down", "Enter"});
    ASSERT_TRUE(editor.wait_for_text("y.c"));
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return contains(s, "needle();"); }));
    EXPECT_TRUE(editor.wait_for([&](const std::string&) {
        return editor.cursor() == std::make_pair(0, 2);
    })) << editor.cursor().first
        << "," << editor.cursor().second;
    editor.keys({"F3", "q"});
    EXPECT_TRUE(editor.quit_from_menu());
}

// A folder `src` in the editor's home whose first file holds a hit of kSlowExpression; behind
// it lines on which the expression (it has no fixed piece to look for first) backtracks for
// long, so that a find in files outlasts the checks by far.
constexpr const char* kSlowExpression = "(a|aa)*[bc]";
void write_slow_tree(TmuxEditor& editor) {
    std::filesystem::create_directories(editor.home().file("src"));
    editor.home().write("src/a.txt", "ab\n");
    const std::string slow(5000, 'a');
    for (int i = 0; i < 400; ++i)
        editor.home().write("src/f" + std::to_string(i) + ".txt", slow + "\n" + slow + "\n");
}

// Starts a find in files of kSlowExpression over `src` from the editor's text window.
bool start_slow_find_in_files(TmuxEditor& editor) {
    editor.keys({"C-f"});
    if (!editor.wait_for_text("> Find what:")) return false;
    editor.type(kSlowExpression);
    // Four rows down is "Regular Expression", two more the scope.
    for (int i = 0; i < 4; ++i)
        editor.keys({"Tab"});
    editor.keys({"Space"});
    if (!editor.wait_for_text("> [x] Regular Expression")) return false;
    editor.keys({"Tab", "Tab", "Space", "Space"});
    if (!editor.wait_for_text("> Scope: Find in files")) return false;
    editor.keys({"Tab", "C-u"});
    editor.type("*.txt");
    editor.keys({"Tab", "C-u"});
    editor.type("src");
    if (!editor.wait_for_text("> In folders: src")) return false;
    editor.keys({"Enter"});
    return editor.wait_for_text("Searching in \"" + editor.home().path() + "/src/f");
}

// The signals blocked by thread `tid` of process `pid`, from its status in /proc.
std::uint64_t blocked_signals(int pid, const std::string& tid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/task/" + tid + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigBlk:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
}

TEST(TerminalTmux, FindInFilesShowsEntriesWhileItSearchesAndEscStopsIt) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "start\n");
    write_slow_tree(editor);
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    ASSERT_TRUE(start_slow_find_in_files(editor));
    // The first entry is shown, and counted, while the search goes on.
    ASSERT_TRUE(editor.wait_for_text("Found so far: 1  Esc: stop"));
    ASSERT_TRUE(editor.wait_for_text(editor.home().path() + "/src/a.txt(1):ab"));
    // Esc stops it: the list is complete with what was found.
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("Search for \"(a|aa)*[bc]\" (1)", 5));
    ASSERT_TRUE(editor.wait_for_text("Esc: close"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "Esc: close"); }));
    EXPECT_TRUE(editor.quit_from_menu());
}

// A stop or crash signal that comes while find in files runs is taken by the main thread
// alone: the walk and its workers block every signal, so the emergency save never runs beside
// the engine on a worker. The copy is made and the program ends as after any such signal.
TEST(TerminalTmux, SignalsWhileFindInFilesRunsAreTakenByTheMainThread) {
    SKIP_WITHOUT_TMUX();
    struct Case {
        int signo;
        int status; // a crash signal ends the program with 1
    };
    for (const Case& c : {Case{SIGTERM, 128 + SIGTERM}, Case{SIGSEGV, 1}}) {
        SCOPED_TRACE(c.signo);
        TmuxEditor editor;
        const std::string file = editor.home().write("a.txt", "text\n");
        write_slow_tree(editor);
        ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
        ASSERT_TRUE(editor.wait_for_text("F3 file"));
        editor.type("changed ");
        ASSERT_TRUE(editor.wait_for_text("changed text"));
        ASSERT_TRUE(start_slow_find_in_files(editor));
        const int pid = editor.program_pid();
        ASSERT_GT(pid, 0);
        // The walk and at least one worker run beside the main thread.
        const std::uint64_t wanted = 1ULL << (SIGTERM - 1) | 1ULL << (SIGINT - 1) |
                                     1ULL << (SIGHUP - 1) | 1ULL << (SIGSEGV - 1) |
                                     1ULL << (SIGABRT - 1) | 1ULL << (SIGFPE - 1) |
                                     1ULL << (SIGILL - 1) | 1ULL << (SIGBUS - 1);
        int others = 0;
        for (const auto& task :
             std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
            const std::string tid = task.path().filename().string();
            if (tid == std::to_string(pid)) {
                EXPECT_EQ(blocked_signals(pid, tid) & wanted, 0U) << "the main thread";
                continue;
            }
            ++others;
            EXPECT_EQ(blocked_signals(pid, tid) & wanted, wanted) << "thread " << tid;
        }
        EXPECT_GE(others, 2);
        ASSERT_EQ(::kill(pid, c.signo), 0);
        ASSERT_TRUE(editor.wait_for_text("Text saved as"));
        EXPECT_TRUE(editor.wait_for_exit(10, c.status));
        EXPECT_EQ(read_file(file), "text\n");
        const std::vector<files::EmergencyEntry> copies = files::emergency_copies_present(
            editor.home().file(".local/state/kowin") + "/emergency.log");
        ASSERT_EQ(copies.size(), 1u) << editor.screen();
        EXPECT_EQ(read_file(copies[0].copy), "changed text\n");
    }
}

// The result lists show the characters of UTF-8 lines, a list all of the text and a find in
// files alike.
TEST(TerminalTmux, ResultListsShowUtf8Characters) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "caf\xc3\xa9 needle \xe6\x97\xa5\xe6\x9c\xac\n");
    std::filesystem::create_directories(editor.home().file("src"));
    editor.home().write("src/b.txt", "na\xc3\xafve needle\n");
    TmuxEditor::Start how;
    how.environment = "LANG=C.UTF-8 LC_ALL=C.UTF-8";
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    // Six rows down is the scope: once Space lists all in the file, twice finds in files.
    for (const int spaces : {1, 2}) {
        editor.keys({"C-f"});
        ASSERT_TRUE(editor.wait_for_text("> Find what:"));
        editor.type("needle");
        for (int i = 0; i < 6; ++i)
            editor.keys({"Tab"});
        for (int i = 0; i < spaces; ++i)
            editor.keys({"Space"});
        if (spaces == 2) {
            ASSERT_TRUE(editor.wait_for_text("> Scope: Find in files"));
            editor.keys({"Tab", "C-u"});
            editor.type("*.txt");
            editor.keys({"Tab", "C-u"});
            editor.type("src");
            ASSERT_TRUE(editor.wait_for_text("> In folders: src"));
        } else {
            ASSERT_TRUE(editor.wait_for_text("> Scope: List all in current file"));
        }
        editor.keys({"Enter"});
        if (spaces == 1) {
            ASSERT_TRUE(editor.wait_for_text("> 1: caf\xc3\xa9 needle \xe6\x97\xa5\xe6\x9c\xac"));
        } else {
            ASSERT_TRUE(editor.wait_for_text("> " + editor.home().path() +
                                             "/src/b.txt(1):na\xc3\xafve needle"));
        }
        EXPECT_FALSE(contains(editor.screen(), "\xc3\x83")) << editor.screen(); // no "Ã"
        ASSERT_TRUE(editor.wait_for_text("Esc: close")); // the search has ended
        editor.keys({"Escape"});
        ASSERT_TRUE(
            editor.wait_for([](const std::string& s) { return !contains(s, "Esc: close"); }));
    }
    EXPECT_TRUE(editor.quit_from_menu());
}

// Esc stops an expression search whose match of one long line would take minutes, from the
// search form: the message says so, and nothing goes on working behind it.
TEST(TerminalTmux, EscStopsALongMatchAndAllItsWork) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("long.txt", "start\n" + std::string(200000, 'a') + "\n");
    ASSERT_TRUE(editor.start(80, 24, {"long.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    const int pid = editor.program_pid();
    ASSERT_GT(pid, 0);
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:"));
    editor.type("(a|aa)*c");
    // Four rows down is "Regular Expression".
    for (int i = 0; i < 4; ++i)
        editor.keys({"Tab"});
    editor.keys({"Space"});
    ASSERT_TRUE(editor.wait_for_text("> [x] Regular Expression"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Searching \"(a|aa)*c\" ..."));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("Search interrupted", 5));
    // No process of the program goes on with the match.
    EXPECT_TRUE(editor.wait_for([&](const std::string&) { return child_processes(pid).empty(); }));
    const long before = cpu_ticks_with_children(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    EXPECT_LT(cpu_ticks_with_children(pid) - before, 20);
    // The editor answers at once.
    editor.keys({"Down"});
    ASSERT_TRUE(editor.wait_for_text("Line: 2 "));
    EXPECT_TRUE(editor.quit_from_menu());
}

} // namespace
} // namespace ko::startup::testing

namespace ko::startup::testing {
namespace {

TEST(TerminalTmuxShell, ShellGetsTheTerminalAndGivesItBack) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "hello world\nsecond line\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("second line"));
    editor.keys({"M-s"}); // SHELL
    ASSERT_TRUE(editor.wait_for_text("Shell, press exit to return"));
    editor.type("echo from-the-$((6*7))-shell");
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("from-the-42-shell"));
    editor.type("exit");
    editor.keys({"Enter"});
    // The editor's screen comes back with the text as it was, and takes keys again.
    ASSERT_TRUE(editor.wait_for([](const std::string& s) {
        return s.find("hello world") != std::string::npos &&
               s.find("from-the-42-shell") == std::string::npos;
    }));
    EXPECT_EQ(editor.lines()[1], "hello world");
    editor.type("X");
    ASSERT_TRUE(editor.wait_for_text("Xhello world"));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return read_file(editor.home().file("a.txt")) == "Xhello world\nsecond line\n";
    }));
    EXPECT_TRUE(editor.quit_from_menu());
}

TEST(TerminalTmuxHelp, HelpPageOpensFollowsALinkAndCloses) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "hello world\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("hello world"));
    editor.keys({"F1"});
    ASSERT_TRUE(editor.wait_for_text("Help: ko help"));
    ASSERT_TRUE(editor.wait_for_text("[1]Keys"));
    editor.keys({"Enter"}); // the first link: the keys
    ASSERT_TRUE(editor.wait_for_text("Help: Keys"));
    editor.keys({"BSpace"});
    ASSERT_TRUE(editor.wait_for_text("Help: ko help"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) {
        return s.find("Help:") == std::string::npos && s.find("hello world") != std::string::npos;
    }));
    // F1 in a prompt opens its page; the prompt is there again afterwards.
    editor.keys({"C-p"});
    ASSERT_TRUE(editor.wait_for_text("Enter charcode"));
    editor.keys({"F1"});
    ASSERT_TRUE(editor.wait_for_text("Help: Character codes"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("Enter charcode"));
    editor.answer_prompt("A");
    ASSERT_TRUE(editor.wait_for_text("Ahello world"));
    ASSERT_TRUE(editor.open_menu("F3", "FILE: Quit"));
    editor.keys({"q"});
    ASSERT_TRUE(editor.wait_for_text("(Y/N/Esc)"));
    editor.keys({"n"});
    EXPECT_TRUE(editor.wait_for_exit());
}

// PRINT_P in the terminal: the destination is asked on the message line, and the pages are
// made by the same layout as in the window, through Qt without a display.
TEST(TerminalTmux, PrintsTheTextToAPdfFile) {
    SKIP_WITHOUT_TMUX();
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    TmuxEditor editor;
    editor.home().write("a.txt", "page one\nstill\tone\fpage two\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F2 prn"));
    editor.keys({"F2", "p"});
    ASSERT_TRUE(editor.wait_for_text("Print to"));
    editor.keys({"C-u"});
    editor.answer_prompt("out.pdf");
    // Every page, once: the defaults of the window's print dialog.
    ASSERT_TRUE(editor.wait_for_text("Pages (all, a page, or from-to): all"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Copies: 1"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Printed 2 pages to out.pdf", 30));
    const std::string text_file = editor.home().file("out.txt");
    ASSERT_EQ(std::system(
                  ("pdftotext -layout '" + editor.home().file("out.pdf") + "' '" + text_file + "'")
                      .c_str()),
              0);
    // Tabs print as spaces, and the form feed starts the second page. The layout reading
    // places words by their position, so runs of spaces and empty lines are squeezed.
    const std::string pages = read_file(text_file);
    std::string squeezed;
    for (const char c : pages) {
        const char last = squeezed.empty() ? '\n' : squeezed.back();
        if ((c == '\n' && last == '\n') || (c == ' ' && last == ' ')) continue;
        squeezed += c;
    }
    EXPECT_EQ(squeezed, "page one\nstill one\n\fpage two\n\f");

    // Only the second page.
    editor.keys({"F2", "p"});
    ASSERT_TRUE(editor.wait_for_text("Print to"));
    editor.keys({"C-u"});
    editor.answer_prompt("two.pdf");
    ASSERT_TRUE(editor.wait_for_text("Pages (all, a page, or from-to): all"));
    editor.answer_prompt("2");
    ASSERT_TRUE(editor.wait_for_text("Copies: 1"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Printed 1 page to two.pdf", 30));

    // A PDF file in a folder that does not exist is refused with the reason.
    editor.keys({"F2", "p"});
    ASSERT_TRUE(editor.wait_for_text("Print to"));
    editor.keys({"C-u"});
    editor.answer_prompt("missing/out.pdf");
    ASSERT_TRUE(editor.wait_for_text("does not exist"));
    EXPECT_TRUE(editor.quit_from_menu());
}

// Esc while the pages go out stops the print, and the unfinished file goes.
TEST(TerminalTmux, EscapeStopsAPrint) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    std::string text;
    for (int i = 0; i < 400000; ++i)
        text += "line " + std::to_string(i) + " of a text that takes a while to print\n";
    editor.home().write("long.txt", text);
    ASSERT_TRUE(editor.start(80, 24, {"long.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F2 prn"));
    editor.keys({"F2", "p"});
    ASSERT_TRUE(editor.wait_for_text("Print to"));
    editor.keys({"C-u"});
    editor.answer_prompt("long.pdf");
    ASSERT_TRUE(editor.wait_for_text("Pages (all, a page, or from-to): all"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Copies: 1"));
    editor.keys({"Enter"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("Printing cancelled", 60));
    EXPECT_FALSE(std::filesystem::exists(editor.home().file("long.pdf")));
    EXPECT_TRUE(editor.quit_from_menu());
}

} // namespace
} // namespace ko::startup::testing
