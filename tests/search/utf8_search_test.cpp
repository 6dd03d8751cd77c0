// Searching UTF-8 texts: hits only between characters, Unicode case folding, words of every
// script and expressions that match characters; the same searches over 8-bit lines keep
// their byte meaning.

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <utf8proc.h>
#include <vector>

#include "item_lines.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "search/escape_syntax.hpp"
#include "search/search_lines.hpp"
#include "search/utf8_matching.hpp"
#include "storage/item_list.hpp"

namespace ko::search {
namespace {

using testing::Lines;

// Marks ASCII letters, digits and the underscore as word bytes. The table starts all false, so
// bytes 128 and up stay non-word, which is why the 8-bit case finds "日本" as a whole word.
std::array<bool, 256> ascii_words() {
    std::array<bool, 256> table{};
    for (int c = 0; c < 128; ++c)
        table[static_cast<std::size_t>(c)] = std::isalnum(c) != 0 || c == '_';
    return table;
}
const std::array<bool, 256> kWords = ascii_words();

const std::vector<std::string> kText = {
    "ΑΛΦΑ beta αλφα",  // 1
    "日本語 x日本y",   // 2
    "naïve café Café", // 3
    "Kelvin \u212A k", // 4: the Kelvin sign folds onto k
    "οδός ΟΔΌΣ",       // 5: final sigma and capital sigma fold alike
    "cafe\u0301 e",    // 6: an e with a combining acute is one character
};

// A hit_line of 0 with column and length 0 means the search is expected to find nothing. The
// expected column and length count bytes, not characters.
struct Case {
    const char* what;
    bool regex;
    bool utf8;
    std::string text; // escapes decoded for strings
    int line, column, direction;
    bool ignore_case, find_word;
    int hit_line, hit_column, hit_length;
};

// Builds one request spanning every line, with the search start, direction and flags taken from
// the case. The expression or decoded bytes are locals of this function and stay alive until
// search_lines returns.
SearchHit run(const Lines& lines, const Case& c) {
    SearchRequest r;
    r.list = lines.list();
    r.line = c.line;
    r.column = c.column;
    r.first_line = 1;
    r.last_line = storage::item_count(lines.list());
    r.direction = c.direction;
    r.ignore_case = c.ignore_case;
    r.find_word = c.find_word;
    r.word_table = &kWords;
    r.utf8 = c.utf8;
    Expression expression;
    std::string bytes;
    if (c.regex) {
        // The third argument compiles the expression for UTF-8 when the case searches UTF-8 text,
        // so a dot and brackets match whole characters.
        CompiledSearch compiled = compile_expression(c.text, c.ignore_case, c.utf8);
        EXPECT_FALSE(compiled.failed()) << c.what << ": " << compiled.message;
        expression = std::move(compiled.expression);
        // A failed compile has already been recorded as a test failure above. Returning an empty
        // hit keeps the loop going without dereferencing a null expression.
        if (!expression) return {};
        r.expression = expression.get();
    } else {
        bytes = decode_escapes(c.text);
        r.bytes = bytes;
    }
    return search_lines(r);
}

TEST(Utf8Search, KindsCaseWordsAndForms) {
    const Case cases[] = {
        // Plain strings.
        {"case counts", false, true, "αλφα", 1, 1, 1, false, false, 1, 15, 8},
        {"folded: capitals found by small letters", false, true, "αλφα", 1, 1, 1, true, false, 1, 1,
         8},
        {"folded backward", false, true, "ΑΛΦΑ", 1, 99, -1, true, false, 1, 15, 8},
        {"8-bit: no folding beyond ASCII", false, false, "αλφα", 1, 1, 1, true, false, 1, 15, 8},
        {"folded: é and É", false, true, "CAFÉ", 3, 1, 1, true, false, 3, 8, 5},
        {"folded: the Kelvin sign is three bytes", false, true, "k", 4, 7, 1, true, false, 4, 8, 3},
        {"folded: final sigma", false, true, "ΟΔΌΣ", 5, 1, 1, true, false, 5, 1, 8},
        {"a byte inside a character is no hit", false, true, "\\xAC", 2, 1, 1, false, false, 0, 0,
         0},
        {"8-bit: the same byte is", false, false, "\\xAC", 2, 1, 1, false, false, 2, 6, 1},
        {"a hit may not end inside a character", false, true, "\\xE6\\x9C", 2, 1, 1, false, false,
         0, 0, 0},
        {"whole word: letters of every script", false, true, "日本", 2, 1, 1, false, true, 0, 0, 0},
        {"8-bit: high bytes are no word characters here", false, false, "日本", 2, 1, 1, false,
         true, 2, 1, 6},
        {"whole word: ï is a letter", false, true, "na", 3, 1, 1, false, true, 0, 0, 0},
        {"whole word: between blanks", false, true, "café", 3, 1, 1, true, true, 3, 8, 5},
        {"a base letter under a combining mark is no hit", false, true, "e", 6, 1, 1, false, false,
         6, 8, 1},
        {"the mark alone is none either", false, true, "\u0301", 6, 1, 1, false, false, 0, 0, 0},
        {"the whole character is", false, true, "E\u0301", 6, 1, 1, true, false, 6, 4, 3},
        {"regex: a dot never ends inside a character", true, true, "caf.", 6, 1, 1, false, false, 0,
         0, 0},
        // Expressions.
        {"regex: a dot is one character", true, true, "日.語", 2, 1, 1, false, false, 2, 1, 9},
        {"8-bit regex: a dot is one byte", true, false, "日.語", 2, 1, 1, false, false, 0, 0, 0},
        {"regex: ignore case folds every script", true, true, "αλ.α", 1, 1, 1, true, false, 1, 1,
         8},
        {"regex: bracket of characters", true, true, "x[日本]+", 2, 1, 1, false, false, 2, 11, 7},
        {"regex: classes hold letters of every script", true, true, "[[:alpha:]]+y", 2, 1, 1, false,
         false, 2, 11, 8},
        {"regex: words of every script", true, true, "本", 2, 1, 1, false, true, 0, 0, 0},
        {"regex backward", true, true, "日本", 2, 99, -1, false, false, 2, 12, 6},
        {"regex from inside a character starts at the next", true, true, ".", 2, 2, 1, false, false,
         2, 4, 3},
    };
    // The same lines serve every case; a case changes only the request, never the text.
    const Lines lines(kText);
    for (const Case& c : cases) {
        const SearchHit hit = run(lines, c);
        EXPECT_EQ(hit.line, c.hit_line) << c.what;
        EXPECT_EQ(hit.column, c.hit_column) << c.what;
        EXPECT_EQ(hit.length, c.hit_length) << c.what;
    }
}

// With case ignored, "k" matches "K", the three-byte Kelvin sign and "k" at offsets 0, 1 and 4.
// The hits list each match's own byte length, not the pattern's. next_hit searches from column 1
// of "ab" plus the sign and returns the 1-based column 3, writing the hit's length of 3 through
// the pointer.
TEST(Utf8Search, ListsHitsOfVaryingLength) {
    SearchRequest r;
    r.utf8 = true;
    r.ignore_case = true;
    r.word_table = &kWords;
    const std::string bytes = "k";
    r.bytes = bytes;
    LineSearch search(r);
    std::vector<HitRange> hits;
    ASSERT_TRUE(search.find_all("K\u212Ak", hits));
    ASSERT_EQ(hits.size(), 3U);
    EXPECT_EQ(hits[1].offset, 1);
    EXPECT_EQ(hits[1].length, 3);
    EXPECT_EQ(hits[2].offset, 4);
    long length = 0;
    EXPECT_EQ(search.next_hit("ab\u212A", 1, &length), 3);
    EXPECT_EQ(length, 3);
}

// Matching begins at byte 3, right after "日". The boolean decides whether that start counts as the
// beginning of a line: without it "^" fails there. "\<" still sees the preceding character, so "本"
// directly behind "日" is not a word start, while behind a space it is.
TEST(Utf8Search, ExpressionSeesTheCharacterBeforeThePiece) {
    CompiledSearch compiled = compile_expression("^本", false, true);
    ASSERT_FALSE(compiled.failed()) << compiled.message;
    const Expression start = std::move(compiled.expression);
    Match m;
    const std::string line = "日本";
    EXPECT_FALSE(match_in_line(*start, line, 3, line.size(), false, m));
    EXPECT_TRUE(match_in_line(*start, line, 3, line.size(), true, m));
    compiled = compile_expression("\\<本", false, true);
    ASSERT_FALSE(compiled.failed()) << compiled.message;
    const Expression word = std::move(compiled.expression);
    EXPECT_FALSE(match_in_line(*word, line, 3, line.size(), false, m));
    EXPECT_TRUE(match_in_line(*word, "x 本", 2, 5, false, m));
    // A copy keeps the form.
    const Expression copy = copy_expression(*word);
    EXPECT_TRUE(compiled_for_utf8(*copy));
}

// Under UTF-8 each "(.)" captures a whole three-byte character. Swapping the two registers
// therefore yields "本日" rather than a torn byte sequence.
TEST(Utf8Search, ReplacementRegistersHoldWholeCharacters) {
    CompiledSearch compiled = compile_expression("(.)(.)", false, true);
    ASSERT_FALSE(compiled.failed()) << compiled.message;
    const Expression e = std::move(compiled.expression);
    Match m;
    const std::string line = "日本";
    ASSERT_TRUE(match_in_line(*e, line, 0, line.size(), true, m));
    EXPECT_EQ(expand_replacement("\\2\\1", line, m), "本日");
}

// The reference: every character start, code points folded by upper then lower case.
std::vector<HitRange> naive_hits(const std::u32string& line, const std::vector<int>& offsets,
                                 const std::u32string& pattern, bool ignore_case, bool word) {
    // Folding maps upper case and then lower case. This brings the Kelvin sign onto "k" and final
    // sigma, sigma and capital sigma onto one code point, matching what the tested search treats
    // as equal.
    const auto fold = [ignore_case](char32_t c) {
        return ignore_case ? platform::to_lower_code_point(platform::to_upper_code_point(c)) : c;
    };
    // Word characters agree with kWords for ASCII. Beyond ASCII they follow the alphanumeric
    // property of the code point.
    const auto is_word = [](char32_t c) {
        return c < 0x80 ? std::isalnum(static_cast<int>(c)) != 0 || c == '_'
                        : platform::is_alphanumeric_code_point(c);
    };
    std::vector<HitRange> hits;
    std::size_t s = 0;
    // Scans code point positions. After a hit it jumps past the hit, so hits never overlap;
    // otherwise it moves one code point on. offsets turns the code point indices into byte
    // offsets, and its extra last entry makes offsets[e] valid when a hit ends at the line end.
    while (s + pattern.size() <= line.size()) {
        bool same = true;
        for (std::size_t k = 0; k < pattern.size() && same; ++k)
            same = fold(line[s + k]) == fold(pattern[k]);
        const std::size_t e = s + pattern.size();
        // For whole words, a word character directly before or after the candidate rejects it.
        if (same && word &&
            ((s > 0 && is_word(line[s - 1])) || (e < line.size() && is_word(line[e]))))
            same = false;
        if (same) {
            hits.push_back({offsets[s], offsets[e] - offsets[s]});
            s = e;
        } else {
            ++s;
        }
    }
    return hits;
}

// A fixed seed makes the 3000 random rounds repeat identically from run to run. Lines have 0 to 13
// code points and patterns 1 to 3. The low two bits of the round number cycle through all four
// combinations of ignore case and whole word.
TEST(Utf8Search, PlainSearchAgreesWithANaiveReference) {
    // Characters of one to four bytes, some with other cases of other lengths.
    const std::u32string alphabet = U"aAkK \u212A\u00E9\u00C9\u03B1\u0391\u03C2\u03C3\u03A3\u65E5"
                                    U"\u672C\U0001F600_";
    std::mt19937 random(29);
    const auto pick = [&] { return alphabet[random() % alphabet.size()]; };
    for (int round = 0; round < 3000; ++round) {
        std::u32string line;
        const int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i)
            line += pick();
        std::u32string pattern;
        const int pattern_length = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < pattern_length; ++i)
            pattern += pick();
        std::string bytes;
        std::vector<int> offsets;
        for (const char32_t c : line) {
            offsets.push_back(static_cast<int>(bytes.size()));
            platform::append_utf8(bytes, c);
        }
        // The closing offset equals the byte length of the line, so naive_hits can measure a hit
        // that ends at the line end.
        offsets.push_back(static_cast<int>(bytes.size()));
        std::string pattern_bytes;
        for (const char32_t c : pattern)
            platform::append_utf8(pattern_bytes, c);
        const bool ignore_case = (round & 1) != 0;
        const bool word = (round & 2) != 0;

        SearchRequest r;
        r.utf8 = true;
        r.ignore_case = ignore_case;
        r.find_word = word;
        r.word_table = &kWords;
        r.bytes = pattern_bytes;
        LineSearch search(r);
        std::vector<HitRange> hits;
        search.find_all(bytes, hits);
        const std::vector<HitRange> expected =
            naive_hits(line, offsets, pattern, ignore_case, word);
        ASSERT_EQ(hits.size(), expected.size())
            << "line \"" << bytes << "\" pattern \"" << pattern_bytes << "\" case " << ignore_case
            << " word " << word;
        for (std::size_t i = 0; i < hits.size(); ++i) {
            EXPECT_EQ(hits[i].offset, expected[i].offset) << bytes << " / " << pattern_bytes;
            EXPECT_EQ(hits[i].length, expected[i].length) << bytes << " / " << pattern_bytes;
        }
        // The line search finds the first of them.
        const Lines lines({bytes});
        // Reuses the same request over a one-line list. search_lines reports 1-based columns,
        // hence the expected byte offset plus one.
        r.list = lines.list();
        r.line = 1;
        r.column = 1;
        r.first_line = 1;
        r.last_line = 1;
        const SearchHit first = search_lines(r);
        if (expected.empty()) {
            EXPECT_EQ(first.line, 0) << bytes << " / " << pattern_bytes;
        } else {
            EXPECT_EQ(first.column, expected[0].offset + 1) << bytes << " / " << pattern_bytes;
            EXPECT_EQ(first.length, expected[0].length) << bytes << " / " << pattern_bytes;
        }
    }
}

} // namespace
} // namespace ko::search
