// The pieces of the terminal front end: line editing and questions on the message line,
// file-name completion, the mouse reports, the text between UTF-8 and Windows-1252, the
// screen layout with its name line, and the option -tty.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "frontend/term/line_edit_cases.hpp"
#include "frontend/term/terminal_host.hpp"
#include "frontend/term/terminal_mode.hpp"
#include "frontend/term/terminal_mouse.hpp"
#include "frontend/term/terminal_text.hpp"
#include "frontend/term/terminal_windows.hpp"
#include "storage/item_list.hpp"
#include "support/temp_dir.hpp"

namespace ko::term {
namespace {

using namespace ko::engine;
using ::ko::testing::TempDir;

using namespace testing;

// Each case gives a starting text and cursor, the keys fed in order, then the expected text,
// cursor and outcome. The outcome is the one the last key gives: in EscapeCancels the typed 'x'
// stays in the text, yet the result is cancelled. An unhandled result marks a key the editor
// refused or left to the caller: Backspace at column 0, Delete at the end, and Tab.
TEST(TerminalLineEditor, KeysEditTheLine) {
    // Worked example: in TypesAtTheCursor, 'b' at cursor 1 of "ac" gives "abc" with the cursor at
    // 2. In LeftRightStayInside, three Rights from 0 stop at 2, the length of "ab", and the result
    // is still editing rather than unhandled.
    const std::vector<LineEditCase> cases = {
        {"TypesAtTheCursor", false, "ac", 1, {text_key('b')}, "abc", 2, EditOutcome::editing},
        {"HomeAndDelete",
         false,
         "xname",
         5,
         {key(PromptKey::home), key(PromptKey::erase)},
         "name",
         0,
         EditOutcome::editing},
        {"BackspaceAtTheEnd",
         false,
         "name",
         4,
         {key(PromptKey::backspace)},
         "nam",
         3,
         EditOutcome::editing},
        {"BackspaceAtTheStartDoesNothing",
         false,
         "ab",
         0,
         {key(PromptKey::backspace)},
         "ab",
         0,
         EditOutcome::unhandled},
        {"DeleteAtTheEndDoesNothing",
         false,
         "ab",
         2,
         {key(PromptKey::erase)},
         "ab",
         2,
         EditOutcome::unhandled},
        {"LeftRightStayInside",
         false,
         "ab",
         0,
         {key(PromptKey::left), key(PromptKey::right), key(PromptKey::right),
          key(PromptKey::right)},
         "ab",
         2,
         EditOutcome::editing},
        {"EndThenType",
         false,
         "ab",
         0,
         {key(PromptKey::end), text_key('c')},
         "abc",
         3,
         EditOutcome::editing},
        {"EnterConfirms", false, "ab", 1, {key(PromptKey::enter)}, "ab", 1, EditOutcome::confirmed},
        {"EscapeCancels",
         false,
         "ab",
         1,
         {text_key('x'), key(PromptKey::escape)},
         "axb",
         2,
         EditOutcome::cancelled},
        {"EndOfInputCancels", false, "", 0, {key(PromptKey::ended)}, "", 0, EditOutcome::cancelled},
        {"TabIsLeftToTheCaller",
         false,
         "a",
         1,
         {key(PromptKey::tab)},
         "a",
         1,
         EditOutcome::unhandled},
        {"HighBytesAreText",
         false,
         "",
         0,
         {{PromptKey::text, 0xE9}},
         "\xE9",
         1,
         EditOutcome::editing},
    };
    run_line_edit_cases(cases);
}

// A prompt that starts from a default has it selected: the first typed character replaces
// it, while a movement or Backspace starts editing it; Ctrl+U empties the field.
TEST(TerminalLineEditor, SelectedDefaultAndClearLine) {
    // Every case starts from "/tmp/a.txt" with the cursor at its end and the default selected;
    // only the final text is checked.
    const struct {
        const char* name;
        std::vector<PromptKey> keys;
        std::string text;
    } cases[] = {
        {"TypingReplaces", {text_key('n'), text_key('e')}, "ne"},
        {"BackspaceEdits", {key(PromptKey::backspace), text_key('X')}, "/tmp/a.txX"},
        {"EndThenTypeAppends", {key(PromptKey::end), text_key('X')}, "/tmp/a.txtX"},
        {"HomeThenTypeInserts", {key(PromptKey::home), text_key('X')}, "X/tmp/a.txt"},
        {"ClearLine", {key(PromptKey::clear_line), text_key('b')}, "b"},
    };
    // BackspaceEdits traced: Backspace removes the last 't', giving "/tmp/a.tx", and 'X' is then
    // appended. The default is kept for editing, not erased as a whole.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LineEditor editor;
        editor.text = "/tmp/a.txt";
        // The cursor sits after the last byte, at 10 here, so End is a no-op and Home moves it to
        // 0.
        editor.cursor = editor.text.size();
        editor.default_selected = true;
        // The outcome of each key is ignored here; the field's content is the only thing compared.
        for (const PromptKey& k : c.keys)
            edit_line(editor, k);
        EXPECT_EQ(editor.text, c.text);
    }
}

// With max_length 2 the third character is refused as unhandled, and the text stays as it was.
TEST(TerminalLineEditor, NoLongerThanTheMaximum) {
    LineEditor editor;
    editor.max_length = 2;
    EXPECT_EQ(edit_line(editor, text_key('a')), EditOutcome::editing);
    EXPECT_EQ(edit_line(editor, text_key('b')), EditOutcome::editing);
    EXPECT_EQ(edit_line(editor, text_key('c')), EditOutcome::unhandled);
    EXPECT_EQ(editor.text, "ab");
}

// Up walks from the newest entry to the oldest, and Down walks back. The line being typed is kept
// aside and comes back with its cursor once Down passes the newest entry. A step beyond either end
// is unhandled and leaves the text unchanged.
TEST(TerminalLineEditor, HistoryGoesBackAndReturnsToTheTypedLine) {
    const std::vector<std::string> history = {"old", "newer"};
    LineEditor editor;
    editor.history = &history;
    // An index equal to the history's size stands for the typed line itself, one past the newest
    // entry "newer".
    editor.history_index = history.size();
    editor.text = "typed";
    editor.cursor = 5;
    EXPECT_EQ(edit_line(editor, key(PromptKey::up)), EditOutcome::editing);
    EXPECT_EQ(editor.text, "newer");
    EXPECT_EQ(edit_line(editor, key(PromptKey::up)), EditOutcome::editing);
    EXPECT_EQ(editor.text, "old");
    EXPECT_EQ(edit_line(editor, key(PromptKey::up)), EditOutcome::unhandled);
    EXPECT_EQ(editor.text, "old");
    EXPECT_EQ(edit_line(editor, key(PromptKey::down)), EditOutcome::editing);
    EXPECT_EQ(edit_line(editor, key(PromptKey::down)), EditOutcome::editing);
    EXPECT_EQ(editor.text, "typed");
    // The cursor of the typed line comes back as well, not only its text.
    EXPECT_EQ(editor.cursor, 5u);
    EXPECT_EQ(edit_line(editor, key(PromptKey::down)), EditOutcome::unhandled);
}

// question_answer maps one key to an answer code and may set the all flag. 'y' and 'Y' both answer
// yes, 'a' answers yes only where all is offered, and any other letter gives 0. Enter picks the
// first button unless the flags hold kDefaultButton2, and the end of input counts as Escape.
TEST(TerminalQuestions, KeysAnswer) {
    struct Case {
        const char* name;
        PromptKey key;
        bool all_offered;
        int flags;
        int answer;
        bool all;
    };
    const std::vector<Case> cases = {
        {"Yes", text_key('y'), false, 0, engine::kAnswerYes, false},
        {"YesUpper", text_key('Y'), false, 0, engine::kAnswerYes, false},
        {"No", text_key('n'), false, 0, engine::kAnswerNo, false},
        {"Escape", key(PromptKey::escape), false, 0, engine::kAnswerEscape, false},
        {"EndOfInput", key(PromptKey::ended), true, 0, engine::kAnswerEscape, false},
        {"AllWhereOffered", text_key('a'), true, 0, engine::kAnswerYes, true},
        {"AllNotOffered", text_key('a'), false, 0, 0, false},
        {"OtherLetter", text_key('x'), true, 0, 0, false},
        {"EnterTakesTheFirstButton", key(PromptKey::enter), false, 0, engine::kAnswerYes, false},
        {"EnterTakesTheSecondButton", key(PromptKey::enter), false, engine::kDefaultButton2,
         engine::kAnswerNo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flag starts false for every case, so a case expecting false shows that the call left
        // it unset.
        bool all = false;
        EXPECT_EQ(question_answer(c.key, c.all_offered, c.flags, all), c.answer);
        EXPECT_EQ(all, c.all);
    }
}

// Lines of the question are joined with a space, and the answer keys follow in brackets, with A
// only when all is offered.
TEST(TerminalQuestions, TextOnOneLineWithTheAnswers) {
    EXPECT_EQ(question_text("File already exists!\nOverwrite ?", false),
              "File already exists! Overwrite ? (Y/N/Esc)");
    EXPECT_EQ(question_text("Replace?", true), "Replace? (Y/N/A/Esc)");
}

// The host with keys from a queue and a console screen writing to /dev/null.
struct TerminalHostTest : ::testing::Test {
    // Each test starts from a reset engine whose screen is an 80x24 TerminalScreen writing to
    // /dev/null.
    void SetUp() override {
        engine::reset_engine();
        null_fd = ::open("/dev/null", O_WRONLY);
        screen = std::make_unique<TerminalScreen>(null_fd, 80, 24);
        engine::engine().screen = screen.get();
        // Keys come from the queue. Once it is empty every read gives ended, so a prompt still
        // waiting is cancelled instead of blocking the test.
        host.read_key = [this] {
            if (keys.empty()) return key(PromptKey::ended);
            const PromptKey k = keys.front();
            keys.pop_front();
            return k;
        };
        // The bell only counts rings, so tests can check how many keys were refused.
        host.ring = [this] { ++rings; };
    }
    // The engine is reset while the screen it was given in SetUp still exists; the screen is freed
    // after.
    void TearDown() override {
        engine::reset_engine();
        screen.reset();
        ::close(null_fd);
    }
    // Each character is queued as a separate text key.
    void type(const std::string& text) {
        for (const char c : text)
            keys.push_back(text_key(c));
    }
    int null_fd = -1;
    std::unique_ptr<TerminalScreen> screen;
    TerminalHost host;
    std::deque<PromptKey> keys;
    // Number of bells rung since SetUp.
    int rings = 0;
};

// The answer starts as "8"; Backspace removes it, "4" is typed, and Enter confirms.
TEST_F(TerminalHostTest, AskStringConfirmsAndRemembers) {
    screen->set_message_line("before");
    std::string answer = "8";
    keys = {key(PromptKey::backspace)};
    type("4");
    keys.push_back(key(PromptKey::enter));
    EXPECT_EQ(host.ask_string("Tab size", nullptr, answer, 10), engine::kPromptConfirmed);
    EXPECT_EQ(answer, "4");
    // The message line shown before the prompt is put back after it.
    EXPECT_EQ(screen->message_line(), "before"); // the line is given back
    // The next time Up brings the answer back.
    std::string again;
    // The host remembers confirmed answers: this prompt starts empty and Up recalls "4".
    keys = {key(PromptKey::up), key(PromptKey::enter)};
    EXPECT_EQ(host.ask_string("Tab size", nullptr, again, 10), engine::kPromptConfirmed);
    EXPECT_EQ(again, "4");
}

// Escape cancels. The typed "xyz" is dropped, and the answer keeps its value from before the
// prompt.
TEST_F(TerminalHostTest, AskStringCancelledLeavesTheAnswer) {
    std::string answer = "keep";
    type("xyz");
    keys.push_back(key(PromptKey::escape));
    EXPECT_EQ(host.ask_string("Text", nullptr, answer, 20), engine::kPromptCancelled);
    EXPECT_EQ(answer, "keep");
}

// With a maximum of 3, "abc" fits and each of 'd', 'e' and 'f' is refused, so at least one bell
// rings.
TEST_F(TerminalHostTest, AskStringCutsToTheMaximum) {
    std::string answer;
    type("abcdef");
    keys.push_back(key(PromptKey::enter));
    EXPECT_EQ(host.ask_string("Text", nullptr, answer, 3), engine::kPromptConfirmed);
    EXPECT_EQ(answer, "abc");
    EXPECT_GE(rings, 1); // the keys that did not fit rang the bell
}

// 'x' is not an answer, so it rings once and the prompt goes on reading until 'n' answers no.
TEST_F(TerminalHostTest, AskYesNoTakesOnlyItsAnswers) {
    keys = {text_key('x'), text_key('n')};
    EXPECT_EQ(host.ask_yes_no("Save?", true, 0, nullptr), engine::kAnswerNo);
    EXPECT_EQ(rings, 1);
    bool all = false;
    // With a pointer for all given, 'a' answers yes and sets it.
    keys = {text_key('a')};
    EXPECT_EQ(host.ask_yes_no("Replace?", false, 0, &all), engine::kAnswerYes);
    EXPECT_TRUE(all);
    // An empty queue reads as ended, which answers Escape.
    keys = {};
    EXPECT_EQ(host.ask_yes_no("Save?", true, 0, nullptr), engine::kAnswerEscape);
}

// "rep" has one match, so Tab completes it to the whole name; Enter then confirms the full path.
TEST_F(TerminalHostTest, AskFileCompletesAndGivesAFullPath) {
    TempDir dir;
    dir.write("report_2024.txt", "");
    dir.write("other.txt", "");
    std::string answer;
    type(dir.path() + "/rep");
    keys.push_back(key(PromptKey::tab));
    keys.push_back(key(PromptKey::enter));
    host.ask_file("Open file", answer, 0, nullptr);
    EXPECT_EQ(answer, dir.path() + "/report_2024.txt");
}

// Enter on a directory does not finish the prompt. A "/" is appended, and the following keys go on
// from inside that directory.
TEST_F(TerminalHostTest, AskFileOnADirectoryGoesOnInsideIt) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    std::string answer = dir.path() + "/sub";
    keys = {key(PromptKey::enter)}; // a directory: the prompt stays, with "/" added
    type("new.txt");
    keys.push_back(key(PromptKey::enter));
    host.ask_file("Save file as", answer, 0, nullptr);
    EXPECT_EQ(answer, dir.path() + "/sub/new.txt");
}

// Unlike ask_string, a cancelled file prompt leaves the answer empty rather than keeping it.
TEST_F(TerminalHostTest, AskFileCancelledEmptiesTheAnswer) {
    std::string answer = "/tmp/x";
    keys = {key(PromptKey::escape)};
    host.ask_file("Open file", answer, 0, nullptr);
    EXPECT_TRUE(answer.empty());
}

// complete_file_name returns the longest common start of the matching names and stores their
// count. A single directory match gets "/" appended, and no match returns the input unchanged with
// 0.
TEST(TerminalFileCompletion, CommonPartOfTheMatches) {
    TempDir dir;
    dir.write("alpha_one", "");
    dir.write("alpha_two", "");
    dir.write(".hidden", "");
    std::filesystem::create_directory(dir.file("beta"));
    int matches = 0;
    EXPECT_EQ(complete_file_name(dir.path() + "/al", matches), dir.path() + "/alpha_");
    EXPECT_EQ(matches, 2);
    EXPECT_EQ(complete_file_name(dir.path() + "/b", matches), dir.path() + "/beta/");
    EXPECT_EQ(matches, 1);
    EXPECT_EQ(complete_file_name(dir.path() + "/zz", matches), dir.path() + "/zz");
    EXPECT_EQ(matches, 0);
    // Dot-files are matched only when the typed part starts with a dot.
    EXPECT_EQ(complete_file_name(dir.path() + "/.h", matches), dir.path() + "/.hidden");
    EXPECT_EQ(complete_file_name(dir.path() + "/", matches), dir.path() + "/");
    // An empty name part matches alpha_one, alpha_two and beta; the dot-file is not counted.
    EXPECT_EQ(matches, 3); // the hidden file is left out
}

// parse_sgr_mouse returns the bytes it used, 0 when the report is not complete yet, and -1 when
// the bytes are no report. The first number holds the button in its low bits, plus 4 for Shift, 32
// for motion and 64 for the wheel: 65 is wheel button 1. A final 'M' is a press and 'm' a release.
TEST(TerminalMouseReports, SgrFormParsed) {
    struct Case {
        const char* name;
        std::string bytes;
        int used;
        int button, column, row;
        bool press, motion, wheel, shift;
    };
    // Worked count: "0;7;2M" is 6 bytes. In FollowedByAKey parsing stops after 'M', still using 6
    // bytes and leaving the 'x' for the key reader.
    const std::vector<Case> cases = {
        {"LeftPress", "0;7;2M", 6, 0, 7, 2, true, false, false, false},
        {"LeftRelease", "0;7;2m", 6, 0, 7, 2, false, false, false, false},
        {"ShiftClick", "4;10;3M", 7, 0, 10, 3, true, false, false, true},
        {"Drag", "32;12;5M", 8, 0, 12, 5, true, true, false, false},
        {"WheelDown", "65;1;1M", 7, 1, 1, 1, true, false, true, false},
        {"FollowedByAKey", "0;1;1Mx", 6, 0, 1, 1, true, false, false, false},
        {"Incomplete", "0;7", 0, 0, 0, 0, false, false, false, false},
        {"NotAReport", "0;x;1M", -1, 0, 0, 0, false, false, false, false},
        {"TooFewNumbers", "0;1M", -1, 0, 0, 0, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalMouseReport report;
        EXPECT_EQ(parse_sgr_mouse(c.bytes, report), c.used);
        // When nothing was parsed, the report's fields are not compared.
        if (c.used <= 0) continue;
        EXPECT_EQ(report.button, c.button);
        EXPECT_EQ(report.column, c.column);
        EXPECT_EQ(report.row, c.row);
        EXPECT_EQ(report.press, c.press);
        EXPECT_EQ(report.motion, c.motion);
        EXPECT_EQ(report.wheel, c.wheel);
        EXPECT_EQ(report.shift, c.shift);
    }
}

// In the older form, each of the three bytes is its value plus 32. 0x20 gives button 0 (a press),
// and 0x27 and 0x22 give column 7 and row 2. Low bits 3 (0x23) mean a release, and 0x61 is 65:
// wheel, button 1. Two bytes are too few and give false.
TEST(TerminalMouseReports, OlderFormParsed) {
    TerminalMouseReport report;
    ASSERT_TRUE(parse_x10_mouse(std::string("\x20\x27\x22"), report)); // left at 7, 2
    EXPECT_TRUE(report.press);
    EXPECT_EQ(report.button, 0);
    EXPECT_EQ(report.column, 7);
    EXPECT_EQ(report.row, 2);
    ASSERT_TRUE(parse_x10_mouse(std::string("\x23\x27\x22"), report)); // release
    EXPECT_FALSE(report.press);
    ASSERT_TRUE(parse_x10_mouse(std::string("\x61\x21\x21"), report)); // wheel down
    EXPECT_TRUE(report.wheel);
    EXPECT_EQ(report.button, 1);
    EXPECT_FALSE(parse_x10_mouse(std::string("\x20\x27"), report));
}

// utf8_sequence_length gives the length a lead byte announces, or 0 for ASCII. cp1252_from_utf8
// gives the Windows-1252 byte for one sequence, or -1 when there is none. utf8_to_cp1252 writes
// '?' for characters without a byte.
TEST(TerminalText, Utf8AndWindows1252) {
    EXPECT_EQ(utf8_sequence_length(0xC3), 2);
    EXPECT_EQ(utf8_sequence_length(0xE2), 3);
    EXPECT_EQ(utf8_sequence_length('a'), 0);
    EXPECT_EQ(cp1252_from_utf8("\xC3\xA9"), 0xE9);     // é
    EXPECT_EQ(cp1252_from_utf8("\xE2\x82\xAC"), 0x80); // €
    EXPECT_EQ(cp1252_from_utf8("\xE2\x86\x92"), -1);   // → has no byte
    EXPECT_EQ(utf8_to_cp1252("caf\xC3\xA9 \xE2\x86\x92 ok"), "caf\xE9 ? ok");
    EXPECT_EQ(cp1252_text_to_utf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
    // A byte that begins no well-formed sequence stands for itself and takes nothing after it.
    EXPECT_EQ(utf8_to_cp1252("\xE2(ab"), "\xE2(ab");
    // The first 0xC3 is followed by another lead byte rather than a continuation, so it is kept as
    // itself. The next pair then becomes 0xE9.
    EXPECT_EQ(utf8_to_cp1252("\xC3\xC3\xA9"), "\xC3\xE9");
    // A four-byte lead with only two continuations at the end of the text is passed through byte
    // for byte.
    EXPECT_EQ(utf8_to_cp1252("\xF0\x9F\x98"), "\xF0\x9F\x98"); // cut short at the end
}

// The text is wrapped as Esc ] 52 ; c ; base64 BEL. "hi" needs one '=' of padding, "abc" needs
// none, and empty text gives an empty payload.
TEST(TerminalText, Osc52CarriesBase64) {
    EXPECT_EQ(osc52_sequence("hi"), "\x1b]52;c;aGk=\x07");
    EXPECT_EQ(osc52_sequence("abc"), "\x1b]52;c;YWJj\x07");
    EXPECT_EQ(osc52_sequence(""), "\x1b]52;c;\x07");
}

// Also installs status_writer as the message hook, so messages reach the screen under test.
struct TerminalScreenTest : TerminalHostTest {
    void SetUp() override {
        TerminalHostTest::SetUp();
        engine::install_message_hook(engine::status_writer);
    }
};

// Writes the given lines into the engine's item list, numbered from 1, and sets line_count from
// the list.
void fill_lines(const std::vector<std::string>& lines) {
    engine::EngineValues& v = engine::engine().values;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const int number = static_cast<int>(i) + 1;
        // Item 1 is resized rather than inserted, so the list is expected to hold one item
        // already, as an opened window's list does.
        if (number > 1) storage::insert_item(v.list, number, lines[i].size());
        char* data = storage::resize_item(v.list, number, lines[i].size());
        // An empty line skips the copy; only its length is set.
        if (!lines[i].empty()) std::memcpy(data, lines[i].data(), lines[i].size());
        storage::set_item_length(v.list, data, static_cast<std::int32_t>(lines[i].size()));
    }
    v.line_count = storage::item_count(v.list);
}

// Builds a row from the cells' bytes over every column and strips trailing spaces, so a blank row
// compares equal to "".
std::string screen_row(const TerminalScreen& screen, int row) {
    std::string text;
    for (int c = 1; c <= screen.columns(); ++c)
        text += static_cast<char>(screen.cell(c, row).byte);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

// Row 1 is the message line and the last row is the name line, so text starts on screen row 2. The
// name line reads " [position/count] path", with " *" added once the file has changes.
TEST_F(TerminalScreenTest, LayoutWithNameLineAndSeveralWindows) {
    ASSERT_EQ(engine::open_window(storage::kFanOut, "/w/a.txt", true, false), 1);
    EXPECT_EQ(engine::engine().values.rows, 22); // 24 rows less the message and name lines
    // The engine's column count is the terminal width plus one: 80 gives 81 here, and 40 gives 41
    // below.
    EXPECT_EQ(engine::engine().values.columns, 81);
    fill_lines({"first", "second"});
    engine::repaint_all();
    EXPECT_EQ(screen_row(*screen, 2), "first");
    EXPECT_EQ(screen_row(*screen, 3), "second");
    EXPECT_EQ(screen_row(*screen, 24), " [1/1] /w/a.txt");
    EXPECT_EQ(screen->cell(2, 24).attribute, 0x70);
    engine::set_change_flags(engine::engine().values.change_flags, engine::kChangedAll);
    EXPECT_EQ(screen_row(*screen, 24), " [1/1] /w/a.txt *");

    ASSERT_EQ(engine::open_window(storage::kFanOut, "/w/b.txt", true, false), 1);
    EXPECT_EQ(screen_row(*screen, 24), " [2/2] /w/b.txt");
    EXPECT_EQ(screen_row(*screen, 2), "");
    EXPECT_EQ(screen->record_of_window(1), 2); // a.txt now stands second in order of use
    EXPECT_EQ(screen->record_of_window(2), 1);
    // A number with no open window gives 0.
    EXPECT_EQ(screen->record_of_window(3), 0);
    engine::switch_window(2);
    EXPECT_EQ(screen_row(*screen, 2), "first");
    EXPECT_EQ(screen_row(*screen, 24), " [1/2] /w/a.txt *");

    // The terminal grows narrower and lower: every window takes the new area.
    screen->follow_size(40, 10);
    EXPECT_EQ(engine::engine().values.rows, 8);
    EXPECT_EQ(engine::engine().values.columns, 41);
    EXPECT_EQ(engine::engine().windows[2].rows, 8);
    EXPECT_EQ(screen_row(*screen, 10), " [1/2] /w/a.txt *");
    EXPECT_EQ(screen_row(*screen, 2), "first");

    engine::quit_file_step(); // a.txt has changes, but no confirm hook is installed
    EXPECT_EQ(screen_row(*screen, 10), " [1/1] /w/b.txt");
}

TEST_F(TerminalScreenTest, WindowFromALargerTerminalKeepsItsCursorInTheArea) {
    ASSERT_EQ(engine::open_window(storage::kFanOut, "/w/a.txt", true, false), 1);
    std::vector<std::string> lines;
    for (int i = 1; i <= 40; ++i)
        lines.push_back("line " + std::to_string(i));
    fill_lines(lines);
    engine::show_position(20, 1, true);
    ASSERT_EQ(engine::engine().values.row, 20);
    ASSERT_EQ(engine::open_window(storage::kFanOut, "/w/b.txt", true, false), 1);
    screen->follow_size(40, 10); // while a.txt is not shown
    engine::switch_window(2);
    const engine::EngineValues& v = engine::engine().values;
    EXPECT_EQ(engine::cursor_line(), 20);
    EXPECT_GE(v.row, 1);
    EXPECT_LE(v.row, v.rows);
    EXPECT_EQ(screen_row(*screen, 1 + v.row), "line 20");
    EXPECT_EQ(screen_row(*screen, 10), " [1/2] /w/a.txt");
}

TEST_F(TerminalScreenTest, MouseClickDragAndDoubleClick) {
    ASSERT_EQ(engine::open_window(storage::kFanOut, "/w/a.txt", true, false), 1);
    fill_lines({"alpha beta gamma", "second line"});
    engine::repaint_all();
    TerminalMouseState state;
    TerminalMouseReport click;
    click.press = true;
    click.column = 7;
    click.row = 2;
    EXPECT_TRUE(apply_terminal_mouse(state, click, 1000));
    EXPECT_EQ(engine::cursor_line(), 1);
    EXPECT_EQ(engine::cursor_column(), 7);
    // A drag to the next row marks from the click.
    TerminalMouseReport drag = click;
    drag.motion = true;
    drag.column = 3;
    drag.row = 3;
    EXPECT_TRUE(apply_terminal_mouse(state, drag, 1100));
    const engine::EngineValues& v = engine::engine().values;
    EXPECT_EQ(v.block_begin.line, 1);
    EXPECT_EQ(v.block_begin.column, 7);
    EXPECT_EQ(v.block_end.line, 2);
    // The drag pointer is at column 3, yet the mark ends at column 2, one before the pointer's
    // cell.
    EXPECT_EQ(v.block_end.column, 2);
    TerminalMouseReport release = drag;
    release.press = false;
    release.motion = false;
    apply_terminal_mouse(state, release, 1150);
    // Two clicks at one cell within the double-click time mark the word.
    TerminalMouseReport word = click;
    word.column = 14;
    apply_terminal_mouse(state, word, 5000);
    apply_terminal_mouse(state, word, 5200);
    EXPECT_EQ(v.block_begin.line, 1);
    EXPECT_EQ(v.block_begin.column, 12);
    EXPECT_EQ(v.block_end.column, 16);
    // A click on the name line does nothing.
    TerminalMouseReport outside = click;
    outside.row = 24;
    EXPECT_FALSE(apply_terminal_mouse(state, outside, 9000));
}

// terminal_mouse_action turns a report into an engine action, or returns false when the report
// asks for none. Motion with no press before it is ignored, and so is motion after a release. A
// second press at the same cell soon after the first is a double click, and a third press starts
// over as a click. The name line and the right button give nothing. Wheel buttons 0 to 3 scroll up
// or down by kWheelLines rows, or left or right by one column.
TEST_F(TerminalScreenTest, MouseReportsBecomeActions) {
    ASSERT_EQ(engine::open_window(storage::kFanOut, "/w/a.txt", true, false), 1);
    fill_lines({"alpha beta gamma", "second line"});
    using K = engine::MouseActionKind;
    struct Step {
        const char* name;
        TerminalMouseReport report;
        long long now_ms;
        bool wanted; // the report asks for an action
        K kind;
        int row, column, wheel_rows, wheel_columns;
        bool shift;
    };
    // Builds a report from its fields so each step fits in one entry.
    const auto report = [](int button, int column, int row, bool press, bool motion, bool wheel,
                           bool shift) {
        TerminalMouseReport r;
        r.button = button;
        r.column = column;
        r.row = row;
        r.press = press;
        r.motion = motion;
        r.wheel = wheel;
        r.shift = shift;
        return r;
    };
    // The text starts on screen row 2: screen row r is window row r - 1.
    const Step steps[] = {
        {"MotionBeforeAPress", report(0, 5, 3, true, true, false, false), 0, false, K::drag, 0, 0,
         0, 0, false},
        {"Press", report(0, 7, 2, true, false, false, false), 1000, true, K::click, 1, 7, 0, 0,
         false},
        {"DragPastTheTop", report(0, 3, 1, true, true, false, false), 1050, true, K::drag, 0, 3, 0,
         0, false},
        {"Release", report(0, 3, 1, false, false, false, false), 1100, true, K::release, 0, 0, 0, 0,
         false},
        {"MotionAfterTheRelease", report(0, 4, 3, true, true, false, false), 1120, false, K::drag,
         0, 0, 0, 0, false},
        {"PressAgainSoonAtTheCell", report(0, 7, 2, true, false, false, false), 1200, true,
         K::double_click, 1, 7, 0, 0, false},
        {"ShiftPressElsewhere", report(0, 9, 3, true, false, false, true), 5000, true, K::click, 2,
         9, 0, 0, true},
        {"SecondPressAtTheCell", report(0, 9, 3, true, false, false, true), 5300, true,
         K::double_click, 2, 9, 0, 0, true},
        {"ThirdPressStartsOver", report(0, 9, 3, true, false, false, false), 5400, true, K::click,
         2, 9, 0, 0, false},
        {"PressOnTheNameLine", report(0, 9, 24, true, false, false, false), 9000, false, K::click,
         0, 0, 0, 0, false},
        {"RightButton", report(2, 9, 3, true, false, false, false), 9100, false, K::click, 0, 0, 0,
         0, false},
        {"WheelUp", report(0, 1, 1, true, false, true, false), 9200, true, K::wheel, 0, 0,
         -kWheelLines, 0, false},
        {"WheelDown", report(1, 1, 1, true, false, true, false), 9300, true, K::wheel, 0, 0,
         kWheelLines, 0, false},
        {"WheelLeft", report(2, 1, 1, true, false, true, false), 9400, true, K::wheel, 0, 0, 0, -1,
         false},
        {"WheelRight", report(3, 1, 1, true, false, true, false), 9500, true, K::wheel, 0, 0, 0, 1,
         false},
    };
    // The state carries over from step to step, so the order of the steps and their times decide
    // each result. DragPastTheTop, on screen row 1, becomes window row 0.
    TerminalMouseState state;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        engine::MouseAction action;
        const bool wanted = terminal_mouse_action(state, s.report, s.now_ms, action);
        EXPECT_EQ(wanted, s.wanted);
        // Steps that want no action have no action fields to compare.
        if (!wanted) continue;
        EXPECT_EQ(action.kind, s.kind);
        EXPECT_EQ(action.row, s.row);
        EXPECT_EQ(action.column, s.column);
        EXPECT_EQ(action.wheel_rows, s.wheel_rows);
        EXPECT_EQ(action.wheel_columns, s.wheel_columns);
        EXPECT_EQ(action.shift, s.shift);
    }
}

} // namespace
} // namespace ko::term
