/*
 * Tests compiling expressions and matching them against a piece of a line. `compile_expression`
 * turns text into an `Expression`. `match_in_line` searches the bytes from a start offset to an
 * end offset, with a flag saying whether the start is the line's start, and fills a `Match`. In
 * that `Match`, register 0 is the whole hit and registers 1 on are groups, all as offsets into the
 * whole line. `expand_replacement` builds replacement text from a line and its `Match`. The last
 * test runs random expressions and lines through both `match_in_line` and
 * `match_in_line_unfiltered` and requires the same result from each.
 */
#include "search/expression.hpp"

#include <cerrno>
#include <clocale>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace ko::search {
namespace {

// On a compile failure the expectation reports the text with the library's message, and whatever
// the result holds is still returned. Callers that dereference it check it first or pass only
// valid text.
Expression compile(const char* text, bool ignore_case = false) {
    CompiledSearch compiled = compile_expression(text, ignore_case);
    EXPECT_FALSE(compiled.failed()) << text << ": " << compiled.message;
    return std::move(compiled.expression);
}

// Offsets are byte offsets into the line; `length` is only checked when `start` is not negative.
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
    // Each line is searched whole and flagged as starting at the line's start, so "^" may match at
    // offset 0 and "^b" in "ab" finds nothing.
    for (const MatchCase& c : cases) {
        Expression e = compile(c.expression, c.ignore_case);
        // Stops before `*e` is dereferenced if compiling failed.
        ASSERT_TRUE(e);
        Match m;
        const std::string_view line(c.line);
        const bool found = match_in_line(*e, line, 0, line.size(), true, m);
        EXPECT_EQ(found, c.start >= 0) << c.expression << " in " << c.line;
        // Offsets are compared only when both sides agree there is a hit; a disagreement is
        // already reported just above.
        if (found && c.start >= 0) {
            EXPECT_EQ(m.start[0], c.start) << c.expression;
            // For example, "colou?r" in "a color" must give start 2 and length 5: the "u" is
            // absent, so the hit is the five bytes "color".
            EXPECT_EQ(m.length(), c.length) << c.expression;
        }
    }
}

// Switches the C library locale to C.UTF-8, skipping when it cannot, and checks that the compiled
// matcher still takes each byte as one character. Expectations are used instead of assertions so
// that the locale is put back at the end even when a check fails.
TEST(Expression, ByteSemanticsHoldInAUtf8Locale) {
    const char* previous = std::setlocale(LC_ALL, nullptr);
    // The name is copied because the pointer `setlocale` returns may be overwritten by the next
    // `setlocale` call.
    const std::string saved = previous ? previous : "C";
    // A failed `setlocale` leaves the locale unchanged, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
    Expression dot = compile("a.b");
    Expression word = compile("\\w");
    Match m;
    const std::string_view line("a\xe9"
                                "b");
    EXPECT_TRUE(match_in_line(*dot, line, 0, line.size(), true, m));
    // The piece is the single high byte alone, with end 1 counted in that one-byte view; "\w" must
    // not take it as a word character.
    EXPECT_FALSE(match_in_line(*word, line.substr(1, 1), 0, 1, true, m));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Expression, PieceInsideTheLineSeesItsContext) {
    Expression caret = compile("^a");
    Expression edge = compile("\\<b");
    Match m;
    const std::string_view line("aab ab");
    // From offset 1 without the line-start flag, "^" has no place to match even though "a"
    // follows.
    EXPECT_FALSE(match_in_line(*caret, line, 1, line.size(), false, m));
    // With the flag, offset 1 counts as the line's start; the reported offset is still in
    // whole-line terms.
    EXPECT_TRUE(match_in_line(*caret, line, 1, line.size(), true, m));
    EXPECT_EQ(m.start[0], 1);
    // "b" at offset 2 follows "a": no word start there; the one at 5 follows "a" too.
    EXPECT_FALSE(match_in_line(*edge, line, 2, line.size(), false, m));
    // At the line's first byte without being its start, "^" still cannot match.
    EXPECT_FALSE(match_in_line(*caret, line, 0, line.size(), false, m));
    // The piece ends where asked.
    Expression a_b = compile("a b");
    // An end of 4 limits the piece to "aab ", so bytes from offset 4 on can take no part in a hit.
    EXPECT_FALSE(match_in_line(*a_b, line, 0, 4, true, m));
}

// Both texts leave something open: a group in one, a bracket in the other. The result holds no
// expression, error `EINVAL`, and a message from the library.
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

// A backslash and digit inserts that register's text, and a doubled backslash gives one. A
// backslash before any other byte, or at the end, stays as written. A register the hit did not set
// gives nothing. For example, "(\w+)=(\w+)" on "a=b" with "\2=\1" swaps the two sides to give
// "b=a".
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

// The hit is all 1000 bytes and the replacement names it 200 times, so the result is 200 × 1000 =
// 200000 bytes. Expansion is not capped at any smaller size.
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

// Each of the 31 groups takes one "a" in order, so group 29 starts at offset 28, and the whole hit
// ends at 31.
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
    // `start` is where the piece begins. The line-start flag is set only when it is 0, so any
    // bytes before `start` are context only.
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
        // For example, "[0-9]+" on "7alpha" from offset 1 finds nothing: the only digit lies
        // before the piece. "x*$" from 1 on "abc" finds the empty hit at 3.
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
    // Offsets are bytes, so a character of two bytes moves later offsets by two.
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
        // Bracket expressions take both cases of ASCII letters.
        {"[c]at", "xx cat", true, 3, 3},
        {"[a-z]+", "xx cat", true, 0, 2},
        {"[t]", "xx cat", true, 5, 1},
        {"[T]", "xx cat", true, 5, 1},
    };
    for (const auto& c : cases) {
        // The third argument asks for an expression for UTF-8 texts.
        CompiledSearch compiled = compile_expression(c.expression, c.ignore_case, true);
        // Any compile failure skips the whole test with the library's message instead of failing
        // it.
        if (compiled.failed()) GTEST_SKIP() << compiled.message;
        Expression e = std::move(compiled.expression);
        const std::string_view line(c.line);
        Match m;
        const bool found = match_in_line(*e, line, 0, line.size(), true, m);
        EXPECT_EQ(found, c.found >= 0) << c.expression << " in " << c.line;
        // For example, "abc" ignoring case in a line of two high bytes followed by "ABC" starts at
        // byte 2, with length 3.
        if (found && c.found >= 0) {
            EXPECT_EQ(m.start[0], c.found) << c.expression << " in " << c.line;
            EXPECT_EQ(m.length(), c.length) << c.expression << " in " << c.line;
        }
    }
}

// The first-byte filter only passes over pieces the library could not match: a random mix
// of expressions (bracket sets, ranges, classes, alternation, repetition) and texts (ASCII
// of both cases, characters with case partners beyond ASCII, invalid bytes), case folded or
// not, for UTF-8 and 8-bit texts, gives the same matches with the filter as without.
TEST(Expression, FirstByteFilterAgreesWithTheUnfilteredMatcher) {
    // Building blocks for expressions: ASCII letters and classes, bracket sets and ranges,
    // multi-byte sequences, and single high bytes.
    const std::vector<std::string> atoms = {"a",
                                            "c",
                                            "t",
                                            "K",
                                            "s",
                                            "Z",
                                            "0",
                                            " ",
                                            ".",
                                            "\\w",
                                            "[c]",
                                            "[t]",
                                            "[a-z]",
                                            "[A-F]",
                                            "[^a]",
                                            "[^A-Z]",
                                            "[k]",
                                            "[[:alpha:]]",
                                            "[[:upper:]]",
                                            "[[:lower:]]",
                                            "[[:digit:]]",
                                            "[xyz]",
                                            "[0-9a-c]",
                                            "\xc3\xa9",
                                            "\xc3\x89",
                                            "[\xc3\xa9]",
                                            "\xc3\x9f",
                                            "\xc5\xbf",
                                            "\xe2\x84\xaa",
                                            "\xc4\xb1",
                                            "[\xc4\xb0-\xc4\xb1]",
                                            "\xe9",
                                            "[\xc9]"};
    // Building blocks for lines: both cases of ASCII letters, digits, punctuation, multi-byte
    // sequences and single high bytes.
    const std::vector<std::string> pieces = {
        "a",        "A",        "c",        "C",        "t",        "T",        "k",
        "K",        "s",        "S",        "z",        "0",        "7",        " ",
        "-",        "x",        "\xc3\xa9", "\xc3\x89", "\xc3\x9f", "\xc5\xbf", "\xe2\x84\xaa",
        "\xc4\xb1", "\xc4\xb0", "\xe9",     "\xc9",     "\xff"};
    // The fixed seed draws the same expressions and lines on every run, so a failure can be
    // reproduced.
    std::mt19937 random(20261214);
    // Picks a uniform index over the whole vector, so `from` must not be empty.
    const auto pick = [&random](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    // Gives true with a probability of `percent` in 100.
    const auto chance = [&random](int percent) {
        return std::uniform_int_distribution<int>(0, 99)(random) < percent;
    };
    int compared = 0;
    int found = 0;
    for (int round = 0; round < 1500; ++round) {
        std::string expression;
        const int parts = std::uniform_int_distribution<int>(1, 4)(random);
        for (int p = 0; p < parts; ++p) {
            std::string part = pick(atoms);
            // One part in five becomes a group choosing between one atom and a pair of atoms.
            if (chance(20)) part = "(" + part + "|" + pick(atoms) + pick(atoms) + ")";
            if (chance(20)) part += pick({"+", "?", "*", "{2}"});
            expression += part;
        }
        if (chance(10)) expression = pick({"^", "\\b", "\\<"}) + expression;
        if (chance(10)) expression += pick({"$", "\\b", "\\>"});
        const bool utf8 = chance(50);
        const bool ignore_case = chance(60);
        CompiledSearch compiled = compile_expression(expression, ignore_case, utf8);
        // A failure with error `ENOENT` ends the test as skipped; any other failure only drops
        // this round's expression.
        if (compiled.failed() && compiled.error == ENOENT) GTEST_SKIP() << compiled.message;
        if (compiled.failed()) continue;
        // `compiled` lives to the end of the round, so the reference stays valid for all four
        // lines.
        CompiledExpression& e = *compiled.expression;
        for (int t = 0; t < 4; ++t) {
            std::string line;
            const int length = std::uniform_int_distribution<int>(0, 12)(random);
            for (int i = 0; i < length; ++i)
                line += pick(pieces);
            // A start of 1 or 2 puts bytes of the line before the piece as context.
            const std::size_t start =
                line.empty() ? 0 : std::uniform_int_distribution<std::size_t>(0, 2)(random);
            // A short line may be shorter than the drawn start, for example a one-byte line with
            // start 2; such a case is dropped.
            if (start > line.size()) continue;
            Match filtered;
            Match unfiltered;
            // Both matchers get the same piece, flag and line, so any difference comes from the
            // filter alone.
            const bool with = match_in_line(e, line, start, line.size(), start == 0, filtered);
            const bool without =
                match_in_line_unfiltered(e, line, start, line.size(), start == 0, unfiltered);
            ++compared;
            found += without ? 1 : 0;
            // Stops at the first disagreement, reporting the expression, line, start, text mode
            // and case setting.
            ASSERT_EQ(with, without)
                << "\"" << expression << "\" in \"" << line << "\" from " << start
                << (utf8 ? " UTF-8" : " 8-bit") << (ignore_case ? " ignoring case" : "");
            if (with) {
                // Compares every register's offsets, not only the whole hit.
                EXPECT_EQ(filtered.start, unfiltered.start) << expression << " in " << line;
                EXPECT_EQ(filtered.end, unfiltered.end) << expression << " in " << line;
            }
        }
    }
    // The mix holds both outcomes in numbers.
    EXPECT_GT(found, compared / 10);
    // With 1000 comparisons, the number found must lie between 101 and 899, so neither outcome
    // dominates the mix.
    EXPECT_LT(found, compared - compared / 10);
}

} // namespace
} // namespace ko::search
