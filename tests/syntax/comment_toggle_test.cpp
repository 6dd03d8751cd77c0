#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "syntax/comment_toggle.hpp"

namespace ko::syntax {
namespace {

using Lines = std::vector<std::string>;

struct ToggleCase {
    const char* language;
    Lines before;
    Lines after; // empty: nothing to do
};

TEST(CommentToggle, Table) {
    const ToggleCase cases[] = {
        // One line, at its indentation, and back.
        {"c", {"    int x;"}, {"    // int x;"}},
        {"c", {"    // int x;"}, {"    int x;"}},
        {"c", {"\t//int x;"}, {"\tint x;"}},
        // Lines at the smallest indentation of them; a blank line stays as it is.
        {"python", {"if a:", "    b()", "", "  "}, {"# if a:", "#     b()", "", "  "}},
        {"python", {"    b()", "  c()"}, {"  #   b()", "  # c()"}},
        // Mixed commented and plain lines: all are commented.
        {"bash", {"# echo a", "echo b"}, {"# # echo a", "# echo b"}},
        {"bash", {"# # echo a", "# echo b"}, {"# echo a", "echo b"}},
        {"yaml", {"a: 1", "  b: 2"}, {"# a: 1", "#   b: 2"}},
        // Block markers where the language has no line comments.
        {"html", {"  <p>x</p>"}, {"  <!-- <p>x</p> -->"}},
        {"html", {"  <!-- <p>x</p> -->  "}, {"  <p>x</p>  "}},
        {"css", {"a { }", "b { }"}, {"/* a { } */", "/* b { } */"}},
        {"css", {"/*a { }*/"}, {"a { }"}},
        {"markdown", {"<!-- -->"}, {""}},
        // Nothing to do: no comments in the language, or only blank lines.
        {"json", {"{}"}, {}},
        {"c", {"", "   "}, {}},
    };
    for (const ToggleCase& c : cases) {
        const std::optional<Lines> result =
            toggle_comments(c.before, find_language(c.language)->comments);
        if (c.after.empty()) {
            EXPECT_FALSE(result) << c.language << ": " << c.before.front();
            continue;
        }
        ASSERT_TRUE(result) << c.language << ": " << c.before.front();
        EXPECT_EQ(*result, c.after) << c.language << ": " << c.before.front();
    }
}

// Commenting then uncommenting gives back every byte of lines that had no marker.
TEST(CommentToggle, RoundTrip) {
    const Lines lines = {"\tint a;", "", "\t  if (a) {", "\t  }", "\t"};
    for (const char* language : {"c", "python", "html", "css"}) {
        const CommentMarkers& markers = find_language(language)->comments;
        const auto commented = toggle_comments(lines, markers);
        ASSERT_TRUE(commented);
        EXPECT_NE(*commented, lines);
        const auto back = toggle_comments(*commented, markers);
        ASSERT_TRUE(back);
        EXPECT_EQ(*back, lines) << language;
    }
}

} // namespace
} // namespace ko::syntax
