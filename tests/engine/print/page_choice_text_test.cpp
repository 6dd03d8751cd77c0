// The page range and copies typed on the message line: the forms read, and what is refused
// leaves the choice as it was.

#include "engine/print/page_choice_text.hpp"

#include <gtest/gtest.h>

namespace ko::engine {
namespace {

// Each text starts from a choice whose pages are both 9, a value no accepted row yields. A refused
// text must return false and leave both pages at 9. An accepted one returns true and writes the
// pages. "all" and the empty text give 0 and 0, and "4-" leaves the end page 0.
TEST(PageChoiceText, ReadsRangesAndRefusesTheRest) {
    struct Case {
        const char* text;
        bool read;
        int from;
        int to;
    };
    const Case cases[] = {
        {"all", true, 0, 0},    {"", true, 0, 0},    {" 3 ", true, 3, 3},  {"3-5", true, 3, 5},
        {"3 - 5", true, 3, 5},  {"4-", true, 4, 0},  {"5-3", false, 9, 9}, {"0", false, 9, 9},
        {"-2", false, 9, 9},    {"2x", false, 9, 9}, {"x", false, 9, 9},   {"1-2-3", false, 9, 9},
        {"70000", false, 9, 9},
    };
    for (const Case& c : cases) {
        PageChoice choice;
        choice.from_page = choice.to_page = 9;
        EXPECT_EQ(parse_page_range(c.text, choice), c.read) << c.text;
        EXPECT_EQ(choice.from_page, c.from) << c.text;
        EXPECT_EQ(choice.to_page, c.to) << c.text;
    }
}

TEST(PageChoiceText, ReadsCopiesFromOneTo999) {
    const std::pair<const char*, int> cases[] = {{"1", 1},    {" 12", 12}, {"999", 999}, {"0", 7},
                                                 {"1000", 7}, {"two", 7},  {"", 7}};
    for (const auto& [text, copies] : cases) {
        PageChoice choice;
        // Copies start at 7, so every refused answer ("0", "1000", "two", the empty text) shows up
        // as an unchanged 7. The result of parse_copies is not checked here.
        choice.copies = 7;
        parse_copies(text, choice);
        EXPECT_EQ(choice.copies, copies) << text;
    }
}

} // namespace
} // namespace ko::engine
