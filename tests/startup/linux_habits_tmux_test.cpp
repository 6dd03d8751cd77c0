// What a Linux user tries first, through the real program in tmux: a visible way out on
// every terminal type, the keys other editors use, the command-line habits of shells, a pipe
// on standard input, where the settings store goes, and the terminal's own colours.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "startup_test_helpers.hpp"
#include "tmux_editor.hpp"

namespace ko::startup::testing {
namespace {

// The key hint names help and quitting whenever no message is shown, beside the status line
// too, on each terminal type; Ctrl+Q asks for the changed text, and where tmux's function keys
// mean nothing to the terminal type (the Linux console's table), Alt+F then Q still closes.
TEST(LinuxHabitsTmux, AWayOutIsAlwaysOnTheScreenAndWorks) {
    SKIP_WITHOUT_TMUX();
    const struct {
        const char* term;
        std::vector<std::string> quit; // the keys that leave, then the question is answered No
    } cases[] = {
        {"xterm-256color", {"C-q"}},      {"screen-256color", {"C-q"}}, {"linux", {"C-q"}},
        {"xterm-256color", {"M-f", "q"}}, {"linux", {"M-f", "q"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + c.quit[0]);
        TmuxEditor editor;
        const std::string file = editor.home().write("a.txt", "text\n");
        TmuxEditor::Start how;
        how.term = c.term;
        ASSERT_TRUE(editor.start(80, 24, {"a.txt"}, how));
        ASSERT_TRUE(editor.wait_for_text("^Q quit"));
        EXPECT_TRUE(contains(editor.top_line(), "F1 help")) << editor.top_line();
        editor.type("x");
        // The status line takes the message line; the way out stays beside it.
        ASSERT_TRUE(editor.wait_for_text("Col: 2"));
        EXPECT_TRUE(contains(editor.top_line(), "F1 help ^Q quit")) << editor.top_line();
        editor.keys(c.quit);
        ASSERT_TRUE(editor.wait_for_text("(Y/N/Esc)"));
        editor.keys({"n"});
        EXPECT_TRUE(editor.wait_for_exit());
        EXPECT_EQ(read_file(file), "text\n");
    }
}

// Ctrl+Q asks each changed text in turn; Esc at a question keeps the editor running with that
// text, and a second Ctrl+Q ends it.
TEST(LinuxHabitsTmux, QuitAsksEachChangedTextAndEscapeStays) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string a = editor.home().write("a.txt", "aaa\n");
    const std::string b = editor.home().write("b.txt", "bbb\n");
    ASSERT_TRUE(editor.start(80, 24, {"-t", "a.txt", "b.txt"}));
    ASSERT_TRUE(editor.wait_for_text("[2/2]"));
    editor.type("2");
    ASSERT_TRUE(editor.wait_for_text("2bbb"));
    editor.keys({"F12"});
    ASSERT_TRUE(editor.wait_for_text("aaa"));
    editor.type("1");
    ASSERT_TRUE(editor.wait_for_text("1aaa"));
    editor.keys({"C-q"});
    ASSERT_TRUE(editor.wait_for_text("a.txt\" has been changed"));
    editor.keys({"y"}); // saved and closed; the other text asks next
    ASSERT_TRUE(editor.wait_for_text("b.txt\" has been changed"));
    editor.keys({"Escape"}); // stays
    ASSERT_TRUE(editor.wait_for_text("2bbb"));
    EXPECT_EQ(read_file(a), "1aaa\n");
    EXPECT_TRUE(editor.quit_discarding());
    EXPECT_EQ(read_file(b), "bbb\n");
}

// Alt and a letter opens the menu of that letter where function keys mean nothing to the
// terminal type, so every command is reached; Alt+H opens the help.
TEST(LinuxHabitsTmux, AltLetterOpensEachMenu) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    TmuxEditor::Start how;
    how.term = "linux";
    ASSERT_TRUE(editor.start(100, 24, {"a.txt"}, how));
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    const struct {
        const char* key;
        const char* prompt;
    } cases[] = {
        {"M-f", "FILE: Quit"},     {"M-o", "BLOCK: Beg"},   {"M-b", "BLOCK: Beg"},
        {"M-a", "FORMAT: find"},   {"M-i", "MISC: Match"},  {"M-m", "MISC: Match"},
        {"M-n", "LEARN: Begin"},   {"M-l", "LEARN: Begin"}, {"M-w", "WINDOW: New"},
        {"M-p", "PRINTER: Setup"}, {"M-h", "Help: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        editor.keys({c.key});
        ASSERT_TRUE(editor.wait_for_text(c.prompt));
        editor.keys({"Escape"});
        ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    }
    EXPECT_TRUE(editor.quit_discarding(false));
}

// The hint fits the width by shorter names, never by cutting a word; help and quitting are
// always named.
TEST(LinuxHabitsTmux, TheHintFitsEveryWidth) {
    SKIP_WITHOUT_TMUX();
    const struct {
        int columns;
        const char* shown;
        const char* left_out; // "" when nothing is left out
    } cases[] = {
        {130, "F1 help  ^Q quit  ^S save  F2 print  F3 file", ""},
        {100, "F1 help  ^Q quit  ^S save  F2 print  F3 file  F4 block", "F12"},
        {80, "F1 help ^Q quit ^S save F2 prn F3 file F4 blk", "F12"},
        {40, "F1 help ^Q quit ^S save F2 prn F3 file", "F4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.columns);
        TmuxEditor editor;
        editor.home().write("a.txt", "text\n");
        ASSERT_TRUE(editor.start(c.columns, 10, {"a.txt"}));
        ASSERT_TRUE(editor.wait_for_text("^Q quit"));
        const std::string top = editor.top_line();
        EXPECT_TRUE(contains(top, c.shown)) << top;
        if (*c.left_out) {
            EXPECT_FALSE(contains(top, c.left_out)) << top;
        }
        if (c.columns == 130) {
            EXPECT_TRUE(contains(top, "F12 previous window")) << top;
        }
        EXPECT_TRUE(editor.quit_discarding(false));
    }
}

// Undo and redo on Ctrl+Z and Ctrl+Y, find on Ctrl+F, replace on Ctrl+H, the next hit on
// Ctrl+G, deleting a line on Ctrl+K.
TEST(LinuxHabitsTmux, EditingKeysOfOtherEditors) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.txt", "one cat\ntwo cat\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    editor.type("X");
    ASSERT_TRUE(editor.wait_for_text("Xone cat"));
    editor.keys({"C-z"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "Xone"); }));
    editor.keys({"C-y"});
    ASSERT_TRUE(editor.wait_for_text("Xone cat"));

    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("Find what:"));
    editor.answer_prompt("cat");
    ASSERT_TRUE(editor.wait_for_text("\"cat\" on line 1 col 6"));
    editor.keys({"C-g"});
    ASSERT_TRUE(editor.wait_for_text("\"cat\" on line 2 col 5"));

    editor.keys({"C-h"});
    ASSERT_TRUE(editor.wait_for_text("Replace by:"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "Replace by:"); }));

    editor.keys({"C-k"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "two cat"); }));
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "a.txt *"); }));
    EXPECT_EQ(read_file(file), "Xone cat\n");
    EXPECT_TRUE(editor.quit_discarding(false));
}

// A line (and column) from the command line as shells and compilers give it; a file whose
// name really ends in ":3" is opened as itself.
TEST(LinuxHabitsTmux, StartLineAndColumnFromTheCommandLine) {
    SKIP_WITHOUT_TMUX();
    const struct {
        std::vector<std::string> args;
        bool literal_file; // a file named "f:3" exists
        std::pair<int, int> cursor;
        const char* name_line;
    } cases[] = {
        {{"+3", "f"}, false, {0, 3}, "/f"},    {{"+3:5", "f"}, false, {4, 3}, "/f"},
        {{"f:3"}, false, {0, 3}, "/f"},        {{"f:3:5"}, false, {4, 3}, "/f"},
        {{"-l2,2", "f"}, false, {1, 2}, "/f"}, {{"f:3"}, true, {0, 1}, "/f:3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TmuxEditor editor;
        editor.home().write("f", "line one\nline two\nline three\n");
        if (c.literal_file) editor.home().write("f:3", "own file\n");
        ASSERT_TRUE(editor.start(80, 24, c.args));
        ASSERT_TRUE(editor.wait_for_text("[1/1]"));
        ASSERT_TRUE(editor.wait_for_text(c.name_line));
        EXPECT_EQ(editor.cursor(), c.cursor);
        if (c.literal_file) {
            EXPECT_EQ(editor.lines()[1], "own file");
        }
        EXPECT_TRUE(editor.quit_discarding(false));
    }
}

// Piped text shows in a window without a name, keys come from the terminal, the quit question
// names it "Standard input", and F3 W saves it under a typed name.
TEST(LinuxHabitsTmux, PipedTextIsEditedAndSavedUnderATypedName) {
    SKIP_WITHOUT_TMUX();
    const struct { std::vector<std::string> args; } cases[] = {{{}}, {{"-"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.size());
        TmuxEditor editor;
        TmuxEditor::Start how;
        how.input = "printf 'a\\nb\\n' |";
        ASSERT_TRUE(editor.start(80, 24, c.args, how));
        ASSERT_TRUE(editor.wait_for_text("F3 W saves it under a name"));
        EXPECT_EQ(editor.lines()[1], "a");
        EXPECT_EQ(editor.lines()[2], "b");
        editor.type("X");
        ASSERT_TRUE(editor.wait_for_text("Xa"));
        editor.keys({"C-q"});
        ASSERT_TRUE(editor.wait_for_text("Standard input has been changed"));
        editor.keys({"Escape"});
        ASSERT_TRUE(editor.wait_for(
            [](const std::string& s) { return s.find("has been changed") == std::string::npos; }));
        editor.keys({"F3", "w"});
        ASSERT_TRUE(editor.wait_for_text("Save file as:"));
        editor.answer_prompt("out.txt");
        ASSERT_TRUE(editor.wait_for_text("saved"));
        EXPECT_EQ(read_file(editor.home().file("out.txt")), "Xa\nb\n");
        EXPECT_TRUE(editor.quit_discarding(false));
    }
}

// Without KO_CFG the settings store goes to the state directory, never into the directory the
// editor starts in (a work tree); a directory that keeps its own "ko.cfg" is still served.
TEST(LinuxHabitsTmux, SettingsStoreStaysOutOfTheWorkTree) {
    SKIP_WITHOUT_TMUX();
    for (const bool own_store : {false, true}) {
        SCOPED_TRACE(own_store);
        TmuxEditor editor;
        const std::string tree = editor.home().file("repo");
        std::filesystem::create_directories(tree + "/.git");
        editor.home().write("repo/a.txt", "text\n");
        if (own_store) editor.home().write("repo/ko.cfg", "");
        TmuxEditor::Start how;
        how.directory = tree;
        how.settings_in_home = false;
        how.state_directory = editor.home().file("state");
        ASSERT_TRUE(editor.start(80, 24, {"a.txt"}, how));
        ASSERT_TRUE(editor.wait_for_text("^Q quit"));
        EXPECT_TRUE(editor.quit_discarding(false));
        const std::string in_state = editor.home().file("state/kowin/ko.cfg");
        if (own_store) {
            EXPECT_GT(std::filesystem::file_size(tree + "/ko.cfg"), 0u);
            EXPECT_FALSE(std::filesystem::exists(in_state));
        } else {
            EXPECT_FALSE(std::filesystem::exists(tree + "/ko.cfg"));
            EXPECT_TRUE(std::filesystem::exists(in_state));
        }
    }
}

// The editor of a version-control commit (no display): the message is written and the work
// tree is left without a "ko.cfg".
TEST(LinuxHabitsTmux, CommitMessageLeavesNoSettingsStoreInTheWorkTree) {
    SKIP_WITHOUT_TMUX();
    if (run_command({"git", "--version"}) != 0) GTEST_SKIP() << "git is not installed";
    TmuxEditor editor;
    const std::string tree = editor.home().file("repo");
    std::filesystem::create_directories(tree);
    TmuxEditor::Start how;
    how.directory = tree;
    how.settings_in_home = false;
    how.state_directory = editor.home().file("state");
    how.input = "git init -q . &&";
    how.command = "git -c user.name=t -c user.email=t@example.org -c core.editor=" +
                  quoted(quoted(program_binary()) + " -tty") + " commit -q --allow-empty";
    ASSERT_TRUE(editor.start(80, 24, {}, how));
    ASSERT_TRUE(editor.wait_for_text("COMMIT_EDITMSG"));
    editor.type("first commit");
    editor.keys({"C-s"});
    ASSERT_TRUE(
        editor.wait_for([](const std::string& s) { return !contains(s, "COMMIT_EDITMSG *"); }));
    EXPECT_TRUE(editor.quit_discarding(false));
    std::string log;
    EXPECT_EQ(run_command({"git", "-C", tree, "log", "--format=%s"}, &log), 0);
    EXPECT_EQ(log, "first commit\n");
    EXPECT_FALSE(std::filesystem::exists(tree + "/ko.cfg"));
    EXPECT_TRUE(std::filesystem::exists(editor.home().file("state/kowin/ko.cfg")));
}

// The first paint, which draws every cell, writes plain text in the terminal's default
// colours and the bars in reverse video: no fixed white on black.
TEST(LinuxHabitsTmux, RepaintUsesTheTerminalsOwnColours) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "some text\n");
    const std::string bytes = editor.home().file("bytes");
    TmuxEditor::Start how;
    how.input = "sleep 1;"; // the pane's output is recorded from before the first paint
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}, how));
    editor.tmux({"pipe-pane", "-o", "-t", "ko", "cat >> " + quoted(bytes)});
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    std::string written;
    for (int i = 0; i < 200 && !contains(written, "[1/1]"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        written = read_file(bytes);
    }
    editor.tmux({"pipe-pane", "-t", "ko"});
    ASSERT_TRUE(contains(written, "[1/1]")) << written;
    EXPECT_TRUE(contains(written, "\x1b[0;39;49msome text")) << written;
    EXPECT_TRUE(contains(written, "\x1b[0;7mF1 help")) << written;
    EXPECT_FALSE(contains(written, "37;40")) << written;
    EXPECT_FALSE(contains(written, "30;47")) << written;
    EXPECT_TRUE(editor.quit_discarding(false));
}

// Alt+Z gives the terminal back to the shell (the program stops); continued, it paints the
// whole screen again and takes keys at once.
TEST(LinuxHabitsTmux, SuspendKeyStopsAndContinuedRepaints) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    const int pid = editor.program_pid();
    ASSERT_GT(pid, 0);
    editor.keys({"M-z"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "^Q quit"); }));
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    ASSERT_TRUE(editor.wait_for_text("[1/1]"));
    editor.type("x");
    ASSERT_TRUE(editor.wait_for_text("xtext"));
    EXPECT_TRUE(editor.quit_discarding());
}

// Several files: the first opens and the message line says how the others are reached, and
// that way reaches them: Up at F3 P's prompt brings the next file named, then the one after;
// a new file says so plainly.
TEST(LinuxHabitsTmux, StartMessagesNameWhatIsThere) {
    SKIP_WITHOUT_TMUX();
    const struct {
        std::vector<std::string> args;
        const char* message;
        std::vector<std::pair<const char*, const char*>> prompt; // a key, the name it brings
    } cases[] = {
        {{"a.txt", "b.txt", "c.txt"},
         "2 more files named: F3 P, then Up, brings each",
         {{"Up", "b.txt"}, {"Up", "c.txt"}, {"Down", "b.txt"}}},
        {{"a.txt", "b.txt"}, "1 more file named: F3 P, then Up, brings it", {{"Up", "b.txt"}}},
        {{"new.txt"}, "New file", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        TmuxEditor editor;
        for (const char* name : {"a.txt", "b.txt", "c.txt"})
            editor.home().write(name, std::string(name) + " text\n");
        ASSERT_TRUE(editor.start(80, 24, c.args));
        ASSERT_TRUE(editor.wait_for_text(c.message));
        if (!c.prompt.empty()) {
            ASSERT_TRUE(editor.open_menu("F3", "FILE: Quit"));
            editor.keys({"p"});
            ASSERT_TRUE(editor.wait_for_text("Open file"));
            for (const auto& [key, name] : c.prompt) {
                editor.keys({key});
                const std::string full = editor.home().path() + "/" + name;
                ASSERT_TRUE(editor.wait_for([&](const std::string&) {
                    return editor.top_line().find(full) != std::string::npos;
                }));
            }
            editor.keys({"Enter"});
            ASSERT_TRUE(editor.wait_for_text("b.txt text"));
        }
        EXPECT_TRUE(editor.quit_discarding(false));
    }
}

// The help page "Keys" begins with saving, quitting, help and undo; PgDn and PgUp scroll it.
TEST(LinuxHabitsTmux, KeysHelpPageLeadsWithTheWayOutAndScrolls) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    editor.keys({"F1"});
    ASSERT_TRUE(editor.wait_for_text("[1]Keys"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Help: Keys"));
    const std::vector<std::string> first = editor.lines();
    std::string page;
    for (std::size_t i = 1; i + 1 < first.size(); ++i)
        page += first[i] + "\n";
    const std::size_t save = page.find("Ctrl+S");
    const std::size_t quit = page.find("Ctrl+Q");
    const std::size_t help = page.find("F1");
    const std::size_t undo = page.find("Ctrl+Z");
    ASSERT_NE(save, std::string::npos) << page;
    ASSERT_NE(quit, std::string::npos) << page;
    ASSERT_NE(help, std::string::npos) << page;
    ASSERT_NE(undo, std::string::npos) << page;
    EXPECT_LT(save, quit) << page;
    EXPECT_LT(quit, help) << page;
    EXPECT_LT(help, undo) << page;
    editor.keys({"NPage"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) { return editor.lines()[1] != first[1]; }));
    EXPECT_FALSE(contains(editor.screen(), "Ctrl+S")) << editor.screen();
    editor.keys({"PPage"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) { return editor.lines()[1] == first[1]; }));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    EXPECT_TRUE(editor.quit_discarding(false));
}

// --version ends well and names the program; --help is -h and ends with how to save, quit and
// get help.
TEST(LinuxHabitsCommandLine, VersionAndHelp) {
    std::string out;
    EXPECT_EQ(run_command({program_binary(), "--version"}, &out), 0);
    EXPECT_EQ(out.rfind("ko 5.0", 0), 0u) << out;
    EXPECT_EQ(run_command({program_binary(), "--help"}, &out), 0);
    std::vector<std::string> lines;
    std::stringstream in(out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GE(lines.size(), 3u) << out;
    EXPECT_EQ(lines[lines.size() - 3].rfind("Save: Ctrl+S", 0), 0u) << out;
    EXPECT_EQ(lines[lines.size() - 2].rfind("Quit: Ctrl+Q", 0), 0u) << out;
    EXPECT_EQ(lines[lines.size() - 1].rfind("Help: F1", 0), 0u) << out;
}

} // namespace
} // namespace ko::startup::testing
