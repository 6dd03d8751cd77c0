// Find and replace through the command loop: what a run leaves in the text, the marks that
// follow it, the undo of a whole run, and a long run stopped by the user.

#include "engine/search/match_list.hpp"
#include "engine/search/search_state.hpp"

#include "engine/typing_fixture.hpp"

namespace ko::engine::testing {
namespace {

using Lines = std::vector<std::string>;

// Drives find and replace through the command loop, checking what a run leaves in the text, the
// marker and block bounds, the messages and the undo of a whole run. Each test starts a window,
// queues scripted dialog answers on `host` in the order the dialog asks for them, then runs one
// command. The interrupt hook counts its calls in the two globals, which outlive a single test, so
// each test that installs it resets both first.
int g_interrupt_questions = 0;
int g_interrupt_at = 0;

// True only on the call whose count equals `g_interrupt_at`: with 2 the first look lets the run go
// on and the second stops it.
bool interrupt_on_question() {
    return ++g_interrupt_questions == g_interrupt_at;
}

class SearchCommandTest : public TypingTest {
  protected:
    // Answers come in the dialog's order: letters, search text, replacement; the default "*" runs
    // without questions.
    void replace_all(const std::string& search, const std::string& replacement,
                     const std::string& letters = "*") {
        host.answers.push_back({ScriptedAnswer::Find, letters});
        host.answers.push_back({ScriptedAnswer::Text, search});
        host.answers.push_back({ScriptedAnswer::Text, replacement});
        run(REPLSTR);
    }
};

TEST_F(SearchCommandTest, MarksBehindAHitFollowTheReplacement) {
    start({"alpha beta gamma", "alpha"});
    engine().values.markers[1] = {1, 12, 0}; // on "gamma"
    engine().values.block_begin = {1, 7, 0};
    engine().values.block_end = {2, 3, 0};
    replace_all("alpha", "a");
    EXPECT_EQ(lines(), (Lines{"a beta gamma", "a"}));
    EXPECT_EQ(engine().values.markers[1], (Position{1, 8, 0}));
    EXPECT_EQ(engine().values.block_begin, (Position{1, 3, 0}));
    EXPECT_EQ(engine().values.block_end, (Position{2, 1, 0}));
}

TEST_F(SearchCommandTest, CutAtTheLastColumnKeepsTheTextBehindTheHit) {
    start({"ab 1234"});
    engine().options.last_column = 10;
    replace_all("ab", "abcdef");
    // With 10 bytes allowed, the full replacement would make 11, so "abcdef" loses its last byte
    // while " 1234" behind the hit stays whole.
    EXPECT_EQ(lines(), Lines{"abcde 1234"});
    EXPECT_TRUE(was_shown("\"ab\" 1 time(s) replaced by \"abcdef\" (1 time(s) truncated !)"));
}

TEST_F(SearchCommandTest, ALongRunStopsWhenAskedAndUndoesAsOneStep) {
    const Lines text(5000, "alpha and alpha");
    start(text);
    g_interrupt_questions = 0;
    g_interrupt_at = 2;
    engine().hooks.interrupt_requested = interrupt_on_question;
    replace_all("alpha", "omega");
    // The clock is read every 1024 replacements: the second look stops the run.
    const SearchState& s = search_state();
    // Two hits a line make 2048 replacements exactly 1024 lines: index 1023 is the last replaced
    // line and index 1024 the first untouched one.
    EXPECT_EQ(s.replaced, 2048);
    EXPECT_TRUE(was_shown("\"alpha\" 2048 time(s) replaced by \"omega\""));
    const Lines after = lines();
    EXPECT_EQ(after[0], "omega and omega");
    EXPECT_EQ(after[1023], "omega and omega");
    EXPECT_EQ(after[1024], "alpha and alpha");
    run(MISC_U);
    EXPECT_EQ(lines(), text);
}

TEST_F(SearchCommandTest, AnInterruptedSearchLeavesTheCursor) {
    Lines text(3000, "nothing");
    text.push_back("needle");
    start(text, 1, 3);
    g_interrupt_questions = 0;
    g_interrupt_at = 1;
    engine().hooks.interrupt_requested = interrupt_on_question;
    host.answers.push_back({ScriptedAnswer::Find, ""});
    host.answers.push_back({ScriptedAnswer::Text, "needle"});
    run(FINDSTR);
    EXPECT_EQ(cursor(), (Position{1, 3, 0}));
    EXPECT_EQ(screen.message_line(), "Search interrupted");
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(SearchCommandTest, ReplaceAllMovesForwardOverLongReplacements) {
    start({"aXa", "a"});
    replace_all("a", "aa");
    EXPECT_EQ(lines(), (Lines{"aaXaa", "aa"}));
    run(FBEGIN);
    replace_all("(a*)", "<\\1>", "r*");
    // Each run of a's is wrapped once; no empty hit of "a*" adds brackets beside X or at a line's
    // end.
    EXPECT_EQ(lines(), (Lines{"<aa>X<aa>", "<aa>"}));
}

TEST_F(SearchCommandTest, WithoutAWindowOnlyFindInFilesIsOffered) {
    host.answers.push_back({ScriptedAnswer::Find, ""});
    host.answers.push_back({ScriptedAnswer::Text, "x"});
    host.answers.push_back({ScriptedAnswer::Text, "*.none"});
    host.answers.push_back({ScriptedAnswer::Text, "no such directory"});
    run(FINDSTR);
    // The dialog came back with the scope find in files: the list was made, and the scope
    // returned to 0 when it ended.
    ASSERT_EQ(host.lists.size(), 1u);
    EXPECT_EQ(host.lists[0]->kind(), MatchListKind::files);
    EXPECT_EQ(host.lists[0]->title(), "Search for \"x\"");
    EXPECT_TRUE(host.lists[0]->finished());
    EXPECT_EQ(search_state().directories, "no such directory");
    EXPECT_EQ(search_state().scope, 0);
}

TEST_F(SearchCommandTest, HistoryKeepsTwentyTextsMostRecentFirst) {
    start({"x"});
    for (int i = 1; i <= 21; ++i) {
        host.answers.push_back({ScriptedAnswer::Find, ""});
        host.answers.push_back({ScriptedAnswer::Text, "t" + std::to_string(i)});
        run(FINDSTR);
    }
    // After 21 texts "t1" has fallen out; searching "t5" again moves it to the front instead of
    // adding a copy, so 20 remain and "t2" stays last.
    host.answers.push_back({ScriptedAnswer::Find, ""});
    host.answers.push_back({ScriptedAnswer::Text, "t5"});
    run(FINDSTR);
    const std::vector<std::string>& history = search_state().history;
    ASSERT_EQ(history.size(), 20u);
    EXPECT_EQ(history.front(), "t5");
    EXPECT_EQ(history[1], "t21");
    EXPECT_EQ(history.back(), "t2");
}

TEST_F(SearchCommandTest, AStoredExpressionServesNextstrAtOnce) {
    start({"one 42 two 7"});
    restore_search("[0-9]+", "", "", true, {"[0-9]+", "old"});
    run(NEXTSTR);
    // "42" begins at column 5 and "7" at column 12; finding them adds nothing to the restored
    // history.
    EXPECT_EQ(cursor(), (Position{1, 5, 0}));
    run(NEXTSTR);
    EXPECT_EQ(cursor(), (Position{1, 12, 0}));
    EXPECT_EQ(search_state().history, (std::vector<std::string>{"[0-9]+", "old"}));
}

} // namespace
} // namespace ko::engine::testing
