#include "search/expression.hpp"

#include <cerrno>
#include <clocale>
#include <gtest/gtest.h>
#include <utility>

namespace ko::search {
namespace {

Expression compile(const char* text, bool ignore_case = false) {
    CompiledSearch compiled = compile_expression(text, ignore_case);
    EXPECT_FALSE(compiled.failed()) << text << ": " << compiled.message;
    return std::move(compiled.expression);
}

struct MatchCase {
    const char* expression;
    const char* line;
    bool ignore_case;
    long start; // −1: no match
    long length;
};

TEST(Expression, FindsWithExtendedSyntax) {
    const MatchCase cases[] = {
        {"colou?r", "a color", false, 2, 5},
        {"colou?r", "colour", false, 0, 6},
        {"(ab)+", "xababy", false, 1, 4},
        {"x{2,3}", "axxxxb", false, 1, 3},
        {"a|b", "ccb", false, 2, 1},
        {"\\<if\\>", "gift if", false, 5, 2},
        {"\\w+", "  _a9-", false, 2, 3},
        {"abc", "xABC", true, 1, 3},
        {"ABC", "xabc", true, 1, 3},
        {"abc", "xABC", false, -1, 0},
        {"\xe9", "\xc9", true, -1, 0}, // only a–z fold
        {"a.b",
         "a\xe9"
         "b",
         false, 0, 3},                 // every byte is a character
        {"\\w", "\xe9", false, -1, 0}, // word characters are A–Z, a–z, 0–9, _
        {"^b", "ab", false, -1, 0},
        {"a)", "xa)", false, 1, 2}, // an unmatched ")" is ordinary
        {"(a)(b)\\2", "abb", false, 0, 3},
    };
    for (const MatchCase& c : cases) {
        Expression e = compile(c.expression, c.ignore_case);
        ASSERT_TRUE(e);
        Match m;
        const std::string_view line(c.line);
        const bool found = match_in_line(*e, line, 0, line.size(), true, m);
        EXPECT_EQ(found, c.start >= 0) << c.expression << " in " << c.line;
        if (found && c.start >= 0) {
            EXPECT_EQ(m.start[0], c.start) << c.expression;
            EXPECT_EQ(m.length(), c.length) << c.expression;
        }
    }
}

TEST(Expression, ByteSemanticsHoldInAUtf8Locale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    const std::string saved = previous ? previous : "C";
    if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    Expression dot = compile("a.b");
    Expression word = compile("\\w");
    Match m;
    const std::string_view line("a\xe9"
                                "b");
    EXPECT_TRUE(match_in_line(*dot, line, 0, line.size(), true, m));
    EXPECT_FALSE(match_in_line(*word, line.substr(1, 1), 0, 1, true, m));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Expression, PieceInsideTheLineSeesItsContext) {
    Expression caret = compile("^a");
    Expression edge = compile("\\<b");
    Match m;
    const std::string_view line("aab ab");
    EXPECT_FALSE(match_in_line(*caret, line, 1, line.size(), false, m));
    EXPECT_TRUE(match_in_line(*caret, line, 1, line.size(), true, m));
    EXPECT_EQ(m.start[0], 1);
    // "b" at offset 2 follows "a": no word start there; the one at 5 follows "a" too.
    EXPECT_FALSE(match_in_line(*edge, line, 2, line.size(), false, m));
    // At the line's first byte without being its start, "^" still cannot match.
    EXPECT_FALSE(match_in_line(*caret, line, 0, line.size(), false, m));
    // The piece ends where asked.
    Expression a_b = compile("a b");
    EXPECT_FALSE(match_in_line(*a_b, line, 0, 4, true, m));
}

TEST(Expression, InvalidTextGivesTheLibraryMessage) {
    for (const char* text : {"(ab", "[a"}) {
        const CompiledSearch compiled = compile_expression(text, false);
        EXPECT_FALSE(compiled.expression) << text;
        EXPECT_EQ(compiled.error, EINVAL) << text;
        EXPECT_FALSE(compiled.message.empty()) << text;
    }
}

struct ReplacementCase {
    const char* expression;
    const char* line;
    const char* replacement;
    const char* result;
};

TEST(Expression, ReplacementUsesRegisters) {
    const ReplacementCase cases[] = {
        {"(\\w+)=(\\w+)", "a=b", "\\2=\\1", "b=a"},
        {"(a)(b)", "ab", "\\5<\\\\>", "<\\>"},
        {"b+", "abbbc", "[\\0]", "[bbb]"},
        {"b", "b", "\\", "\\"},
        {"b", "b", "x\\y", "x\\y"},
        {"(x)?b", "b", "<\\1>", "<>"},
    };
    for (const ReplacementCase& c : cases) {
        Expression e = compile(c.expression);
        Match m;
        const std::string_view line(c.line);
        ASSERT_TRUE(match_in_line(*e, line, 0, line.size(), true, m)) << c.expression;
        EXPECT_EQ(expand_replacement(c.replacement, line, m), c.result) << c.replacement;
    }
}

TEST(Expression, RepeatedGroupReferencesGrowWithTheHit) {
    Expression e = compile("a+");
    const std::string line(1000, 'a');
    Match m;
    ASSERT_TRUE(match_in_line(*e, line, 0, line.size(), true, m));
    const std::string many(200, '0');
    std::string replacement;
    for (char c : many)
        replacement += std::string("\\") + c;
    EXPECT_EQ(expand_replacement(replacement, line, m).size(), 200u * 1000u);
}

TEST(Expression, ThirtyRegisters) {
    std::string text;
    for (int i = 0; i < 31; ++i)
        text += "(a)";
    Expression e = compile(text.c_str());
    const std::string line(31, 'a');
    Match m;
    ASSERT_TRUE(match_in_line(*e, line, 0, line.size(), true, m));
    EXPECT_EQ(m.start[29], 28);
    EXPECT_EQ(m.end[0], 31);
}

// A line without a byte that can begin a match is passed over without the library; the
// matches that may be empty, and those whose first byte is only in the context before the
// piece, still come out right.
TEST(Expression, FirstBytesDecideWhichPiecesAreSearched) {
    const struct {
        const char* expression;
        const char* line;
        std::size_t start;
        bool ignore_case;
        long found; // −1: no match
        long length;
    } cases[] = {
        {"[0-9]+", "alpha beta", 0, false, -1, 0},
        {"[0-9]+", "alpha 42", 0, false, 6, 2},
        {"[0-9]+", "7alpha", 1, false, -1, 0}, // the digit is only context
        {"x*", "abc", 0, false, 0, 0},         // may be empty: every piece is searched
        {"x*$", "abc", 1, false, 3, 0},
        {"\\bab", "ab", 0, false, 0, 2},
        {"abc", "xABC", 0, true, 1, 3}, // first bytes compared folded
        {"ABC", "xabc", 0, true, 1, 3},
        {"b$", "ab", 0, false, 1, 1},
        {"[0-9]", "", 0, false, -1, 0},
    };
    for (const auto& c : cases) {
        Expression e = compile(c.expression, c.ignore_case);
        ASSERT_TRUE(e);
        Match m;
        const std::string_view line(c.line);
        const bool found = match_in_line(*e, line, c.start, line.size(), c.start == 0, m);
        EXPECT_EQ(found, c.found >= 0) << c.expression << " in " << c.line;
        if (found && c.found >= 0) {
            EXPECT_EQ(m.start[0], c.found) << c.expression << " in " << c.line;
            EXPECT_EQ(m.length(), c.length) << c.expression << " in " << c.line;
        }
    }
}

// An expression of ASCII bytes for UTF-8 texts matches a line of ASCII bytes as it matches
// one holding other characters: whole characters, case folded alike.
TEST(Expression, Utf8ExpressionMatchesAsciiAndOtherLinesAlike) {
    const struct {
        const char* expression;
        const char* line;
        bool ignore_case;
        long found;
        long length;
    } cases[] = {
        {"a.b", "xa-b", false, 1, 3},
        {"a.b",
         "xa\xc3\xa9"
         "b",
         false, 1, 4}, // "." takes the whole "é"
        {"[^x]+",
         "x\xc3\xa9"
         "y",
         false, 1, 3},
        {"[^x]+", "xey", false, 1, 2},
        {"abc", "xABC", true, 1, 3},
        {"abc",
         "\xc3\xa9"
         "ABC",
         true, 2, 3},
        {"\\w+", "..ab_1", false, 2, 4},
        {"\\w+",
         "\xc3\xa9"
         "ab",
         false, 0, 4}, // "é" is a word character in UTF-8
        {"[0-9]+", "line 0000001\talpha", true, 5, 7},
    };
    for (const auto& c : cases) {
        CompiledSearch compiled = compile_expression(c.expression, c.ignore_case, true);
        if (compiled.failed()) GTEST_SKIP() << compiled.message;
        Expression e = std::move(compiled.expression);
        const std::string_view line(c.line);
        Match m;
        const bool found = match_in_line(*e, line, 0, line.size(), true, m);
        EXPECT_EQ(found, c.found >= 0) << c.expression << " in " << c.line;
        if (found && c.found >= 0) {
            EXPECT_EQ(m.start[0], c.found) << c.expression << " in " << c.line;
            EXPECT_EQ(m.length(), c.length) << c.expression << " in " << c.line;
        }
    }
}

} // namespace
} // namespace ko::search
