// The marks drawn over the text in a real terminal: every hit of the last search in yellow and
// the one at the caret in bright yellow, the bracket matching the one at the caret in cyan,
// each gone when its toggle turns it off (F6 /, F6 %).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup_test_helpers.hpp"
#include "tmux_editor.hpp"

namespace ko::startup::testing {
namespace {

TEST(ScreenMarksTmux, SearchHitsAndTheCurrentHitInTheirColours) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "one cat\ntwo cat cat\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    editor.keys({"C-f"});
    ASSERT_TRUE(editor.wait_for_text("Find what:"));
    editor.answer_prompt("cat");
    ASSERT_TRUE(editor.wait_for_text("\"cat\" on line 1 col 5"));
    // The hit at the caret black on bright yellow, the others black on yellow.
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        const std::string rows = editor.styled_rows(1, 2);
        return contains(rows, "103mcat") && contains(rows, "[43mcat");
    })) << editor.styled_rows(1, 2);
    // Moving the caret off the hit: it becomes an ordinary hit.
    editor.keys({"End"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return !contains(editor.styled_rows(1, 2), "103m");
    })) << editor.styled_rows(1, 2);
    // MISC H turns the marks off.
    editor.keys({"F6", "/"});
    ASSERT_TRUE(editor.wait_for_text("Search hits are not shown"));
    EXPECT_FALSE(contains(editor.styled_rows(1, 2), "43m")) << editor.styled_rows(1, 2);
    EXPECT_TRUE(editor.quit_discarding(false));
}

TEST(ScreenMarksTmux, MatchingBracketInCyanFollowsTheCaret) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "f(a[1]) x\n");
    ASSERT_TRUE(editor.start(80, 24, {"a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("^Q quit"));
    // On "(": its ")" is marked.
    editor.keys({"Right"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return contains(editor.styled_rows(1, 1), "[46m)");
    })) << editor.styled_rows(1, 1);
    // On "[": now "]" is marked, and ")" no more.
    editor.keys({"Right", "Right"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        const std::string row = editor.styled_rows(1, 1);
        return contains(row, "[46m]") && !contains(row, "[46m)");
    })) << editor.styled_rows(1, 1);
    // Away from every bracket: no mark.
    editor.keys({"End"});
    ASSERT_TRUE(editor.wait_for([&](const std::string&) {
        return !contains(editor.styled_rows(1, 1), "46m");
    })) << editor.styled_rows(1, 1);
    EXPECT_TRUE(editor.quit_discarding(false));
}

// -num shows the gutter from the start; a click lands on the character under it, behind the
// gutter; F6 # takes the gutter away and the text moves back to the first column.
TEST(ScreenMarksTmux, LineNumbersInTheGutterAndAClickBehindIt) {
    SKIP_WITHOUT_TMUX();
    TmuxEditor editor;
    editor.home().write("a.txt", "alpha beta\nsecond\n");
    ASSERT_TRUE(editor.start(80, 24, {"-num", "a.txt"}));
    ASSERT_TRUE(editor.wait_for_text("  1 alpha beta"));
    EXPECT_TRUE(editor.wait_for_text("  2 second"));
    EXPECT_EQ(editor.cursor(), std::make_pair(4, 1));
    // Row 2 (the first text row), terminal column 11: the gutter's four cells, then "alpha "
    // and the click on "b".
    editor.bytes("\x1b[<0;11;2M\x1b[<0;11;2m");
    ASSERT_TRUE(editor.wait_for_text("Col: 7"));
    EXPECT_EQ(editor.cursor(), std::make_pair(10, 1));
    editor.type("X");
    ASSERT_TRUE(editor.wait_for_text("  1 alpha Xbeta"));
    editor.keys({"F6", "#"});
    ASSERT_TRUE(editor.wait_for_text("Line numbers are not shown"));
    ASSERT_TRUE(editor.wait_for([](const std::string& s) { return contains(s, "\nalpha Xbeta"); }));
    EXPECT_EQ(editor.cursor(), std::make_pair(7, 1));
    EXPECT_TRUE(editor.quit_discarding());
}

// A C file, a shell script and a YAML file coloured by their languages at once; -syntax= names
// the language whatever the file's name.
TEST(ScreenMarksTmux, FilesAreColouredByTheirLanguage) {
    SKIP_WITHOUT_TMUX();
    const struct {
        const char* name;
        const char* text;
        const char* coloured; // an escape sequence and the text it colours
        const char* option = "";
    } cases[] = {
        {"a.c", "int main(void) {\n    return 0; /* done */\n}\n", "35mreturn"},
        {"a.c", "int main(void) {\n    return 0; /* done */\n}\n", "90m/* done */"},
        {"run", "#!/bin/sh\nif true; then echo \"hi\"; fi\n", "35mif"},
        {"run", "#!/bin/sh\nif true; then echo \"hi\"; fi\n", "31m\"hi\""},
        {"c.yaml", "# note\nname: ko\n", "90m# note"},
        {"notes.txt", "def f():\n    return 1\n", "35mdef", "-syntax=python"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.coloured);
        TmuxEditor editor;
        editor.home().write(c.name, c.text);
        std::vector<std::string> args = {c.name};
        if (*c.option) args.insert(args.begin(), c.option);
        ASSERT_TRUE(editor.start(80, 24, args));
        ASSERT_TRUE(editor.wait_for_text("^Q quit"));
        ASSERT_TRUE(editor.wait_for([&](const std::string&) {
            return contains(editor.styled_rows(1, 3), c.coloured);
        })) << editor.styled_rows(1, 3);
        EXPECT_TRUE(editor.quit_discarding(false));
    }
    // -syntax=none: the C file stays plain.
    TmuxEditor editor;
    editor.home().write("a.c", "int main(void) { return 0; }\n");
    ASSERT_TRUE(editor.start(80, 24, {"-syntax=none", "a.c"}));
    ASSERT_TRUE(editor.wait_for_text("int main"));
    EXPECT_FALSE(contains(editor.styled_rows(1, 1), "35m")) << editor.styled_rows(1, 1);
    EXPECT_TRUE(editor.quit_discarding(false));
}

} // namespace
} // namespace ko::startup::testing
