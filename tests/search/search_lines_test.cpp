#include "search/search_lines.hpp"

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "item_lines.hpp"
#include "search/escape_syntax.hpp"
#include "storage/item_list.hpp"

namespace ko::search {
namespace {

using testing::Lines;

std::array<bool, 256> default_words() {
    std::array<bool, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[static_cast<std::size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                             (c >= '0' && c <= '9') || c == '_' || c >= 0xC0;
    }
    return table;
}
const std::array<bool, 256> kWords = default_words();

const std::vector<std::string> kText = {
    "Alpha beta gamma",        // 1
    "concatenate cats a cat.", // 2
    "a\tb  x",                 // 3
    "",                        // 4
    "color colour ABC abc",    // 5
};

struct Expected {
    int line = 0;
    int column = 0;
    int length = 0;
};

struct Case {
    const char* what;
    bool regex;
    std::string text; // typed: escapes decoded for strings
    int line, column, direction;
    bool ignore_case, find_word, keep_tabs;
    Expected expected;
};

SearchHit run(const Lines& lines, const Case& c, Expression& expression, std::string& bytes) {
    SearchRequest r;
    r.list = lines.list();
    r.line = c.line;
    r.column = c.column;
    r.first_line = 1;
    r.last_line = storage::item_count(lines.list());
    r.direction = c.direction;
    r.ignore_case = c.ignore_case;
    r.find_word = c.find_word;
    r.keep_tabs = c.keep_tabs;
    r.word_table = &kWords;
    if (c.regex) {
        expression = compile_expression(c.text, c.ignore_case).expression;
        r.expression = expression.get();
    } else {
        bytes = decode_escapes(c.text);
        r.bytes = bytes;
    }
    return search_lines(r);
}

TEST(SearchLines, KindsDirectionsCaseWordsAndTabs) {
    const Case cases[] = {
        {"plain forward", false, "beta", 1, 1, 1, false, false, false, {1, 7, 4}},
        {"from the hit's column", false, "beta", 1, 7, 1, false, false, false, {1, 7, 4}},
        {"past it, on to later lines", false, "a", 1, 17, 1, false, false, false, {2, 5, 1}},
        {"ignore case", false, "ABC", 5, 1, 1, true, false, false, {5, 14, 3}},
        {"case counts", false, "abc", 5, 1, 1, false, false, false, {5, 18, 3}},
        {"lower case finds upper", false, "abc", 5, 1, 1, true, false, false, {5, 14, 3}},
        {"inside a word", false, "cat", 2, 1, 1, false, false, false, {2, 4, 3}},
        {"whole word", false, "cat", 2, 1, 1, false, true, false, {2, 20, 3}},
        {"whole word backward", false, "cat", 2, 23, -1, false, true, false, {2, 20, 3}},
        {"backward before the word", false, "cat", 2, 19, -1, false, true, false, {0, 0, 0}},
        {"backward column limited to the line",
         false,
         "x",
         3,
         99,
         -1,
         false,
         false,
         false,
         {3, 6, 1}},
        {"backward at column 1 sees column 1",
         false,
         "Alpha",
         1,
         1,
         -1,
         false,
         false,
         false,
         {1, 1, 5}},
        {"backward from column 0", false, "Alpha", 1, 0, -1, false, false, false, {0, 0, 0}},
        {"escaped TAB", false, "a\\tb", 2, 1, 1, false, false, true, {3, 1, 3}},
        {"TAB of the text as space", false, "a b", 2, 1, 1, false, false, true, {3, 1, 3}},
        {"TAB kept as itself", false, "a b", 2, 1, 1, false, false, false, {0, 0, 0}},
        {"escaped TAB without kept tabs", false, "a\\tb", 2, 1, 1, false, false, false, {3, 1, 3}},
        {"hex escape", false, "\\x41", 1, 1, 1, false, false, false, {1, 1, 1}},
        {"regex forward", true, "colou?r", 5, 2, 1, false, false, false, {5, 7, 6}},
        {"regex backward on the start line",
         true,
         "colou?r",
         5,
         7,
         -1,
         false,
         false,
         false,
         {5, 7, 6}},
        {"regex backward left of the start",
         true,
         "colou?r",
         5,
         6,
         -1,
         false,
         false,
         false,
         {5, 1, 5}},
        {"regex backward to earlier lines", true, "a+", 3, 0, -1, false, false, false, {2, 21, 1}},
        {"regex empty line", true, "^$", 1, 1, 1, false, false, false, {4, 1, 0}},
        {"regex whole word", true, "ca?t", 2, 1, 1, false, true, false, {2, 20, 3}},
        {"regex ignore case", true, "ABC", 5, 1, 1, true, false, false, {5, 14, 3}},
        {"regex with kept tabs", true, "a b", 2, 1, 1, false, false, true, {3, 1, 3}},
        {"regex without kept tabs", true, "a b", 2, 1, 1, false, false, false, {0, 0, 0}},
        {"regex start of line only at column 1",
         true,
         "^c",
         2,
         2,
         1,
         false,
         false,
         false,
         {5, 1, 1}},
    };
    const Lines lines(kText);
    for (const Case& c : cases) {
        Expression expression;
        std::string bytes;
        const SearchHit hit = run(lines, c, expression, bytes);
        EXPECT_EQ(hit.line, c.expected.line) << c.what;
        EXPECT_EQ(hit.column, c.expected.column) << c.what;
        EXPECT_EQ(hit.length, c.expected.length) << c.what;
    }
    // Matching with tabs as spaces works on a copy: the stored line keeps its TAB.
    EXPECT_EQ(lines.line(3), "a\tb  x");
}

TEST(SearchLines, BlockLimits) {
    const Lines lines({"ab ab ab", "ab ab ab", "ab ab ab", "ab ab ab"});
    struct BlockCase {
        const char* what;
        bool regex;
        bool column_block;
        int line, column, direction;
        Expected expected;
    };
    const BlockCase cases[] = {
        // Stream block from line 2 column 4 to line 3 column 5.
        {"stream: not before the begin", false, false, 2, 1, 1, {2, 4, 2}},
        {"stream: a hit across the end is none", false, false, 3, 5, 1, {0, 0, 0}},
        {"stream backward stays behind the begin", false, false, 3, 3, -1, {3, 1, 2}},
        {"stream backward ends at the begin", false, false, 2, 3, -1, {0, 0, 0}},
        {"regex: the block begin counts as the line start", true, false, 2, 1, 1, {2, 4, 2}},
        {"column block: every line inside the columns", false, true, 3, 6, 1, {4, 4, 2}},
        {"column block regex", true, true, 3, 6, 1, {4, 4, 2}},
    };
    for (const BlockCase& c : cases) {
        SearchRequest r;
        r.list = lines.list();
        r.line = c.line;
        r.column = c.column;
        r.direction = c.direction;
        r.block = {true, c.column_block, 2, 4, 3, 5};
        r.first_line = 2;
        r.last_line = c.column_block ? 4 : 3;
        if (c.column_block) r.block.end_line = 4;
        Expression expression;
        if (c.regex) {
            expression = compile_expression("^ab", false).expression;
            r.expression = expression.get();
        } else {
            r.bytes = "ab";
        }
        const SearchHit hit = search_lines(r);
        EXPECT_EQ(hit.line, c.expected.line) << c.what;
        EXPECT_EQ(hit.column, c.expected.column) << c.what;
        EXPECT_EQ(hit.length, c.expected.length) << c.what;
    }
}

TEST(SearchLines, ContinuingAndEmptyHits) {
    const Lines lines({"aab"});
    Expression caret = compile_expression("^a", false).expression;
    Expression empty = compile_expression("x*", false).expression;
    SearchRequest r;
    r.list = lines.list();
    r.last_line = 1;
    r.expression = caret.get();
    r.continuing = true;
    EXPECT_EQ(search_lines(r).line, 0);
    r.continuing = false;
    EXPECT_EQ(search_lines(r).column, 1);
    r.expression = empty.get();
    r.column = 2;
    r.skip_empty_at = 2;
    const SearchHit hit = search_lines(r);
    EXPECT_EQ(hit.column, 3);
    EXPECT_EQ(hit.length, 0);
}

// An empty hit lies between characters: behind one the search goes on behind the whole
// character of a UTF-8 text (with its combining marks), and where a TAB stands as a run of
// TAB bytes up to its tab stop, before or behind the run, never inside it.
TEST(SearchLines, EmptyHitsFallBetweenCharactersAndTabRuns) {
    const struct {
        const char* line;
        bool utf8;
        bool tab_runs;
        std::vector<int> offsets; // of the empty hits
    } cases[] = {
        {"a\t\t\t\t\t\t\tb", false, true, {0, 1, 8, 9}},
        {"a\t\t\tb", false, false, {0, 1, 2, 3, 4, 5}},
        {"\xe6\x97\xa5\t\t\t\t\t\tb", true, true, {0, 3, 9, 10}},
        {"e\xcc\x81x", true, false, {0, 3, 4}},
        {"\t\t", false, true, {0, 2}},
    };
    Expression empty = compile_expression("()", false, true).expression;
    if (!empty) GTEST_SKIP() << "no C.UTF-8 locale";
    for (const auto& c : cases) {
        SearchRequest r;
        r.expression = empty.get();
        r.utf8 = c.utf8;
        r.tab_runs = c.tab_runs;
        LineSearch search(r);
        std::vector<HitRange> hits;
        search.find_all(c.line, hits);
        std::vector<int> offsets;
        for (const HitRange& hit : hits)
            offsets.push_back(hit.offset);
        EXPECT_EQ(offsets, c.offsets) << c.line;
        // A replacement run skips the empty hit it has just replaced and takes the next one.
        for (std::size_t i = 0; i + 1 < c.offsets.size(); ++i) {
            const int column = c.offsets[i] + 1;
            Match m;
            EXPECT_EQ(search.next_expression_hit(c.line, column, true, column, m),
                      c.offsets[i + 1] + 1)
                << c.line << " behind " << column;
            const Lines lines({c.line});
            r.list = lines.list();
            r.last_line = 1;
            r.column = column;
            r.continuing = true;
            r.skip_empty_at = column;
            EXPECT_EQ(search_lines(r).column, c.offsets[i + 1] + 1)
                << c.line << " behind " << column;
        }
    }
}

TEST(SearchLines, EscapeDisplayMatchesTheStoredForm) {
    const Lines lines({"a\x1bIb"});
    SearchRequest r;
    r.list = lines.list();
    r.last_line = 1;
    r.bytes = "a\tb";
    r.escape_display = true;
    const SearchHit hit = search_lines(r);
    EXPECT_EQ(hit.line, 1);
    EXPECT_EQ(hit.length, 4);
}

TEST(SearchLines, InterruptStopsALongSearch) {
    std::vector<std::string> text(5 * kInterruptInterval, "nothing here");
    const Lines lines(text);
    SearchRequest r;
    r.list = lines.list();
    r.last_line = static_cast<int>(text.size());
    r.bytes = "absent";
    int asked = 0;
    r.interrupted = [&asked](int /*line*/) { return ++asked == 2; };
    EXPECT_EQ(search_lines(r).line, kSearchInterrupted);
    EXPECT_EQ(asked, 2);
}

// An expression whose match of each short line takes milliseconds asks the hook by the
// clock, long before the interval of lines has passed.
TEST(SearchLines, SlowShortLinesAskTheHookByTheClock) {
    const Lines lines(std::vector<std::string>(300, std::string(2000, 'a')));
    const Expression quadratic = compile_expression("(a|aa)*c", false).expression;
    SearchRequest r;
    r.list = lines.list();
    r.last_line = 300;
    r.expression = quadratic.get();
    int asked = 0;
    r.interrupted = [&asked](int /*line*/) { return ++asked == 1; };
    EXPECT_EQ(search_lines(r).line, kSearchInterrupted);
    EXPECT_EQ(asked, 1);
}

TEST(SearchLines, BackReferencesRunWhereEscStillStopsThem) {
    const Lines lines({"xyz", "abba", std::string(300, 'a')});
    Expression pair = compile_expression("(b)\\1", false).expression;
    Expression explosive = compile_expression("(a*)*\\1b", false).expression;
    SearchRequest r;
    r.list = lines.list();
    r.last_line = 3;
    r.interrupted = [](int /*line*/) { return false; };
    r.expression = pair.get();
    const SearchHit hit = search_lines(r);
    EXPECT_EQ(hit.line, 2);
    EXPECT_EQ(hit.column, 2);
    EXPECT_EQ(hit.length, 2);
    EXPECT_EQ(hit.match.start[1], 1);
    // Matching this one on the long line would take far longer than any user waits.
    r.expression = explosive.get();
    r.line = 3;
    int asked = 0;
    r.interrupted = [&asked](int line) {
        EXPECT_EQ(line, 3);
        return ++asked == 2;
    };
    EXPECT_EQ(search_lines(r).line, kSearchInterrupted);
}

int threads_of_this_process() {
    int count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// The child processes of every thread of this process.
int children_of_this_process() {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream children(task.path() / "children");
        int pid = 0;
        while (children >> pid)
            ++count;
    }
    return count;
}

// A match on a long line runs in a matcher process while the search asks its hook; a stopped
// match ends with it: no process and no thread is left working. A search let run afterwards
// finds, and its process ends with it.
TEST(SearchLines, StoppedMatchEndsItsWork) {
    // A thread sanitizer starts a helper thread of its own with the first thread: start one
    // first, so that the count below holds only what the search left.
    std::thread([] {}).join();
    const int threads_before = threads_of_this_process();
    const int children_before = children_of_this_process();
    // The first line would keep a match busy for minutes.
    const Lines lines({std::string(150000, 'a'), std::string(3000, 'a') + "c"});
    CompiledSearch compiled = compile_expression("(a|aa)*c", false);
    ASSERT_FALSE(compiled.failed()) << compiled.message;
    const Expression quadratic = std::move(compiled.expression);
    SearchRequest r;
    r.list = lines.list();
    r.last_line = 2;
    r.expression = quadratic.get();
    for (int stop = 0; stop < 3; ++stop) {
        int busy = 0;
        r.interrupted = [&](int /*line*/) {
            busy = children_of_this_process() - children_before;
            return true;
        };
        EXPECT_EQ(search_lines(r).line, kSearchInterrupted);
        EXPECT_EQ(busy, 1) << "stop " << stop;
        EXPECT_EQ(children_of_this_process(), children_before) << "stop " << stop;
        EXPECT_EQ(threads_of_this_process(), threads_before) << "stop " << stop;
    }
    r.line = 2;
    r.interrupted = [](int /*line*/) { return false; };
    const SearchHit hit = search_lines(r);
    EXPECT_EQ(hit.line, 2);
    EXPECT_EQ(hit.length, 3001);
    EXPECT_EQ(children_of_this_process(), children_before);
    EXPECT_EQ(threads_of_this_process(), threads_before);
}

// While tabs are kept an expression sees every TAB of a line as a space, whether or not it
// can tell the two apart: the hits in "a<TAB>b" are the hits in "a b".
TEST(SearchLines, KeptTabsMatchAsSpacesForEveryKindOfExpression) {
    const char* expressions[] = {
        " ",       "a b",    "a[ ]b", "a[[:blank:]]b", "a[[:print:]]b", "a[[:cntrl:]]b", "a.b",
        "a\\sb",   "a[^x]b", "\\bb",  "a[\x01-\x1f]b", "a[^ ]b",        "[[:graph:]]+",  "a\\Wb",
        "[[= =]]",
    };
    for (const bool find_word : {false, true}) {
        for (const char* text : expressions) {
            CompiledSearch compiled = compile_expression(text, false);
            ASSERT_FALSE(compiled.failed()) << text << ": " << compiled.message;
            const Expression expression = std::move(compiled.expression);
            SearchRequest r;
            r.expression = expression.get();
            r.keep_tabs = true;
            r.find_word = find_word;
            r.word_table = &kWords;
            LineSearch search(r);
            std::vector<HitRange> with_tab;
            std::vector<HitRange> with_space;
            const bool tab_hit = search.find_all("xa\tb y", with_tab);
            const bool space_hit = search.find_all("xa b y", with_space);
            EXPECT_EQ(tab_hit, space_hit) << text;
            ASSERT_EQ(with_tab.size(), with_space.size()) << text;
            for (std::size_t i = 0; i < with_tab.size(); ++i) {
                EXPECT_EQ(with_tab[i].offset, with_space[i].offset) << text;
                EXPECT_EQ(with_tab[i].length, with_space[i].length) << text;
            }
        }
    }
}

// Without back references a match can still take time that grows with the square of a long
// line; such lines are matched where Esc stops them, short ones as before.
TEST(SearchLines, LongLinesRunWhereEscStillStopsThem) {
    const Lines lines({"aac", std::string(60000, 'a')});
    CompiledSearch compiled = compile_expression("(a|aa)*c", false);
    ASSERT_FALSE(compiled.failed()) << compiled.message;
    const Expression quadratic = std::move(compiled.expression);
    SearchRequest r;
    r.list = lines.list();
    r.last_line = 2;
    r.expression = quadratic.get();
    int asked = 0;
    r.interrupted = [&asked](int /*line*/) { return ++asked == 2; };
    const SearchHit hit = search_lines(r);
    EXPECT_EQ(hit.line, 1);
    EXPECT_EQ(hit.length, 3);
    EXPECT_EQ(asked, 0);
    r.line = 2;
    EXPECT_EQ(search_lines(r).line, kSearchInterrupted);
    EXPECT_EQ(asked, 2);
    // The match lists' search of single lines stops the same way.
    LineSearch lines_search(r);
    asked = 0;
    lines_search.set_stop([&asked] { return ++asked == 2; });
    std::vector<HitRange> hits;
    EXPECT_TRUE(lines_search.find_all("aac", hits));
    EXPECT_FALSE(lines_search.take_stop_asked());
    EXPECT_FALSE(lines_search.find_all(std::string(60000, 'a'), hits));
    EXPECT_TRUE(lines_search.stopped());
    EXPECT_TRUE(lines_search.take_stop_asked());
    EXPECT_EQ(asked, 2);
    EXPECT_FALSE(lines_search.find_all("aac", hits));
    // So does the replace run's search for the next hit in its line.
    LineSearch replace_search(r);
    asked = 0;
    replace_search.set_stop([&asked] { return ++asked == 2; });
    Match m;
    EXPECT_EQ(replace_search.next_expression_hit("aac", 1, false, 0, m), 1);
    EXPECT_EQ(replace_search.next_expression_hit(std::string(60000, 'a'), 1, false, 0, m), 0);
    EXPECT_TRUE(replace_search.stopped());
    EXPECT_EQ(asked, 2);
    // Many quick matches in one long line are asked about as one long match is.
    const Expression single = compile_expression("a", false).expression;
    r.expression = single.get();
    LineSearch many_search(r);
    asked = 0;
    many_search.set_stop([&asked] { return ++asked == 2; });
    EXPECT_FALSE(many_search.find_all(std::string(1000000, 'a'), hits));
    EXPECT_TRUE(many_search.stopped());
    EXPECT_EQ(asked, 2);
}

// Only a match that may run long goes where Esc can give it up: one on a line that is itself
// long, or one of an expression with back references. Short lines behind a long one are
// matched on the caller's thread, and every line's hits are those found without the hook.
TEST(SearchLines, OnlyLongLinesGoWhereEscCanStopThem) {
    struct Case {
        const char* expression;
        bool every_line; // each line's matches go where they can be stopped
    };
    const Case cases[] = {{"def [a-z_]+\\(self", false}, {"[0-9]+", false}, {"(e)\\1", true}};
    std::vector<std::string> lines = {std::string(3000, 'x') + " def run(self) 42 ee"};
    for (int i = 0; i < 40; ++i)
        lines.push_back(i % 3 == 0 ? "    def f_" + std::to_string(i) + "(self): see" : "x = 1");
    for (const Case& c : cases) {
        CompiledSearch compiled = compile_expression(c.expression, false);
        ASSERT_FALSE(compiled.failed()) << c.expression << ": " << compiled.message;
        const Expression expression = std::move(compiled.expression);
        SearchRequest r;
        r.expression = expression.get();
        LineSearch plain(r);
        LineSearch stoppable(r);
        stoppable.set_stop([] { return false; });
        std::vector<HitRange> expected;
        std::vector<HitRange> found;
        std::size_t handed_over = 0;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const bool hit = plain.find_all(lines[l], expected);
            EXPECT_EQ(stoppable.find_all(lines[l], found), hit) << c.expression << " line " << l;
            ASSERT_EQ(found.size(), expected.size()) << c.expression << " line " << l;
            for (std::size_t k = 0; k < found.size(); ++k) {
                EXPECT_EQ(found[k].offset, expected[k].offset) << c.expression << " line " << l;
                EXPECT_EQ(found[k].length, expected[k].length) << c.expression << " line " << l;
            }
            const std::size_t now = stoppable.matches_handed_over();
            if (l == 0 || c.every_line) {
                EXPECT_GT(now, handed_over) << c.expression << " line " << l;
            } else {
                EXPECT_EQ(now, handed_over) << c.expression << " line " << l;
            }
            handed_over = now;
        }
        EXPECT_EQ(plain.matches_handed_over(), 0U) << c.expression;
        EXPECT_FALSE(stoppable.stopped()) << c.expression;
    }
}

// The replace run's walk over the lines finds, from every line on, the hit the line search
// finds going forward; a line long enough for a match to run long is handed back (column 0)
// for the line search, which can give such a match up.
TEST(SearchLines, ExpressionWalkFindsWhatTheLineSearchFinds) {
    const std::string long_line = std::string(3000, 'x') + "42";
    const Lines lines(
        {"no digits here", "", "line 0000001\talpha", "x\ty 7", long_line, "tail 9", "\tz"});
    const int count = storage::item_count(lines.list());
    const char* expressions[] = {"[0-9]+", "y [0-9]", "^\\s*z", "a|b", "q+"};
    for (const char* text : expressions) {
        CompiledSearch compiled = compile_expression(text, true);
        ASSERT_FALSE(compiled.failed()) << text << ": " << compiled.message;
        Expression expression = std::move(compiled.expression);
        SearchRequest r;
        r.list = lines.list();
        r.last_line = count;
        r.expression = expression.get();
        r.keep_tabs = true;
        r.word_table = &kWords;
        LineSearch walk(r);
        for (int from = 1; from <= count; ++from) {
            r.line = from;
            r.column = 1;
            const SearchHit expected = search_lines(r);
            SearchHit found = walk.next_expression_line_hit(lines.list(), from, count, nullptr);
            if (found.line == 5) {
                ASSERT_EQ(found.column, 0) << text << " from " << from;
                if (expected.line == 5) continue;
                found = walk.next_expression_line_hit(lines.list(), 6, count, nullptr);
            }
            EXPECT_EQ(found.line, expected.line) << text << " from " << from;
            EXPECT_EQ(found.column, expected.column) << text << " from " << from;
            EXPECT_EQ(found.length, expected.length) << text << " from " << from;
            if (expected.line > 0) {
                EXPECT_EQ(found.match.start[0], expected.match.start[0])
                    << text << " from " << from;
            }
        }
    }
}

} // namespace
} // namespace ko::search
