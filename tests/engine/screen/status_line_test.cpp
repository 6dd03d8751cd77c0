#include "engine/screen/message_line.hpp"

#include "engine/engine_fixture.hpp"
#include "engine/screen/view.hpp"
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

INSTANTIATE_TEST_SUITE_P(Cases, StatusLineTest,
                         ::testing::Values(StatusCase{"insert with indent", true, 12, 5, 1, 1, 1,
                                                      false, "Line: 12    Col: 5   insert indent "},
                                           StatusCase{"replace without indent", true, 1, 1, 0, 0, 1,
                                                      false, "Line: 1     Col: 1   replace "},
                                           StatusCase{"learning", true, 150, 120, 1, 0, 1, true,
                                                      "Line: 150   Col: 120 insert learning "},
                                           StatusCase{"view-only has no mode labels", true, 3, 2, 1,
                                                      1, 0, false, "Line: 3     Col: 2    "},
                                           StatusCase{"no list: labels only", false, 0, 0, 1, 1, 1,
                                                      false, "insert indent "}));

TEST_F(StatusLineTest, MessagesAreCutAt80WithTabsAsBlanks) {
    std::string text = "a\tb";
    text += std::string(100, 'x');
    show_message(text.c_str());
    const std::string shown = screen.message_line();
    EXPECT_EQ(shown.size(), 80u);
    EXPECT_EQ(shown.substr(0, 4), "a bx");
}

TEST_F(StatusLineTest, QuietWhileTheLearnBufferExecutes) {
    show_message("first");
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
    show_messagef("File \"%-.20s\" deleted", "%s%n%s");
    EXPECT_EQ(screen.message_line(), "File \"%s%n%s\" deleted");
}

TEST_F(StatusLineTest, FatalMessagesGoThroughTheScreen) {
    install_fatal_writer();
    storage::fatal_state().hooks.write_message(storage::kFindThisIllegal);
    EXPECT_EQ(screen.goto_column, 1);
    EXPECT_EQ(screen.goto_row, 2);
    EXPECT_EQ(screen.written, std::string(79, ' ') + "\rfind_this: Illegal number\n\r");
    storage::fatal_state().hooks.write_message = nullptr;
}

TEST_F(StatusLineTest, FormatMessageIsBoundedTo200Bytes) {
    format_message("%s", std::string(500, 'y').c_str());
    EXPECT_EQ(screen.written.size(), 199u);
}

} // namespace
} // namespace ko::engine::testing
