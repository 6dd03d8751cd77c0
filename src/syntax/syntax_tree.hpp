#pragma once
// The syntax tree of one text in one language, and the coloured spans of a byte range of it.
//
// load() reads the language's highlight query (NAME.scm in a folder of the program's data);
// parse() builds the tree; edit() and reparse() follow a change without parsing again what it
// did not touch; spans() answers the colours of the bytes shown. Any failure leaves the text
// plain and says why once, in the Outcome of the call that failed; nothing here throws or
// aborts on a text or a query.
//
// Size rule: the parser keeps about 30 to 40 bytes per byte of text in its tree, so a text of
// more than kLargestColouredText bytes (6 MiB, about 240 MiB of tree at the worst) is not
// parsed and stays plain.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/outcome.hpp"
#include "syntax/highlight_kind.hpp"
#include "syntax/languages.hpp"
#include "syntax/text_reader.hpp"

struct TSParser;
struct TSTree;
struct TSQuery;

namespace ko::syntax {

inline constexpr std::uint32_t kLargestColouredText = 6u << 20;

// Error codes of the outcomes here (beside errno values of reading the query).
inline constexpr int kNoGrammar = 1001;   // the grammar cannot be used by this runtime
inline constexpr int kBadQuery = 1002;    // the highlight query has an error
inline constexpr int kTooLarge = 1003;    // the size rule
inline constexpr int kParseFailed = 1004; // the parser gave no tree

// A place in the text: the line (from 0) and the byte within the line.
struct TextPoint {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
};

// A change of the text: the bytes [start, old_end) became [start, new_end), and where those
// offsets are as lines and columns, before (start, old_end) and after (new_end) the change.
struct TextEdit {
    std::uint32_t start = 0;
    std::uint32_t old_end = 0;
    std::uint32_t new_end = 0;
    TextPoint start_point;
    TextPoint old_end_point;
    TextPoint new_end_point;
};

// The point that follows `from` after the bytes `text`.
TextPoint point_after(TextPoint from, std::string_view text);

// The edit that replaced `removed` at byte `start` (at `start_point`) by `inserted`.
TextEdit edit_of(std::uint32_t start, TextPoint start_point, std::string_view removed,
                 std::string_view inserted);

// The bytes [start, end) are of one kind.
struct Span {
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    Highlight kind = Highlight::plain;

    bool operator==(const Span&) const = default;
};

struct LoadedQuery;

// A parsed text as it was at one version, frozen: the colours of the text that was parsed,
// answered on any thread, while the tree it came from goes on with later edits.
class SyntaxSnapshot {
  public:
    SyntaxSnapshot(std::shared_ptr<const LoadedQuery> query, TSTree* tree,
                   std::shared_ptr<const std::string> text, std::uint64_t version);
    ~SyntaxSnapshot();
    SyntaxSnapshot(const SyntaxSnapshot&) = delete;
    SyntaxSnapshot& operator=(const SyntaxSnapshot&) = delete;

    std::uint64_t version() const { return m_version; }
    const std::string& text() const { return *m_text; }
    // As SyntaxTree::spans, of this version's text; none when it was not parsed.
    std::vector<Span> spans(std::uint32_t from, std::uint32_t to) const;

  private:
    std::shared_ptr<const LoadedQuery> m_query;
    TSTree* m_tree; // owned; null when the text was not parsed
    std::shared_ptr<const std::string> m_text;
    std::uint64_t m_version;
};

class SyntaxTree {
  public:
    SyntaxTree();
    ~SyntaxTree();
    SyntaxTree(const SyntaxTree&) = delete;
    SyntaxTree& operator=(const SyntaxTree&) = delete;

    // Prepares `language` with the query `query_dir`/NAME.scm. On failure the tree stays
    // unloaded (every text plain) and the message says what failed.
    platform::Outcome load(const Language& language, const std::string& query_dir);
    bool loaded() const { return m_query != nullptr; }
    const Language* language() const { return m_language; }

    // Parses the `size` bytes that `reader` reads, afresh; a failure (the size rule) drops the
    // tree.
    platform::Outcome parse(const TextReader& reader, std::uint64_t size);
    // Moves the tree's nodes for a change of the text; reparse() then reads the changed text.
    void edit(const TextEdit& change);
    platform::Outcome reparse(const TextReader& reader, std::uint64_t size);
    bool parsed() const { return m_tree != nullptr; }

    // The coloured spans of the bytes [from, to), in order, apart, clipped to the range; the
    // bytes between them are plain. The node texts the query's predicates test are read through
    // `reader`, which must read the text last parsed.
    std::vector<Span> spans(std::uint32_t from, std::uint32_t to, const TextReader& reader) const;

    // The tree written as an S-expression (for tests that compare trees).
    std::string tree_text() const;
    // Whether the parser had to recover from a syntax error somewhere in the text.
    bool has_error() const;

    // A frozen copy of the tree, for `text` (the text last parsed) at `version`.
    std::shared_ptr<const SyntaxSnapshot> snapshot(std::shared_ptr<const std::string> text,
                                                   std::uint64_t version) const;
    // A parse stops, failing, as soon as `*flag` is not 0 (another thread's stop).
    void set_cancel_flag(const std::size_t* flag);

  private:
    platform::Outcome parse_with(const TextReader& reader, std::uint64_t size, TSTree* old);

    const Language* m_language = nullptr;
    TSParser* m_parser = nullptr;
    TSTree* m_tree = nullptr;
    std::shared_ptr<const LoadedQuery> m_query;
};

} // namespace ko::syntax
