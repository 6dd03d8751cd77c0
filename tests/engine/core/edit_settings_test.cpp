// Tab stops, word characters, word moves and the CODE answers.

#include <climits>

#include "engine/navigation/word_chars.hpp"
#include "engine/screen/number_text.hpp"
#include "engine/typing/tab_stops.hpp"
#include "engine/typing_fixture.hpp"

namespace ko::engine::testing {
namespace {

// The expected result of parse_tabs on text: status 0 when the text is taken and 1 when it is
// refused, then the stops, spacing and last column the settings hold afterwards.
struct TabCase {
    const char* text;
    int status;
    std::vector<std::int32_t> stops;
    std::int32_t spacing;
    std::int32_t last_column;
    const char* message; // "" when none
};

// Parsing starts from spacing 3 and last column 9, which an error keeps.
const TabCase kTabCases[] = {
    {"5:12:37:6S70E", 0, {5, 12, 37}, 6, 70, ""},
    {"", 0, {}, 8, 0, ""},
    {"0S", 0, {}, 8, 0, ""},
    {"12", 0, {12}, 8, 0, ""},
    {"5:12", 0, {5, 12}, 0, 0, ""},
    {"5:5:", 0, {5, 5}, 0, 0, ""},
    {"4s20e", 0, {}, 4, 20, ""},
    {"5:3", 1, {}, 3, 9, "Illegal tab value specified (not ascending)"},
    {"5:0:7", 1, {}, 3, 9, "Illegal tab value specified (value=0)"},
    {"4S5S", 1, {}, 3, 9, "Tabvalue is set more than once"},
    {"70E80E", 1, {}, 3, 9, "Lastcolumn is set more than once"},
    {"5x", 1, {}, 3, 9, "Illegal tab value specified"},
    {"5::6", 1, {}, 3, 9, "Illegal tab value specified"},
    {"4294967301", 1, {}, 3, 9, "Illegal tab value specified"},
};

class TabCases : public TypingTest, public ::testing::WithParamInterface<TabCase> {};

// The settings begin as stops {1, 2}, spacing 3 and last column 9. A taken text replaces all three
// ("12" leaves spacing 8 and last column 0, "5:12" leaves spacing 0). A refused text clears the
// stops but keeps 3 and 9.
TEST_P(TabCases, ParseTabs) {
    const TabCase& c = GetParam();
    TabSettings settings{{1, 2}, 3, 9};
    EXPECT_EQ(parse_tabs(c.text, settings), c.status);
    EXPECT_EQ(settings.stops, c.stops);
    EXPECT_EQ(settings.spacing, c.spacing);
    EXPECT_EQ(settings.last_column, c.last_column);
    // Only the rows that have a message check the message line.
    if (*c.message) {
        EXPECT_EQ(screen.message_line(), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(Tabs, TabCases, ::testing::ValuesIn(kTabCases));

// The one-argument parse_tabs sets the engine's own settings. From column 1, tabs reach 5, 12 and
// 37, then step by spacing 6 to 43 and 49.
TEST_F(TypingTest, TabWalksTheStopsThenTheSpacing) {
    ASSERT_EQ(parse_tabs("5:12:37:6S70E"), 0);
    EXPECT_EQ(engine().options.last_column, 70);
    start({""});
    std::vector<int> columns;
    for (int i = 0; i < 5; ++i) {
        run(TAB);
        columns.push_back(cursor_column());
    }
    EXPECT_EQ(columns, (std::vector<int>{5, 12, 37, 43, 49}));
}

struct BackTabCase {
    std::vector<std::int32_t> stops;
    std::int32_t spacing;
    int from;
    int to;
};

// With stops 5, 12 and 37 and spacing 6 after them, 49 goes back to 43 and 40 to 37. From the
// first stop or before it the answer is column 1, and spacing 0 leaves only the stops.
const BackTabCase kBackTabCases[] = {
    {{5, 12, 37}, 6, 49, 43}, {{5, 12, 37}, 6, 45, 43},
    {{5, 12, 37}, 6, 40, 37}, {{5, 12, 37}, 6, 37, 12},
    {{5, 12, 37}, 6, 12, 5},  {{5, 12, 37}, 6, 5, 1},
    {{5, 12, 37}, 6, 3, 1},   {{}, 8, 17, 9},
    {{}, 8, 12, 9},           {{}, 8, 5, 1},
    {{5, 12}, 0, 20, 12},     {{}, 0, 20, 1},
};

class BackTabCases : public TypingTest, public ::testing::WithParamInterface<BackTabCase> {};

TEST_P(BackTabCases, PreviousStop) {
    const BackTabCase& c = GetParam();
    // The third field, 0, is the last column.
    EXPECT_EQ(previous_tab_stop({c.stops, c.spacing, 0}, c.from), c.to);
}

INSTANTIATE_TEST_SUITE_P(Tabs, BackTabCases, ::testing::ValuesIn(kBackTabCases));

// Spacing counts from the last stop: with stops 5 and 12 and spacing 4, both 12 and 14 go to 16.
// With spacing 8 alone the stops are 1 + 8k, so from INT_MAX the next is 1 + 8·268435456 =
// 2147483649, which is expected as a 64-bit value.
TEST(NextTabStop, FollowsStopsAndSpacing) {
    const TabSettings settings{{5, 12}, 4, 0};
    EXPECT_EQ(next_tab_stop(settings, 1), 5);
    EXPECT_EQ(next_tab_stop(settings, 5), 12);
    EXPECT_EQ(next_tab_stop(settings, 12), 16);
    EXPECT_EQ(next_tab_stop(settings, 14), 16);
    EXPECT_EQ(next_tab_stop({{}, 8, 0}, 1), 9);
    EXPECT_EQ(next_tab_stop({{}, 8, 0}, 9), 17);
    EXPECT_EQ(next_tab_stop({{5}, 0, 0}, 5), 0);
    EXPECT_EQ(next_tab_stop({{}, 8, 0}, INT_MAX), std::int64_t{INT_MAX} + 2);
}

TEST_F(TypingTest, BackTabAtColumnOneDoesNothing) {
    start({"abc"});
    run(BTAB);
    EXPECT_EQ(cursor_column(), 1);
}

// A wordchars text with its status, and the bytes that must and must not be word characters
// afterwards.
struct WordCharsCase {
    const char* text;
    int status;
    const char* word;     // bytes that must be word characters
    const char* not_word; // bytes that must not
};

// Items are single bytes or ranges, split by commas, and "-" alone is a byte; "z-\xC0" runs
// through 7Fh to C0h. The refused rows are a descending range, two bytes without a comma, an open
// range and an empty item.
const WordCharsCase kWordCharsCases[] = {
    {"a-z,A-Z,0-9,_", 0, "azAZ09_", "-,. \xC0\xFF"},
    {"x", 0, "x", "yaz"},
    {"-", 0, "-", "a"},
    {"z-\xC0", 0, "z\x7f\xC0", "y\xC1"},
    {"z-a", 1, "az\xC0\xFF_", "-"},
    {"ab", 1, "az", ""},
    {"a-", 1, "az", ""},
    {"a,,b", 1, "az", ""},
};

class WordCharsCases : public TypingTest, public ::testing::WithParamInterface<WordCharsCase> {};

TEST_P(WordCharsCases, ParseWordchars) {
    const WordCharsCase& c = GetParam();
    EXPECT_EQ(parse_wordchars(c.text), c.status);
    for (const char* p = c.word; *p; ++p) {
        EXPECT_TRUE(is_word_char(static_cast<unsigned char>(*p)))
            << int(static_cast<unsigned char>(*p));
    }
    for (const char* p = c.not_word; *p; ++p) {
        EXPECT_FALSE(is_word_char(static_cast<unsigned char>(*p)))
            << int(static_cast<unsigned char>(*p));
    }
    // A refused text is quoted back in the message.
    if (c.status != 0) {
        EXPECT_EQ(screen.message_line(),
                  "word character string \"" + std::string(c.text) + "\" has wrong format");
    }
}

INSTANTIATE_TEST_SUITE_P(Words, WordCharsCases, ::testing::ValuesIn(kWordCharsCases));

// A 50-character text is cut to its first 39 characters in the message.
TEST_F(TypingTest, WrongWordcharsMessageShowsAtMost39Characters) {
    const std::string text(50, 'q');
    EXPECT_EQ(parse_wordchars(text), 1);
    EXPECT_EQ(screen.message_line(),
              "word character string \"" + std::string(39, 'q') + "\" has wrong format");
}

struct WordMoveCase {
    const char* text;
    int from;
    int direction;
    int to;
};

// In "ab,  cd" a forward move from 1 stops at the comma (3), from there at "c" (6), then at 8,
// behind the seven characters, which no later start goes past. The byte E9h stays inside its word,
// and the tab counts as one column.
const WordMoveCase kWordMoveCases[] = {
    {"ab,  cd", 1, 1, 3},
    {"ab,  cd", 3, 1, 6},
    {"ab,  cd", 6, 1, 8},
    {"ab,  cd", 8, 1, 8},
    {"ab,  cd", 20, 1, 8},
    {"  ab", 1, 1, 3},
    {"ab\xE9"
     "c d",
     1, 1, 6},
    {"ab\tcd", 1, 1, 4},
    {"ab,  cd", 8, -1, 6},
    {"ab,  cd", 6, -1, 3},
    {"ab,  cd", 3, -1, 1},
    {"ab,  cd", 1, -1, 1},
    {"ab,  cd", 30, -1, 6},
    {"ab cd", 5, -1, 4},
    {"   ab", 3, -1, 1},
    {"", 5, -1, 1},
    {"", 1, 1, 1},
};

class WordMoveCases : public TypingTest, public ::testing::WithParamInterface<WordMoveCase> {};

TEST_P(WordMoveCases, WordMove) {
    const WordMoveCase& c = GetParam();
    EXPECT_EQ(word_move_in(c.text, c.from, c.direction), c.to);
}

INSTANTIATE_TEST_SUITE_P(Words, WordMoveCases, ::testing::ValuesIn(kWordMoveCases));

struct CodeCase {
    const char* answer;
    int code;
};

// "^" with a letter gives its control code, and "^" alone is itself. "\x" takes hex, a leading 0
// takes octal (so "\09" is refused), and other digits are decimal up to 255. "\4294967361" is 2^32
// + 65 and is refused.
const CodeCase kCodeCases[] = {
    {"A", 65},      {"^", 94},     {"^a", 1},
    {"^?", 127},    {"^_", 31},    {"^@", 0},
    {"^1", -1},     {"^ab", -1},   {"\\\\", 92},
    {"\\a", 7},     {"\\b", 8},    {"\\f", 12},
    {"\\n", 10},    {"\\r", 13},   {"\\t", 9},
    {"\\v", 11},    {"\\x41", 65}, {"\\xff", 255},
    {"\\x100", -1}, {"\\x", -1},   {"\\012", 10},
    {"\\09", -1},   {"\\0", 0},    {"\\65", 65},
    {"\\255", 255}, {"\\256", -1}, {"\\4294967361", -1},
    {"\\-1", -1},   {"\\ 5", -1},  {"ab", -1},
    {"\xE9", 233},
};

class CodeCases : public ::testing::TestWithParam<CodeCase> {};

TEST_P(CodeCases, ParseCharCode) {
    EXPECT_EQ(parse_char_code(GetParam().answer), GetParam().code) << GetParam().answer;
}

INSTANTIATE_TEST_SUITE_P(Code, CodeCases, ::testing::ValuesIn(kCodeCases));

// 2147483648 is one over the maximum and 4294967301 is 2^32 + 5; a sign, a leading blank or no
// digit at all is refused.
TEST(ParseDecimal, RefusesOverflowSignsAndBlanks) {
    std::int64_t value = 0;
    EXPECT_TRUE(parse_decimal("2147483647", INT32_MAX, value));
    EXPECT_EQ(value, INT32_MAX);
    EXPECT_FALSE(parse_decimal("2147483648", INT32_MAX, value));
    EXPECT_FALSE(parse_decimal("4294967301", INT32_MAX, value));
    EXPECT_FALSE(parse_decimal("-1", INT32_MAX, value));
    EXPECT_FALSE(parse_decimal(" 1", INT32_MAX, value));
    EXPECT_FALSE(parse_decimal("", INT32_MAX, value));
}

} // namespace
} // namespace ko::engine::testing
