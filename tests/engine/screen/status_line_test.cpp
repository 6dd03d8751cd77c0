/*
 * Checks show_message: given null it builds the status line from the cursor position, the options
 * and the current text's form, and given text it shows that text. Other tests cover the bounded
 * formatters, the message hook, silence while the learn buffer executes, and the fatal writer.
 * StatusLineTest is both the engine fixture and the parameter holder for the table of cases.
 */
#include "engine/screen/message_line.hpp"

#include "engine/engine_fixture.hpp"
#include "engine/screen/view.hpp"
#include "files/read_settings.hpp"
#include "storage/fatal.hpp"

namespace ko::engine::testing {
namespace {

struct StatusCase {
    const char* what;
    bool list;
    int line, column;
    std::uint8_t insert, indent, edit_allowed;
    bool learning;
    const char* want;
};

class StatusLineTest : public EngineTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusLineTest, BuildsTheLine) {
    const StatusCase& c = GetParam();
    // Without an open text no position or form is shown, only the mode labels.
    if (c.list) {
        open_text(numbered_lines(200));
        show_position(c.line, c.column, false);
    }
    Options& o = engine().options;
    o.insert_mode = c.insert;
    o.auto_indent = c.indent;
    o.edit_allowed = c.edit_allowed;
    engine().learn.learning = c.learning;
    show_message(nullptr);
    EXPECT_EQ(screen.message_line(), c.want) << c.what;
}

// "Line: " is followed by the number padded to six places and "Col: " by the number padded to
// four. Each label ends with a blank. A view-only text drops the mode labels but keeps the blank
// before the form.
INSTANTIATE_TEST_SUITE_P(
    Cases, StatusLineTest,
    ::testing::Values(StatusCase{"insert with indent", true, 12, 5, 1, 1, 1, false,
                                 "Line: 12    Col: 5   insert indent 8-bit "},
                      StatusCase{"replace without indent", true, 1, 1, 0, 0, 1, false,
                                 "Line: 1     Col: 1   replace 8-bit "},
                      StatusCase{"learning", true, 150, 120, 1, 0, 1, true,
                                 "Line: 150   Col: 120 insert learning 8-bit "},
                      StatusCase{"view-only has no mode labels", true, 3, 2, 1, 1, 0, false,
                                 "Line: 3     Col: 2    8-bit "},
                      StatusCase{"no list: labels only", false, 0, 0, 1, 1, 1, false,
                                 "insert indent "}));

// The status line names the form of every text, whatever the locale: UTF-8, UTF-16 or
// 8-bit, behind the line ends where they are MS-DOS's.
TEST_F(StatusLineTest, NamesTheFormOfEveryText) {
    // A set unicode_file flag with utf8_text gives UTF-16, and either UTF-8 flag alone gives
    // UTF-8. MS-DOS line ends put "DOS " before the form, and a binary file adds "binary " after
    // it.
    const struct {
        std::uint8_t utf8_text, utf8_file, unicode_file, dos, binary;
        const char* labels;
    } cases[] = {
        {0, 0, 0, 0, 0, "insert indent 8-bit "},        {1, 0, 0, 0, 0, "insert indent UTF-8 "},
        {1, 1, 0, 0, 0, "insert indent UTF-8 "},        {0, 1, 0, 0, 0, "insert indent UTF-8 "},
        {1, 0, 1, 0, 0, "insert indent UTF-16 "},       {0, 0, 0, 1, 0, "insert indent DOS 8-bit "},
        {0, 0, 0, 0, 1, "insert indent 8-bit binary "},
    };
    open_text({"x"});
    for (const auto& c : cases) {
        // The same record is changed in every round, so each case must set all five fields.
        WindowRecord& rec = engine().windows[current_record()];
        rec.utf8_text = c.utf8_text;
        rec.utf8_file = c.utf8_file;
        rec.unicode_file = c.unicode_file;
        rec.line_ends =
            static_cast<std::uint8_t>(c.dos ? files::LineEnds::MsDos : files::LineEnds::Unix);
        rec.binary_file = c.binary;
        show_message(nullptr);
        EXPECT_EQ(screen.message_line(), std::string("Line: 1     Col: 1   ") + c.labels);
    }
}

TEST_F(StatusLineTest, MessagesAreCutAt80WithTabsAsBlanks) {
    std::string text = "a\tb";
    text += std::string(100, 'x');
    // The tab becomes a single blank, and the 103-byte text is cut to 80.
    show_message(text.c_str());
    const std::string shown = screen.message_line();
    EXPECT_EQ(shown.size(), 80u);
    EXPECT_EQ(shown.substr(0, 4), "a bx");
}

TEST_F(StatusLineTest, QuietWhileTheLearnBufferExecutes) {
    show_message("first");
    // While the learn buffer executes, neither a message nor the status line replaces "first".
    engine().learn.executing = true;
    show_message("second");
    show_message(nullptr);
    EXPECT_EQ(screen.message_line(), "first");
}

TEST_F(StatusLineTest, NothingIsWrittenWithoutAHook) {
    install_message_hook(nullptr);
    show_message("lost");
    EXPECT_EQ(screen.message_line(), "");
}

TEST_F(StatusLineTest, FormattedMessageTakesUserTextAsAnArgument) {
    // The user text goes in as an argument, so its "%n" and "%s" are shown literally and never
    // read as conversions.
    show_messagef("File \"%-.20s\" deleted", "%s%n%s");
    EXPECT_EQ(screen.message_line(), "File \"%s%n%s\" deleted");
}

TEST_F(StatusLineTest, FatalMessagesGoThroughTheScreen) {
    install_fatal_writer();
    // The fatal writer moves to column 1, row 2, blanks 79 columns, returns to the row start, then
    // writes the message followed by a newline and a return.
    storage::fatal_state().hooks.write_message(storage::kFindThisIllegal);
    EXPECT_EQ(screen.goto_column, 1);
    EXPECT_EQ(screen.goto_row, 2);
    EXPECT_EQ(screen.written, std::string(79, ' ') + "\rfind_this: Illegal number\n\r");
    storage::fatal_state().hooks.write_message = nullptr;
}

TEST_F(StatusLineTest, FormatMessageIsBoundedTo200Bytes) {
    // 500 bytes formatted leave 199 written, which fits a 200-byte buffer with its terminator.
    format_message("%s", std::string(500, 'y').c_str());
    EXPECT_EQ(screen.written.size(), 199u);
}

} // namespace
} // namespace ko::engine::testing
