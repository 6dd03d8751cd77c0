/*
 * Checks how a SyntaxTree behaves when its colours cannot be had: a missing, empty or broken query
 * file, a grammar that does not load, a regular expression that does not compile, or a text over
 * the size limit. Each failure gives an outcome with an error code and one message; after a failed
 * load or a refused parse, parsing fails and no spans come back, so the text stays plain. Further
 * tests check the text predicates that queries use and how capture names map to highlight kinds.
 * Each query test writes its own c.scm into a temporary folder, so the shipped queries are
 * untouched.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "syntax/syntax_tree.hpp"
#include "syntax_support.hpp"

namespace ko::syntax {
namespace {

using testing::kinds_by_byte;

// A folder of its own holding c.scm with `query` (none when `query` is null).
class QueryFolder {
  public:
    explicit QueryFolder(const char* query) {
        char name[] = "/tmp/ko_syntax_XXXXXX";
        // mkdtemp rewrites the XXXXXX in `name` in place; the result is copied into m_dir before
        // the array goes out of scope.
        m_dir = ::mkdtemp(name) ? name : "";
        if (query) std::ofstream(m_dir + "/c.scm") << query;
    }
    ~QueryFolder() {
        // The file goes first because std::remove deletes a directory only once it is empty.
        std::remove((m_dir + "/c.scm").c_str());
        std::remove(m_dir.c_str());
    }
    const std::string& dir() const { return m_dir; }

  private:
    std::string m_dir;
};

struct FailureCase {
    // The expected error code and a piece of the message that follows the common prefix.
    const char* query; // null: no query file
    int error;
    const char* message_part;
};

TEST(QueryFailure, PlainTextAndOneMessage) {
    const FailureCase cases[] = {
        {nullptr, ENOENT, "cannot read"},
        {"", kBadQuery, "is empty"},
        {"((identifier) @x", kBadQuery, "a syntax error"},
        {"(no_such_node) @keyword", kBadQuery, "an unknown node type"},
        {"(identifier) @x (#eq? @y \"a\")", kBadQuery, "an unknown capture"},
    };
    const std::string text = "int main(void) { return 0; }\n";
    for (const FailureCase& c : cases) {
        QueryFolder folder(c.query);
        SyntaxTree tree;
        const platform::Outcome loaded = tree.load(*find_language("c"), folder.dir());
        EXPECT_EQ(loaded.error, c.error) << loaded.message;
        // Every failure, whatever its cause, shares this prefix.
        EXPECT_NE(loaded.message.find("No colours for C: "), std::string::npos) << loaded.message;
        EXPECT_NE(loaded.message.find(c.message_part), std::string::npos) << loaded.message;
        EXPECT_FALSE(tree.loaded());
        // With no query loaded, a parse fails and no spans come back.
        EXPECT_TRUE(tree.parse(reader_of(text), text.size()).failed());
        EXPECT_TRUE(tree.spans(0, text.size(), reader_of(text)).empty());
    }
}

// A grammar function that returns no grammar, for the test below.
const TSLanguage* no_grammar() {
    return nullptr;
}

TEST(QueryFailure, AMissingGrammar) {
    // A copy of the C language, so changing its grammar leaves the shipped table as it was.
    Language broken = *find_language("c");
    broken.grammar = no_grammar;
    SyntaxTree tree;
    const platform::Outcome loaded = tree.load(broken, testing::query_dir());
    EXPECT_EQ(loaded.error, kNoGrammar);
    EXPECT_EQ(loaded.message, "No colours for C: its grammar does not load");
    EXPECT_FALSE(tree.loaded());
    const std::string text = "int x;\n";
    EXPECT_TRUE(tree.parse(reader_of(text), text.size()).failed());
    EXPECT_TRUE(tree.spans(0, text.size(), reader_of(text)).empty());
}

// A regular expression that does not compile leaves out its pattern alone.
TEST(QueryFailure, ABadPatternLeavesOutItsPatternOnly) {
    // The first pattern's regular expression does not compile; the second pattern is valid.
    QueryFolder folder("((identifier) @constant (#match? @constant \"[unclosed\"))\n"
                       "(number_literal) @number\n");
    SyntaxTree tree;
    const platform::Outcome loaded = tree.load(*find_language("c"), folder.dir());
    // The load reports kBadQuery, yet the tree is loaded and keeps the patterns that compiled.
    EXPECT_EQ(loaded.error, kBadQuery);
    EXPECT_NE(loaded.message.find("Some colours of C are left out"), std::string::npos)
        << loaded.message;
    EXPECT_NE(loaded.message.find("[unclosed"), std::string::npos) << loaded.message;
    EXPECT_TRUE(tree.loaded());
    const std::string text = "int x = 5;\n";
    ASSERT_FALSE(tree.parse(reader_of(text), text.size()).failed());
    // Only the "5" at byte 8 is coloured; "x" stays plain because the constant pattern was
    // dropped.
    EXPECT_EQ(tree.spans(0, text.size(), reader_of(text)),
              (std::vector<Span>{{8, 9, Highlight::number}}));
}

// The size rule: a text over the limit is not read at all and stays plain.
TEST(QueryFailure, TooLargeToColour) {
    SyntaxTree tree;
    ASSERT_FALSE(tree.load(*find_language("c"), testing::query_dir()).failed());
    const std::string small = "int x;\n";
    ASSERT_FALSE(tree.parse(reader_of(small), small.size()).failed());
    ASSERT_TRUE(tree.parsed());
    bool read = false;
    // Records any call, so the test can show that a text over the limit is refused from its size
    // alone, before any byte is read.
    const TextReader endless = [&read](std::uint32_t) {
        read = true;
        return std::string_view("int x;\n");
    };
    const platform::Outcome outcome = tree.parse(endless, kLargestColouredText + 1ull);
    EXPECT_EQ(outcome.error, kTooLarge);
    EXPECT_EQ(outcome.message, "Too large to colour");
    EXPECT_FALSE(read);
    // A refused parse also drops the tree parsed before it.
    EXPECT_FALSE(tree.parsed());
    EXPECT_TRUE(tree.spans(0, 7, endless).empty());
    // A change that brings it back over the limit on a reparse drops the tree too.
    ASSERT_FALSE(tree.parse(reader_of(small), small.size()).failed());
    EXPECT_EQ(tree.reparse(endless, kLargestColouredText + 1ull).error, kTooLarge);
    EXPECT_FALSE(tree.parsed());
}

struct PredicateCase {
    const char* query;
    // Checked at its first occurrence in the text, at that byte only.
    const char* piece;
    Highlight kind;
};

// The predicates that the runtime leaves to us, on "int alpha = beta + alpha2 + 12;".
TEST(QueryPredicates, Table) {
    const PredicateCase cases[] = {
        {"((identifier) @keyword (#eq? @keyword \"beta\"))", "beta", Highlight::keyword},
        {"((identifier) @keyword (#eq? @keyword \"beta\"))", "alpha", Highlight::plain},
        {"((identifier) @keyword (#not-eq? @keyword \"beta\"))", "alpha", Highlight::keyword},
        {"((identifier) @keyword (#not-eq? @keyword \"beta\"))", "beta", Highlight::plain},
        {"((identifier) @keyword (#any-of? @keyword \"x\" \"alpha2\"))", "alpha2",
         Highlight::keyword},
        {"((identifier) @keyword (#any-of? @keyword \"x\" \"alpha2\"))", "beta", Highlight::plain},
        {"((identifier) @keyword (#not-any-of? @keyword \"alpha\" \"beta\"))", "alpha2",
         Highlight::keyword},
        {"((identifier) @keyword (#not-any-of? @keyword \"alpha\" \"beta\"))", "beta",
         Highlight::plain},
        // Perl syntax: \d.
        {"((identifier) @keyword (#match? @keyword \"^[a-z]+\\\\d$\"))", "alpha2",
         Highlight::keyword},
        {"((identifier) @keyword (#match? @keyword \"^[a-z]+\\\\d$\"))", "alpha ",
         Highlight::plain},
        {"((identifier) @keyword (#not-match? @keyword \"^a\"))", "beta", Highlight::keyword},
        {"((identifier) @keyword (#not-match? @keyword \"^a\"))", "alpha2", Highlight::plain},
        // Two captures compared.
        {"(binary_expression left: (identifier) @a right: (identifier) @keyword (#eq? @a "
         "@keyword))",
         "beta", Highlight::plain},
        {"(init_declarator (identifier) @_name (#eq? @_name \"alpha\") (_) @string)", "beta",
         Highlight::string},
        // Directives do not restrict.
        {"((number_literal) @number (#set! priority 105))", "12", Highlight::number},
    };
    const std::string text = "int alpha = beta + alpha2 + 12;\n";
    for (const PredicateCase& c : cases) {
        QueryFolder folder(c.query);
        SyntaxTree tree;
        const platform::Outcome loaded = tree.load(*find_language("c"), folder.dir());
        ASSERT_FALSE(loaded.failed()) << c.query << ": " << loaded.message;
        ASSERT_FALSE(tree.parse(reader_of(text), text.size()).failed());
        const auto kinds = kinds_by_byte(tree.spans(0, text.size(), reader_of(text)), text.size());
        const std::size_t at = text.find(c.piece);
        ASSERT_NE(at, std::string::npos);
        // Names are compared so that a failure prints readable kinds.
        EXPECT_EQ(highlight_name(kinds[at]), highlight_name(c.kind))
            << c.query << " at " << c.piece;
    }
}

TEST(CaptureNames, Kinds) {
    EXPECT_EQ(highlight_of_capture("keyword"), Highlight::keyword);
    // A dotted name maps by its leading part, "function" here.
    EXPECT_EQ(highlight_of_capture("function.method.call"), Highlight::function);
    // A longer known name wins over its first part: "string.escape" is an escape, not a string.
    EXPECT_EQ(highlight_of_capture("string.escape"), Highlight::escape);
    EXPECT_EQ(highlight_of_capture("text.title"), Highlight::heading);
    EXPECT_EQ(highlight_of_capture("variable.builtin"), Highlight::builtin_variable);
    EXPECT_EQ(highlight_of_capture("none"), Highlight::plain);
    // A capture with no kind, or one starting with "_", gives no colour at all, unlike "none",
    // which explicitly gives plain.
    EXPECT_EQ(highlight_of_capture("variable"), std::nullopt);
    EXPECT_EQ(highlight_of_capture("_name"), std::nullopt);
    EXPECT_EQ(highlight_of_capture(""), std::nullopt);
}

} // namespace
} // namespace ko::syntax
