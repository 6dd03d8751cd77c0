// Clusters, widths and the byte/display column mapping of UTF-8 lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/unicode_text.hpp"

namespace ko::platform {
namespace {

struct Line {
    const char* name;
    std::string text;
    std::vector<std::size_t> starts; // cluster starts, then the end
    std::size_t width;               // display columns of the whole line
};

class Clusters : public ::testing::TestWithParam<Line> {};

TEST_P(Clusters, StepOverEachClusterOnceAndCountItsCells) {
    const Line& c = GetParam();
    std::vector<std::size_t> forward{0};
    for (std::size_t i = 0; i < c.text.size();) {
        i = next_cluster(c.text, i);
        forward.push_back(i);
    }
    EXPECT_EQ(forward, c.starts);
    std::vector<std::size_t> backward{c.text.size()};
    for (std::size_t i = c.text.size(); i > 0;) {
        i = previous_cluster(c.text, i);
        backward.insert(backward.begin(), i);
    }
    EXPECT_EQ(backward, c.starts);
    // Every byte inside a cluster belongs to the cluster that starts before it.
    for (std::size_t k = 0; k + 1 < c.starts.size(); ++k)
        for (std::size_t b = c.starts[k]; b < c.starts[k + 1]; ++b)
            EXPECT_EQ(cluster_start(c.text, b), c.starts[k]) << "byte " << b;
    EXPECT_EQ(display_width(c.text), c.width);
    EXPECT_TRUE(is_valid_utf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Clusters,
    ::testing::Values(
        Line{"Ascii", "ab c", {0, 1, 2, 3, 4}, 4},
        Line{"Accents", "caf\xc3\xa9", {0, 1, 2, 3, 5}, 4},
        Line{"Combining", "e\xcc\x81x", {0, 3, 4}, 2},
        Line{"Cjk", "\xe6\x97\xa5\xe6\x9c\xac", {0, 3, 6}, 4},
        Line{"Hangul", "\xed\x95\x9c", {0, 3}, 2}, Line{"Emoji", "\xf0\x9f\x98\x80!", {0, 4, 5}, 3},
        // Family: man ZWJ woman ZWJ girl is one cluster of two cells.
        Line{"ZwjSequence",
             "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
             {0, 18},
             2},
        Line{"Flag",
             "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa\xf0\x9f\x87\xab\xf0\x9f\x87\xb7",
             {0, 8, 16},
             4},
        // Devanagari ki (a letter and its spacing vowel sign) takes two cells, as terminals
        // draw it; with a non-spacing mark the cluster keeps its letter's one cell.
        Line{"SpacingMark", "\xe0\xa4\x95\xe0\xa4\xbfx", {0, 6, 7}, 3},
        Line{"NonSpacingMark", "\xe0\xa4\x95\xe0\xa5\x81x", {0, 6, 7}, 2},
        // Clusters whose last character is a spacing vowel of its own (a spacing mark by its
        // cluster rules, a letter by its category): terminals give it a cell beside its
        // letter. Thai nam (no, mai tho, sara am), Lao kam (ko, sara am), Tamil ko (ka, sign
        // o), Bengali ka (ka, sign aa).
        Line{"ThaiSaraAm", "\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xb3x", {0, 9, 10}, 3},
        Line{"LaoSaraAm", "\xe0\xba\x81\xe0\xba\xb3x", {0, 6, 7}, 3},
        Line{"TamilSignO", "\xe0\xae\x95\xe0\xaf\x8ax", {0, 6, 7}, 3},
        Line{"BengaliSignAa", "\xe0\xa6\x95\xe0\xa6\xbex", {0, 6, 7}, 3},
        // A Thai vowel that follows its letter as a letter of its own (sara aa) is a cluster
        // and a cell of its own.
        Line{"ThaiSaraAa", "\xe0\xb8\x81\xe0\xb8\xb2", {0, 3, 6}, 2},
        // An accent with no letter under it and a zero-width space take a cell each.
        Line{"MarkWithoutALetter",
             "\xcc\x81"
             "a\xe2\x80\x8b",
             {0, 2, 3, 6},
             3},
        Line{"CrLf", "a\r\nb", {0, 1, 3, 4}, 4}),
    [](const ::testing::TestParamInfo<Line>& info) { return std::string(info.param.name); });

TEST(DisplayColumns, MapBothWaysAndSnapToTheStartOfAWideCharacter) {
    const std::string text = "a\xe6\x97\xa5"
                             "b"; // a 日 b: columns 0, 1-2, 3
    EXPECT_EQ(display_width(text, 0), 0U);
    EXPECT_EQ(display_width(text, 1), 1U);
    EXPECT_EQ(display_width(text, 4), 3U);
    EXPECT_EQ(offset_at_display_column(text, 0), 0U);
    EXPECT_EQ(offset_at_display_column(text, 1), 1U);
    EXPECT_EQ(offset_at_display_column(text, 2), 1U); // the second cell of 日
    EXPECT_EQ(offset_at_display_column(text, 3), 4U);
    // Behind the end one byte a cell, as the cursor pads with blanks.
    EXPECT_EQ(offset_at_display_column(text, 6), 7U);
    EXPECT_EQ(display_width(text, 7), 6U);
}

// Which clusters terminals draw over cells of their own choosing: emoji sequences and
// letters with spacing marks; plain letters, wide CJK and non-spacing accents they agree on.
TEST(TerminalWidth, MayDifferForEmojiSequencesAndSpacingMarks) {
    struct Case {
        const char* name;
        std::string cluster;
        bool may_differ;
    };
    const Case cases[] = {
        {"ascii", "a", false},
        {"accented letter", "\xc3\xa9", false},
        {"letter with combining acute", "e\xcc\x81", false},
        {"thai with a vowel mark above", "\xe0\xb8\xaa\xe0\xb8\xb1", false},
        {"cjk", "\xe4\xb8\xad", false},
        {"copyright sign (a pictograph drawn narrow)", "\xc2\xa9", false},
        {"one wide emoji", "\xf0\x9f\x98\x80", true},
        {"skin-tone modifier", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", true},
        {"zwj sequence", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x92\xbb", true},
        {"flag", "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7", true},
        {"presentation selector", "\xe2\x9d\xa4\xef\xb8\x8f", true},
        {"devanagari spacing vowel sign", "\xe0\xa4\x95\xe0\xa4\xbf", true},
        {"thai sara am", "\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xb3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminal_width_may_differ(c.cluster), c.may_differ) << c.name;
}

TEST(Validity, RejectsWhatIsNotUtf8) {
    for (const char* bad :
         {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "a\x80"})
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
}

TEST(CaseAndWords, FollowUnicode) {
    EXPECT_EQ(to_upper_code_point(U'\u03b1'), U'\u0391');
    EXPECT_EQ(to_lower_code_point(U'\u0416'), U'\u0436');
    EXPECT_TRUE(is_alphanumeric_code_point(U'\u65e5'));
    EXPECT_TRUE(is_alphanumeric_code_point(U'\u0663')); // Arabic-Indic digit three
    EXPECT_FALSE(is_alphanumeric_code_point(U'\u3002'));
    EXPECT_EQ(code_point_name(U'\u03b1'), "U+03B1");
}

} // namespace
} // namespace ko::platform
