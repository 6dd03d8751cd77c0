/*
 * Checks the colours a SyntaxTree gives to sample texts. It checks the kind of every byte of a
 * chosen piece, that every shipped query loads, and that a range's spans are ordered, stay inside
 * the range and agree with the whole-text answer. It also checks that a text read in three-byte
 * pieces parses and colours like one read whole, and that a range in a long text of many top-level
 * nodes colours as the whole text does. Each test keeps the same order of calls: load the
 * language's query, parse through a reader with the text's size, then ask for the spans of a byte
 * range.
 */
#include <gtest/gtest.h>

#include <string>

#include "syntax/syntax_tree.hpp"
#include "syntax_support.hpp"

namespace ko::syntax {
namespace {

using testing::kinds_by_byte;
using testing::query_dir;

// Only the first occurrence of `piece` is checked, so each piece is picked to come first where it
// has the expected kind; in "<p class=\"x\">hi</p>" the first "p" is byte 1, the opening tag's
// name.
struct FaceCase {
    const char* language;
    const char* text;
    const char* piece; // the first occurrence of this in the text...
    Highlight kind;    // ...is of this kind, all of it
};

// Several rows share a text to check different pieces of it; the rows expecting plain check that a
// predicate in the query turns a capture down.
const FaceCase kFaces[] = {
    {"c", "#include <stdio.h>\nint main(void) { return 42; } // done\n", "#include",
     Highlight::preprocessor},
    {"c", "#include <stdio.h>\nint main(void) { return 42; } // done\n", "int", Highlight::type},
    {"c", "#include <stdio.h>\nint main(void) { return 42; } // done\n", "main",
     Highlight::function},
    {"c", "#include <stdio.h>\nint main(void) { return 42; } // done\n", "return",
     Highlight::keyword},
    {"c", "#include <stdio.h>\nint main(void) { return 42; } // done\n", "42", Highlight::number},
    {"c", "#include <stdio.h>\nint main(void) { return 42; } // done\n", "// done",
     Highlight::comment},
    // A predicate in Perl syntax ("^[A-Z][A-Z\\d_]*$"): an upper-case name is a constant.
    {"c", "int x = MAX_2;\n", "MAX_2", Highlight::constant},
    {"c", "int x = Max2;\n", "Max2", Highlight::plain},
    {"cpp", "class Box { public: bool ok = true; };\n", "class", Highlight::keyword},
    {"cpp", "class Box { public: Box* p = nullptr; };\n", "nullptr", Highlight::constant},
    {"cpp", "auto s = \"a\\n\";\n", "\"a", Highlight::string},
    {"python", "def greet(name):\n    print(f\"hi {name}\")  # say\n", "def", Highlight::keyword},
    {"python", "def greet(name):\n    print(f\"hi {name}\")  # say\n", "greet",
     Highlight::function},
    {"python", "def greet(name):\n    print(f\"hi {name}\")  # say\n", "print",
     Highlight::function},
    {"python", "def greet(name):\n    print(f\"hi {name}\")  # say\n", "# say", Highlight::comment},
    {"python", "x = None\n", "None", Highlight::constant},
    {"bash", "#!/bin/sh\nif [ -n \"$1\" ]; then echo 'yes'; fi\n", "if", Highlight::keyword},
    {"bash", "#!/bin/sh\nif [ -n \"$1\" ]; then echo 'yes'; fi\n", "'yes'", Highlight::string},
    {"bash", "#!/bin/sh\nif [ -n \"$1\" ]; then echo 'yes'; fi\n", "#!/bin/sh", Highlight::comment},
    {"json", "{\"key\": [1, true, null]}\n", "\"key\"", Highlight::property},
    {"json", "{\"key\": [1, true, null]}\n", "1", Highlight::number},
    {"json", "{\"key\": [1, true, null]}\n", "null", Highlight::constant},
    {"yaml", "name: ko # editor\nsize: 3\n", "# editor", Highlight::comment},
    {"yaml", "name: ko # editor\nsize: 3\n", "3", Highlight::number},
    {"markdown", "# Title\n\nSome text.\n", "Title", Highlight::heading},
    {"rust", "fn main() { let v = 1; }\n", "let", Highlight::keyword},
    {"go", "package main\nfunc f() {}\n", "func", Highlight::keyword},
    // A standard target, by a predicate; another name is plain.
    {"make", "all: ko\n\t$(CC) -o ko\n", "all", Highlight::constant},
    {"make", "build: ko\n\t$(CC) -o ko\n", "build", Highlight::plain},
    {"javascript", "const n = 1; // one\nfunction go() { return `t`; }\n", "const",
     Highlight::keyword},
    {"javascript", "const n = 1; // one\nfunction go() { return `t`; }\n", "go",
     Highlight::function},
    {"javascript", "const n = 1; // one\nfunction go() { return `t`; }\n", "`t`",
     Highlight::string},
    {"typescript", "let s: string = this.name;\n", "string", Highlight::type},
    {"typescript", "let s: string = this.name;\n", "this", Highlight::builtin_variable},
    {"css", "a.b { color: #fff; }\n", "color", Highlight::property},
    // The query colours a bare key as a type, inside its pair coloured as a
    // property: the inner capture wins.
    {"toml", "[server]\nport = 80 # p\n", "port", Highlight::type},
    {"toml", "[server]\nport = 80 # p\n", "=", Highlight::operator_},
    {"toml", "[server]\nport = 80 # p\n", "80", Highlight::number},
    {"java", "public class A { int x = 0x1F; }\n", "public", Highlight::keyword},
    {"java", "public class A { int x = 0x1F; }\n", "0x1F", Highlight::number},
    {"markdown", "[home]: https://example.org\n", "https://example.org", Highlight::link},
    {"markdown", "Text\n\n    ls -l\n", "ls -l", Highlight::literal},
    // The content of a fenced block is left plain (@none), inside the block's literal.
    {"markdown", "Text\n\n```sh\nls\n```\n", "ls", Highlight::plain},
    {"markdown", "Text\n\n```sh\nls\n```\n", "```", Highlight::punctuation},
    {"html", "<p class=\"x\">hi</p>\n", "p", Highlight::tag},
    {"html", "<p class=\"x\">hi</p>\n", "class", Highlight::attribute},
};

// Each case gets its own tree, loaded and parsed from scratch, so no state carries over between
// rows.
TEST(HighlightSpans, FacesOfSamples) {
    for (const FaceCase& c : kFaces) {
        const Language* language = find_language(c.language);
        ASSERT_NE(language, nullptr) << c.language;
        SyntaxTree tree;
        const platform::Outcome loaded = tree.load(*language, query_dir());
        ASSERT_FALSE(loaded.failed()) << loaded.message;
        const std::string text = c.text;
        ASSERT_FALSE(tree.parse(reader_of(text), text.size()).failed());
        const std::size_t at = text.find(c.piece);
        ASSERT_NE(at, std::string::npos) << c.piece;
        // The spans are spread into one kind per byte, indexed by offset, so a byte no span covers
        // reads as plain.
        const auto kinds = kinds_by_byte(tree.spans(0, text.size(), reader_of(text)), text.size());
        // Every byte of the piece must have the kind; the loop stops at the first wrong byte, so a
        // case gives one failure, not one per byte.
        for (std::size_t i = at; i < at + std::string_view(c.piece).size(); ++i) {
            if (kinds[i] == c.kind) continue;
            ADD_FAILURE() << c.language << ": \"" << c.piece << "\" is " << highlight_name(kinds[i])
                          << " at byte " << i << ", not " << highlight_name(c.kind) << ", in\n"
                          << text;
            break;
        }
    }
}

// Both the outcome and loaded() are checked, so a load that reports no error but leaves the tree
// unloaded still fails.
TEST(HighlightSpans, EveryShippedQueryLoads) {
    for (const Language& language : languages()) {
        SyntaxTree tree;
        const platform::Outcome loaded = tree.load(language, query_dir());
        EXPECT_FALSE(loaded.failed()) << language.name << ": " << loaded.message;
        EXPECT_TRUE(tree.loaded()) << language.name;
    }
}

TEST(HighlightSpans, ARangeGivesOnlyItsBytesInOrder) {
    SyntaxTree tree;
    ASSERT_FALSE(tree.load(*find_language("c"), query_dir()).failed());
    const std::string text = "int a = 1;\nint b = 2;\nint c = 3;\n";
    ASSERT_FALSE(tree.parse(reader_of(text), text.size()).failed());
    // "int a = 1;\n" is 11 bytes, so the second "int" covers bytes 11 to 13; byte 13 is its "t".
    const std::uint32_t from = 13; // in the middle of the second "int"
    // The range ends before byte 20, the second line's ";", so the spans must stop at 20.
    const std::uint32_t to = 20;
    const std::vector<Span> part = tree.spans(from, to, reader_of(text));
    ASSERT_FALSE(part.empty());
    // The first span is cut to the range: [13, 14) of type, not the whole [11, 14).
    EXPECT_EQ(part.front(), (Span{from, 14, Highlight::type}));
    std::uint32_t last = from;
    // Starting `last` at `from` also checks that no span begins before the range; each span must
    // be non-empty, must not overlap the one before it and must end by `to`.
    for (const Span& span : part) {
        EXPECT_LE(last, span.start);
        EXPECT_LT(span.start, span.end);
        EXPECT_LE(span.end, to);
        last = span.end;
    }
    // The same bytes as a whole-text answer.
    const auto whole = kinds_by_byte(tree.spans(0, text.size(), reader_of(text)), text.size());
    // Spreading both answers over the text's full size lets the range's bytes be compared at the
    // same offsets.
    const auto piece = kinds_by_byte(part, text.size());
    for (std::uint32_t i = from; i < to; ++i)
        EXPECT_EQ(whole[i], piece[i]) << i;
}

TEST(HighlightSpans, ATextReadInPieces) {
    SyntaxTree tree;
    ASSERT_FALSE(tree.load(*find_language("python"), query_dir()).failed());
    const std::string text = "import os\nwhile True:\n    pass\n";
    // Three bytes at a time, as a text held in blocks would be read.
    const TextReader pieces = [&text](std::uint32_t offset) {
        // Gives at most three bytes from `offset`, fewer at the end, and an empty view once past
        // the end.
        return offset < text.size() ? std::string_view(text).substr(offset, 3) : std::string_view();
    };
    ASSERT_FALSE(tree.parse(pieces, text.size()).failed());
    SyntaxTree whole;
    ASSERT_FALSE(whole.load(*find_language("python"), query_dir()).failed());
    ASSERT_FALSE(whole.parse(reader_of(text), text.size()).failed());
    // Both the tree and the spans are compared, and the spans are also asked for through the
    // piecewise reader.
    EXPECT_EQ(tree.tree_text(), whole.tree_text());
    EXPECT_EQ(tree.spans(0, text.size(), pieces), whole.spans(0, text.size(), reader_of(text)));
}

} // namespace
} // namespace ko::syntax

namespace ko::syntax {
namespace {

// A text of many top-level nodes, where the query runs from the nodes that meet the range: a
// range that starts and ends inside lines has the same colours as the whole text there.
TEST(HighlightSpans, ARangeAmongManyTopLevelNodes) {
    SyntaxTree tree;
    ASSERT_FALSE(tree.load(*find_language("c"), testing::query_dir()).failed());
    std::string text;
    // 300 lines, each a function definition followed by a block comment, so the text has many
    // top-level nodes.
    for (int i = 0; i < 300; ++i) {
        text +=
            "int f" + std::to_string(i) + "(void) { return " + std::to_string(i) + "; } /* c */\n";
    }
    ASSERT_FALSE(tree.parse(reader_of(text), text.size()).failed());
    const auto whole =
        testing::kinds_by_byte(tree.spans(0, text.size(), reader_of(text)), text.size());
    const std::uint32_t line = text.find("int f150(");
    const std::uint32_t from = line - 5; // inside the comment of the line before
    // Three bytes into "return", so the range ends inside a keyword, after "ret".
    const std::uint32_t to = text.find("return", line) + 3;
    const auto part = testing::kinds_by_byte(tree.spans(from, to, reader_of(text)), text.size());
    for (std::uint32_t i = from; i < to; ++i)
        EXPECT_EQ(part[i], whole[i]) << i;
    EXPECT_EQ(part[from], Highlight::comment);
    EXPECT_EQ(part[line], Highlight::type);
    // line + 4 is the "f" of "f150", the function's name.
    EXPECT_EQ(part[line + 4], Highlight::function);
    EXPECT_EQ(part[to - 1], Highlight::keyword);
    // The number 150 lies past `to`, so it is checked in the whole-text answer only.
    EXPECT_EQ(whole[text.find("150;")], Highlight::number);
}

} // namespace
} // namespace ko::syntax
