// Messages and prompts on the terminal's message line, through the real program in tmux: a
// refusal is read before its prompt comes back, and the prompt that follows leaves no stale
// message behind.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tmux_editor.hpp"

namespace ko::startup::testing {
namespace {

std::string first_line(TmuxEditor& editor) {
    const std::vector<std::string> lines = editor.lines();
    return lines.empty() ? std::string() : lines.front();
}

// Each refusal of the hex replace prompts stands alone on the message line, and its prompt
// comes back only after the pause (or a key).
TEST(TerminalMessages, HexReplaceRefusalsAreShownBeforeThePromptReturns) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string file = editor.home().write("a.bin", "Hello world\x01");
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("Displacement"));
    editor.keys({"C-r"});
    ASSERT_TRUE(editor.wait_for_text("Find HEX pattern:"));
    editor.keys({"48", "Enter"});
    ASSERT_TRUE(editor.wait_for_text("Repl HEX pattern:"));
    struct Refusal {
        std::string typed;
        std::string message;
        std::string prompt; // the prompt that comes back
    };
    const Refusal refusals[] = {
        {"4142", "Replace string must have the same size as search string!", "Repl HEX pattern:"},
        {"41", "", "Options (*?bB):"}, // accepted: the options are asked next
        {"*?", "Use either ? OR *", "Options (*?bB):"},
        {"x", "\"x\": Unknown option !", "Options (*?bB):"},
        {"b", "First mark a block !", "Options (*?bB):"},
    };
    for (const Refusal& r : refusals) {
        editor.keys({"C-u"});
        editor.answer_prompt(r.typed);
        if (!r.message.empty()) {
            ASSERT_TRUE(editor.wait_for([&](const std::string&) {
                return first_line(editor) == r.message;
            })) << r.typed;
            // It stays for the pause: half a second later it is still there.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_EQ(first_line(editor), r.message) << r.typed;
        }
        ASSERT_TRUE(editor.wait_for([&](const std::string&) {
            return first_line(editor).starts_with(r.prompt);
        })) << r.typed;
    }
    editor.keys({"C-u", "*", "Enter"});
    ASSERT_TRUE(editor.wait_for_text("Pattern 1 times replaced"));
    EXPECT_TRUE(editor.wait_for_text("|Aello world."));
}

// "Illegal value" of the goto-block prompt is shown before the prompt asks again (a key ends
// the pause early) and is gone once a good answer was given.
TEST(TerminalMessages, GotoBlockRefusalIsShownAtOnceAndGoesWithAGoodAnswer) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.bin", std::string(1300, 'x'));
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("Displacement"));
    editor.keys({"F6", "g"});
    ASSERT_TRUE(editor.wait_for_text("Give block number:"));
    editor.keys({"C-u"});
    editor.answer_prompt("zz");
    ASSERT_TRUE(
        editor.wait_for([&](const std::string&) { return first_line(editor) == "Illegal value"; }));
    // A key ends the pause and is the prompt's first key.
    editor.type("2");
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return first_line(editor) == "Give block number: 2"; }));
    editor.keys({"Enter"});
    // The status line comes back, on block 2.
    ASSERT_TRUE(editor.wait_for_text("Block: 2 Part: 1"));
    EXPECT_FALSE(contains(editor.screen(), "Illegal value")) << editor.screen();
}

// The row of the form that shows `part`, or "" when none does.
std::string row_with(TmuxEditor& editor, const std::string& part) {
    for (const std::string& line : editor.lines()) {
        if (contains(line, part)) return line;
    }
    return {};
}

// How many rows below the message line say "reg. string error".
int error_rows_in_form(TmuxEditor& editor) {
    const std::vector<std::string> lines = editor.lines();
    int count = 0;
    for (std::size_t i = 1; i < lines.size(); ++i)
        count += contains(lines[i], "reg. string error") ? 1 : 0;
    return count;
}

// An expression that does not compile sends the user back to the form with the error in the
// form's own row (the field keeps only its text); the next key clears it. The list of pieces
// leaves nothing behind once a piece is chosen; Shift+Tab goes back a field; F1 opens the
// page of the expressions and Esc comes back to the form.
TEST(TerminalMessages, FindFormShowsErrorsInItsOwnRow) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("f.txt", "one cat\n");
    ASSERT_TRUE(editor.start(80, 24, {"f.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:"));
    EXPECT_TRUE(editor.wait_for_text("Ctrl+U: clear the field"));
    editor.type("a[");
    editor.keys({"Tab", "Tab", "Tab", "Tab"});
    ASSERT_TRUE(editor.wait_for_text("> [ ] Regular Expression"));
    editor.keys({"BTab"});
    ASSERT_TRUE(editor.wait_for_text("> [ ] Match Case"));
    editor.keys({"Tab", "Space", "Enter"});
    ASSERT_TRUE(editor.wait_for_text("reg. string error"));
    ASSERT_TRUE(editor.wait_for_text("> Find what:"));
    const std::string field = row_with(editor, "> Find what:");
    EXPECT_TRUE(contains(field, "> Find what:  a[")) << field;
    EXPECT_FALSE(contains(field, "error")) << field;
    EXPECT_EQ(error_rows_in_form(editor), 1) << editor.screen();
    // The next key clears the form's row; the message line above the windows may keep it.
    editor.keys({"C-u"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return !contains(row_with(editor, "> Find what:"), "a["); }));
    EXPECT_EQ(error_rows_in_form(editor), 0) << editor.screen();
    // A piece of the list goes into the field; the list's title goes with the list.
    editor.keys({"Tab", "Enter"});
    ASSERT_TRUE(editor.wait_for_text("Pieces for the search text"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:  ."));
    EXPECT_FALSE(contains(editor.screen(), "Pieces for the search text")) << editor.screen();
    // F1: the page of regular expressions; Esc brings the form back.
    editor.keys({"F1"});
    ASSERT_TRUE(editor.wait_for_text("Help: "));
    EXPECT_FALSE(contains(editor.screen(), "> Find what:"));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for_text("> Find what:  ."));
    editor.keys({"Escape"});
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return !contains(s, "Find what"); }));
}

// On 80 columns a prompt's question stands whole; a default too long for the rest of the line
// shows its start and its end, and typing replaces it as before.
TEST(TerminalMessages, PromptsKeepTheirQuestionAndShortenTheDefault) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    const std::string folder = "a_rather_long_folder_name_for_printing";
    std::filesystem::create_directories(editor.home().file(folder));
    editor.home().write(folder + "/document_with_a_long_name.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {folder + "/document_with_a_long_name.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"F5", "l"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return first_line(editor) == "Enter last column (now 0) (0=no last column): 0";
    }));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for_text("Line: 1"));
    editor.keys({"F2", "p"});
    ASSERT_TRUE(editor.wait_for_text("Print to (a printer, or a file name ending in .pdf): "));
    const std::string line = first_line(editor);
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(contains(line, "...")) << line;
    EXPECT_TRUE(line.ends_with("name.txt.pdf")) << line;
    EXPECT_TRUE(line.starts_with("Print to (a printer, or a file name ending in .pdf): /")) << line;
    editor.type("x.pdf");
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return first_line(editor) == "Print to (a printer, or a file name ending in .pdf): x.pdf";
    }));
    editor.keys({"Escape"});
}

// The hex editor's byte prompt stands whole as well.
TEST(TerminalMessages, HexByteNumberPromptStandsWhole) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.bin", "Hello");
    ASSERT_TRUE(editor.start(80, 24, {"-ya", "a.bin"}));
    ASSERT_TRUE(editor.wait_for_text("Displacement"));
    editor.keys({"F6", "b"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return first_line(editor).starts_with(
            "Give byte number (dec (ddd), hex (0xhh), oct (0ooo)):");
    }));
    editor.keys({"Escape"});
}

// A command of a key assignment that ends with a status other than 0 says so on the message
// line once the editor is back; one that ends well leaves the status line.
TEST(TerminalMessages, KeyAssignmentCommandThatFailsIsReported) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    ASSERT_TRUE(editor.start(80, 24, {"-fKEY_F11=exit 3", "-fKEY_F12=true", "a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"F11"});
    ASSERT_TRUE(editor.wait_for_text("Press Enter to return to the editor"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return first_line(editor) == "\"exit 3\" ended with status 3";
    }));
    editor.keys({"F12"});
    ASSERT_TRUE(editor.wait_for_text("Press Enter to return to the editor"));
    editor.keys({"Enter"});
    ASSERT_TRUE(editor.wait_for(
        [&](const std::string&) { return first_line(editor).starts_with("Line: 1"); }));
}

// A damaged key file's bytes are shown in the message as "\xHH": the terminal is not cleared
// or retitled by them, and the message can be read after the program ended.
TEST(TerminalMessages, DamagedKeyFileIsShownEscaped) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "text\n");
    editor.home().write("bad.key", "UP=KEY_UP\nDOWN=\x1B[2J\x1B]0;pwned\x07\n");
    ASSERT_TRUE(editor.start(100, 24, {"-dbad.key", "a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("[exit 1]"));
    EXPECT_TRUE(editor.wait_for_text("entry DOWN=\\x1B[2J\\x1B]0;pwned\\x07 has unknown key-code"));
}

} // namespace
} // namespace ko::startup::testing
