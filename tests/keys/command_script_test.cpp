// The command-script parser: what each kind of line becomes, and the line and reason of the
// first line it does not understand.
#include "keys/command_script.hpp"

#include <gtest/gtest.h>

#include <cerrno>

#include "engine/core/command_codes.hpp"

namespace ko::keys {
namespace {

using ko::engine::ScriptedAnswer;

TEST(CommandScript, EveryKindOfLine) {
    const std::string script = "# a comment\n"
                               "\n"
                               "DOWN 3\n"
                               "~UP\n"
                               "@201\n"
                               "\"  two blanks\r\n"
                               "KEY_F4\n"
                               "?text: spaced answer\n"
                               "?find:*c\n"
                               "?all\n"
                               "!save\n"
                               "!save-changed\n"
                               "!stdout\n"
                               "!on-failure stop\n"
                               "!repeat NEXTSTR\n"
                               "!open other\n";
    // The script has no bad line, so parsing must succeed. The message is printed only to explain
    // a failure.
    const ParsedScript parsed = parse_command_script(script);
    ASSERT_FALSE(parsed.failed()) << parsed.message;
    std::vector<ScriptItem> items = parsed.items;
    // The repeat count stays on its one item; the items behind it keep their places.
    ASSERT_EQ(items.size(), 14u);
    EXPECT_EQ(items[0].kind, ScriptItem::Command);
    EXPECT_EQ(items[0].code, ko::engine::DOWN);
    EXPECT_EQ(items[0].line, 3);
    EXPECT_EQ(items[0].repeat, 3);
    EXPECT_EQ(items[1].repeat, 1);
    // Two copies of the DOWN item go in front, laying the list out as if DOWN were written three
    // times. Every later index below is therefore two past the item's place in the parsed list.
    items.insert(items.begin(), 2, items[0]);
    EXPECT_TRUE(items[3].scroll_mode);
    EXPECT_EQ(items[3].code, ko::engine::UP);
    EXPECT_EQ(items[4].code, 201);
    EXPECT_EQ(items[5].kind, ScriptItem::Text);
    // The text after the quote keeps its leading blanks, and the CR of the CR LF ending is not
    // part of it.
    EXPECT_EQ(items[5].text, "  two blanks");
    EXPECT_EQ(items[6].kind, ScriptItem::Key);
    EXPECT_EQ(items[7].kind, ScriptItem::Answer);
    EXPECT_EQ(items[7].answer.kind, ScriptedAnswer::Text);
    // Only the colon is dropped, so the blank after it stays in the answer.
    EXPECT_EQ(items[7].answer.text, " spaced answer");
    EXPECT_EQ(items[8].answer.kind, ScriptedAnswer::Find);
    EXPECT_EQ(items[8].answer.text, "*c");
    EXPECT_EQ(items[9].answer.kind, ScriptedAnswer::All);
    EXPECT_EQ(items[10].kind, ScriptItem::Save);
    EXPECT_EQ(items[11].kind, ScriptItem::SaveChanged);
    EXPECT_EQ(items[12].kind, ScriptItem::Stdout);
    EXPECT_EQ(items[13].kind, ScriptItem::OnFailure);
    // The argument "stop" is stored as code 1.
    EXPECT_EQ(items[13].code, 1);
    EXPECT_EQ(items[14].kind, ScriptItem::Repeat);
    EXPECT_EQ(items[14].code, ko::engine::NEXTSTR);
    EXPECT_EQ(items[15].kind, ScriptItem::Open);
    EXPECT_EQ(items[15].text, "other");
    // The 16th line counted from the top, comment and blank line included.
    EXPECT_EQ(items[15].line, 16);
}

// CR, LF and CR LF each end a line, so a line number counts the same in every form.
TEST(CommandScript, EveryLineEndEndsALine) {
    for (const char* script :
         {"DOWN 1000000\n\"typed \n\nNO_SUCH\n", "DOWN 1000000\r\"typed \r\rNO_SUCH\r",
          "DOWN 1000000\r\n\"typed \r\n\r\nNO_SUCH\r\n"}) {
        SCOPED_TRACE(script);
        const ParsedScript parsed = parse_command_script(script);
        // A bad line gives EINVAL, and its message names the line and the reason.
        EXPECT_EQ(parsed.error, EINVAL);
        EXPECT_EQ(parsed.message, "line 4: unknown command NO_SUCH");
        // The items parsed before the bad line are kept. A count as large as 1000000 is accepted,
        // and the text keeps its trailing blank.
        ASSERT_EQ(parsed.items.size(), 2u);
        EXPECT_EQ(parsed.items[0].repeat, 1000000);
        EXPECT_EQ(parsed.items[1].text, "typed ");
    }
}

TEST(CommandScript, FirstBadLineIsNamed) {
    struct Case {
        const char* script;
        const char* error;
    };
    // Each script fails at its first bad line. The cases cover a missing count, a zero count, a
    // non-numeric count and a count followed by another word, as well as codes and window numbers
    // too large for an int and arguments that are missing, extra or of the wrong kind.
    const Case cases[] = {
        {"DOWN\nNO_SUCH\n", "line 2: unknown command NO_SUCH"},
        {"DOWN 0\n", "line 1: bad repeat count"},
        {"DOWN two\n", "line 1: bad repeat count"},
        {"DOWN 2 3\n", "line 1: bad repeat count"},
        {"@12x\n", "line 1: bad code @12x"},
        // Numbers beyond an int are refused, not cut to their low bits (4294967297 is 1).
        {"@4294967297\n", "line 1: bad code @4294967297"},
        {"@99999999999999999999\n", "line 1: bad code @99999999999999999999"},
        {"!scrollbar 4294967497\n", "line 1: !scrollbar needs a code"},
        {"!switch 4294967298\n", "line 1: !switch needs a window number"},
        {"!switch two\n", "line 1: !switch needs a window number"},
        {"KEY_NOTHING\n", "line 1: unknown key KEY_NOTHING"},
        {"?maybe\n", "line 1: unknown answer ?maybe"},
        {"!save now\n", "line 1: !save takes no argument"},
        {"!on-failure later\n", "line 1: !on-failure needs stop or continue"},
        {"!repeat\n", "line 1: !repeat needs a command"},
        {"!repeat KEY_F3\n", "line 1: !repeat takes a command name, not a key"},
        {"!repeat DOWN 3\n", "line 1: unexpected 3 after !repeat"},
        {"!scrollbar\n", "line 1: !scrollbar needs a code"},
        {"!open\n", "line 1: !open needs an argument"},
        {"!jump\n", "line 1: unknown step !jump"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const ParsedScript parsed = parse_command_script(c.script);
        // Every case must fail, and the message must match word for word.
        EXPECT_TRUE(parsed.failed());
        EXPECT_EQ(parsed.message, c.error);
    }
}

} // namespace
} // namespace ko::keys
