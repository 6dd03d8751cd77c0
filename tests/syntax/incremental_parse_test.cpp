#include <gtest/gtest.h>

#include <random>
#include <string>

#include "syntax/syntax_tree.hpp"
#include "syntax_support.hpp"

namespace ko::syntax {
namespace {

using testing::query_dir;

struct EditCase {
    const char* language;
    const char* text;
    std::vector<std::string> pieces; // what the random edits insert
};

// Random edits, each applied to one tree incrementally and to a fresh parse of the same text:
// both trees, and the colours of both, must be the same after every edit.
TEST(IncrementalParse, RandomEditsEqualAFreshParse) {
    const EditCase cases[] = {
        {"c",
         "#include <stdio.h>\n/* note */\nint main(void) {\n    if (x) { return \"s\"; }\n}\n",
         {"{", "}", "\"", "/*", "*/", "\n", "int y;", " ", "if (", ")", "// c\n", "é"}},
        {"python",
         "def f(a):\n    if a:\n        return 'x'\n    return \"\"\"doc\"\"\"\n",
         {"\n", "    ", "'", "\"\"\"", "def g():\n", ":", "# c", "pass", "\t", "(", ")"}},
        {"bash",
         "if [ -n \"$1\" ]; then\n  echo $(ls)\nfi\n<<EOF\nx\nEOF\n",
         {"\"", "$(", ")", "fi\n", "if ", "'", "\n", "EOF\n", "#"}},
        {"yaml", "a:\n  - b: 1\n  - 'c'\nd: |\n  text\n", {"\n", "  ", "- ", ": ", "'", "#", "x"}},
    };
    std::mt19937 random(20261214);
    int compared_trees = 0;
    for (const EditCase& c : cases) {
        const Language& language = *find_language(c.language);
        SyntaxTree kept;
        ASSERT_FALSE(kept.load(language, query_dir()).failed());
        std::string text = c.text;
        ASSERT_FALSE(kept.parse(reader_of(text), text.size()).failed());
        for (int step = 0; step < 100; ++step) {
            const std::uint32_t start = random() % (text.size() + 1);
            const std::uint32_t removed_size =
                std::min<std::uint32_t>(random() % 4, text.size() - start);
            const std::string removed = text.substr(start, removed_size);
            const std::string inserted =
                random() % 3 == 0 ? std::string() : c.pieces[random() % c.pieces.size()];
            const TextPoint at = point_after({}, std::string_view(text).substr(0, start));
            text.replace(start, removed_size, inserted);
            kept.edit(edit_of(start, at, removed, inserted));
            ASSERT_FALSE(kept.reparse(reader_of(text), text.size()).failed());

            SyntaxTree fresh;
            ASSERT_FALSE(fresh.load(language, query_dir()).failed());
            ASSERT_FALSE(fresh.parse(reader_of(text), text.size()).failed());
            // Recovery from a syntax error may nest its error nodes another way when it
            // starts from an old tree; a tree without errors is the same tree.
            if (!fresh.has_error()) {
                ASSERT_EQ(kept.tree_text(), fresh.tree_text())
                    << c.language << " after step " << step << ":\n"
                    << text;
                ++compared_trees;
            }
            ASSERT_EQ(kept.spans(0, text.size(), reader_of(text)),
                      fresh.spans(0, text.size(), reader_of(text)))
                << c.language << " after step " << step << ":\n"
                << text;
        }
    }
    EXPECT_GT(compared_trees, 40); // enough of the random texts parse without an error
}

TEST(IncrementalParse, EditPoints) {
    const TextEdit change = edit_of(4, TextPoint{1, 2}, "ab\ncd", "x\n\nyz");
    EXPECT_EQ(change.old_end, 9u);
    EXPECT_EQ(change.new_end, 9u);
    EXPECT_EQ(change.old_end_point.row, 2u);
    EXPECT_EQ(change.old_end_point.column, 2u);
    EXPECT_EQ(change.new_end_point.row, 3u);
    EXPECT_EQ(change.new_end_point.column, 2u);
    const TextEdit typed = edit_of(0, TextPoint{0, 5}, "", "abc");
    EXPECT_EQ(typed.new_end_point.row, 0u);
    EXPECT_EQ(typed.new_end_point.column, 8u);
}

} // namespace
} // namespace ko::syntax
