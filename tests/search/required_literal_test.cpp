// The piece an expression requires, and the candidate search built on it: the lines a scan
// for the candidate bytes lets through, searched by the matcher, are exactly the lines the
// matcher finds searching every line.

#include "search/required_literal.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/expression.hpp"
#include "search/search_lines.hpp"

namespace ko::search {
namespace {

struct PieceCase {
    const char* expression;
    const char* piece;
};

TEST(RequiredLiteral, FindsTheLongestPieceEveryMatchHolds) {
    const PieceCase cases[] = {
        {"def [a-z_]+\\(self", "(self"},
        {"hello", "hello"},
        {"ab+c", "ab"},        // the repeated b still stands before c: "bc" would do as well
        {"abc+defg", "cdefg"}, // the last copy of c stands before "defg"
        {"abc?de", "ab"},
        {"x*yz", "yz"},
        {"ab{0,3}cd", "cd"},
        {"ab{2}cd", "bcd"},
        {"(abc)def", "abcdef"}, // a group that is one string joins its neighbours
        {"(abc)+def", "abcdef"},
        {"(abc)*def", "def"},
        {"(abc|xyz)def", "def"},
        {"foo|barbaz", ""}, // either branch suffices: no piece is required
        {"(foo|bar)", ""},
        {"^static$", "static"},
        {"^stat.c$", "stat"},
        {"a.bcd", "bcd"},
        {"[abc]def[gh]", "def"},
        {"[]x]yz", "yz"}, // "]" first in a bracket is one of its bytes
        {"[[:alpha:]]+_t", "_t"},
        {"(a)\\1xyz", "xyz"}, // a back reference is no fixed byte
        {"\\bword\\b", "word"},
        {"\\wab\\sc", "ab"},
        {"a\\.b\\(c", "a.b(c"},
        {"two words", "words"}, // the space may stand for a TAB of the file
        {"caf\xe9s", "caf"},    // high bytes differ between a file and its stored lines
        {"", ""},
        {"((ab)c)d", "abcd"},
        {"(ab(c|d))ef", "ab"}, // the first of two pieces as long
        {"a{,2}bc", "bc"},
    };
    for (const PieceCase& c : cases)
        EXPECT_EQ(required_literal(c.expression), c.piece) << c.expression;
}

// Lines found by the matcher on every line, and by the candidate scan over the whole text
// followed by the matcher on the lines it lets through.
struct Found {
    std::vector<int> every_line;
    std::vector<int> candidates_only;
};

Found lines_both_ways(const std::string& expression_text, bool ignore_case,
                      const std::vector<std::string>& lines) {
    Found found;
    Expression expression = compile_expression(expression_text, ignore_case).expression;
    if (!expression) return found;
    SearchRequest request;
    request.expression = expression.get();
    request.ignore_case = ignore_case;
    LineSearch search(request);
    std::vector<HitRange> hits;
    std::string text;
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (search.find_all(lines[i], hits)) found.every_line.push_back(static_cast<int>(i));
        starts.push_back(text.size());
        text += lines[i] + "\n";
    }
    if (search.candidate_bytes().empty()) {
        found.candidates_only = found.every_line;
        return found;
    }
    long from = 0;
    while (true) {
        const long at = search.find_candidate(text, from);
        if (at < 0) break;
        const auto line = static_cast<std::size_t>(
            std::upper_bound(starts.begin(), starts.end(), static_cast<std::size_t>(at)) -
            starts.begin() - 1);
        if (search.find_all(lines[line], hits))
            found.candidates_only.push_back(static_cast<int>(line));
        from = static_cast<long>(starts[line] + lines[line].size() + 1);
    }
    return found;
}

TEST(CandidateSearch, GivesExactlyTheMatchersLines) {
    const std::vector<std::string> lines = {
        "def run(self, x):",
        "    def helper(self):",
        "def Run(SELF):",
        "define(self)",
        "x = self.value",
        "DEF A(SELF",
        "abcabc",
        "ab ab",
        "static",
        " static",
        "static int x;",
        "STATIC",
        "the word here",
        "swordfish",
        "aXbXc",
        "xyzabcdef",
        "a.b(c and a.b(c)",
        "ab\tcd",
        "",
        "abbbc",
        "abcdef abcabcdef",
        "foo",
        "barbaz",
        "abab",
        "xABabC",
    };
    struct Case {
        const char* expression;
        bool ignore_case;
    };
    const Case cases[] = {
        {"def [a-z_]+\\(self", false},
        {"def [a-z_]+\\(self", true}, // with a piece, folded
        {"[a-z]+", false},            // without a piece
        {"foo|barbaz", false},
        {"(abc|xyz)def", false}, // alternations
        {"(ab)\\1", false},
        {"(ab)\\1c", true}, // back references
        {"^static$", false},
        {"^static", true}, // anchors
        {"static$", false},
        {"\\bword\\b", false},
        {"a\\.b\\(c", false},
        {"ab+c", false},
        {"(abc)+def", false},
        {"aXb", true},
    };
    for (const Case& c : cases) {
        const Found found = lines_both_ways(c.expression, c.ignore_case, lines);
        EXPECT_FALSE(found.every_line.empty()) << c.expression; // each case finds something
        EXPECT_EQ(found.candidates_only, found.every_line)
            << c.expression << (c.ignore_case ? " (ignoring case)" : "");
    }
}

// Random expressions over a small alphabet against random lines: the candidate scan never
// loses a line the matcher finds.
TEST(CandidateSearch, AgreesWithThePlainMatcherOnRandomExpressions) {
    std::mt19937 random(31);
    const std::vector<std::string> atoms = {"a",   "b", "c", "ab", "bc",  ".",   "[ab]", "[^c]",
                                            "\\.", " ", "^", "$",  "\\b", "\\w", "x"};
    const std::vector<std::string> quantifiers = {"",  "",    "",      "*",    "+",
                                                  "?", "{2}", "{0,1}", "{1,3}"};
    const auto pick = [&](const std::vector<std::string>& from) {
        return from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)];
    };
    int with_piece = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<std::string> lines;
        for (int i = 0; i < 40; ++i) {
            std::string line;
            const int length = std::uniform_int_distribution<int>(0, 14)(random);
            for (int k = 0; k < length; ++k)
                line.push_back("abcABC. x\t"[std::uniform_int_distribution<int>(0, 9)(random)]);
            lines.push_back(line);
        }
        std::string expression;
        const int pieces = std::uniform_int_distribution<int>(1, 6)(random);
        for (int k = 0; k < pieces; ++k) {
            const int form = std::uniform_int_distribution<int>(0, 9)(random);
            if (form == 0) {
                expression += "(" + pick(atoms) + pick(atoms) + ")" + pick(quantifiers);
            } else if (form == 1 && !expression.empty()) {
                expression += "|";
            } else if (form == 2 && expression.find('(') != std::string::npos) {
                expression += "\\1";
            } else {
                const std::string atom = pick(atoms);
                expression += atom;
                if (atom != "^" && atom != "$" && atom != "\\b") expression += pick(quantifiers);
            }
        }
        const bool ignore_case = round % 2 == 1;
        if (!required_literal(expression).empty()) ++with_piece;
        const Found found = lines_both_ways(expression, ignore_case, lines);
        EXPECT_EQ(found.candidates_only, found.every_line)
            << expression << (ignore_case ? " (ignoring case)" : "");
    }
    EXPECT_GT(with_piece, 50); // the test exercises the scan, not only the fallback
}

} // namespace
} // namespace ko::search
