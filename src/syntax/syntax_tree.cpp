/*
 * Holds the tree-sitter parser, tree and highlight query of one text, and turns them into coloured
 * byte spans. load() sets the grammar and compiles NAME.scm into a LoadedQuery that the tree and
 * every snapshot share; parse(), edit() and reparse() keep m_tree in step with the text; spans()
 * and SyntaxSnapshot::spans() both go through query_spans, which runs the query over the top-level
 * nodes that meet the range, drops matches whose predicates fail, paints captures into one value
 * per byte and merges equal runs. Parsing does nothing until load() has produced a query; a
 * snapshot holds its own copy of the tree, so later edits and parses leave it as it was.
 */
#include "syntax/syntax_tree.hpp"

#include <fcntl.h>
#include <tree_sitter/api.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "syntax/query_predicates.hpp"

namespace ko::syntax {

// A highlight query as loaded: never changed after, shared by the tree and its snapshots.
struct LoadedQuery {
    // Owned: deleted with the LoadedQuery.
    TSQuery* query = nullptr;
    QueryPredicates predicates;
    // Indexed by capture id; empty for capture names with no highlight, which collect_captures
    // never paints.
    std::vector<std::optional<Highlight>> capture_kinds;

    LoadedQuery() = default;
    ~LoadedQuery() {
        if (query) ts_query_delete(query);
    }
    LoadedQuery(const LoadedQuery&) = delete;
    LoadedQuery& operator=(const LoadedQuery&) = delete;
};

namespace {

std::vector<Span> query_spans(const LoadedQuery& loaded, const TSTree* tree, std::uint32_t from,
                              std::uint32_t to, const TextReader& reader);

TSPoint ts_point(TextPoint point) {
    return TSPoint{point.row, point.column};
}

struct ReadState {
    const TextReader* reader;
    std::uint64_t size;
};

// Callback tree-sitter calls for the bytes at `offset`. The reader's piece may run past the text,
// so its length is cut at `size`: with size 100, offset 90 and a 4096-byte piece, 10 bytes are
// given. A length of 0 ends the input.
const char* read_piece(void* payload, std::uint32_t offset, TSPoint, std::uint32_t* length) {
    const auto* state = static_cast<const ReadState*>(payload);
    if (offset >= state->size) {
        *length = 0;
        return "";
    }
    const std::string_view piece = (*state->reader)(offset);
    *length =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(piece.size(), state->size - offset));
    return piece.data();
}

std::string_view query_error_name(TSQueryError error) {
    switch (error) {
    case TSQueryErrorSyntax:
        return "a syntax error";
    case TSQueryErrorNodeType:
        return "an unknown node type";
    case TSQueryErrorField:
        return "an unknown field";
    case TSQueryErrorCapture:
        return "an unknown capture";
    case TSQueryErrorStructure:
        return "an impossible pattern";
    case TSQueryErrorLanguage:
        return "a grammar of another version";
    case TSQueryErrorNone:
        break;
    }
    return "an error";
}

} // namespace

// Columns count bytes, not characters. Example: from {2, 5} after "ab\ncd" gives {3, 2}.
TextPoint point_after(TextPoint from, std::string_view text) {
    for (const char c : text) {
        if (c == '\n') {
            ++from.row;
            from.column = 0;
        } else {
            ++from.column;
        }
    }
    return from;
}

// Example: replacing "x" at byte 10 ({1, 4}) by "y\nz" gives old_end 11, new_end 13, old_end_point
// {1, 5} and new_end_point {2, 1}.
TextEdit edit_of(std::uint32_t start, TextPoint start_point, std::string_view removed,
                 std::string_view inserted) {
    TextEdit change;
    change.start = start;
    change.old_end = start + static_cast<std::uint32_t>(removed.size());
    change.new_end = start + static_cast<std::uint32_t>(inserted.size());
    change.start_point = start_point;
    change.old_end_point = point_after(start_point, removed);
    change.new_end_point = point_after(start_point, inserted);
    return change;
}

SyntaxTree::SyntaxTree() = default;

SyntaxTree::~SyntaxTree() {
    if (m_tree) ts_tree_delete(m_tree);
    if (m_parser) ts_parser_delete(m_parser);
}

// The old tree and query are dropped first, so any failure below leaves the object unloaded; the
// parser is created once and reused, and m_language is set even when loading fails.
platform::Outcome SyntaxTree::load(const Language& language, const std::string& query_dir) {
    if (m_tree) ts_tree_delete(m_tree);
    m_tree = nullptr;
    m_query.reset();
    m_language = &language;
    const std::string shown(language.shown);
    if (!m_parser) m_parser = ts_parser_new();
    const TSLanguage* grammar = language.grammar ? language.grammar() : nullptr;
    // A null grammar function or a grammar the runtime refuses both end here with kNoGrammar.
    if (!grammar || !ts_parser_set_language(m_parser, grammar)) {
        return platform::failure(kNoGrammar,
                                 "No colours for " + shown + ": its grammar does not load");
    }
    std::string path = query_dir;
    if (!path.empty() && path.back() != '/') path += '/';
    path += std::string(language.name) + ".scm";
    std::string source;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    // Reads the whole file in blocks; an interrupted read is retried, any other read error keeps
    // its errno, and end of file stops the loop.
    while (fd >= 0) {
        char block[16384];
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) error = errno;
        if (got <= 0) break;
        source.append(block, static_cast<std::size_t>(got));
    }
    if (fd >= 0) ::close(fd);
    if (error != 0) {
        return platform::failure(error, "No colours for " + shown + ": cannot read " + path + " (" +
                                            std::strerror(error) + ")");
    }
    if (source.empty()) {
        return platform::failure(kBadQuery, "No colours for " + shown + ": " + path + " is empty");
    }
    std::uint32_t offset = 0;
    TSQueryError query_error = TSQueryErrorNone;
    TSQuery* query = ts_query_new(grammar, source.data(), static_cast<std::uint32_t>(source.size()),
                                  &offset, &query_error);
    // `offset` is the byte of the query source where compilation stopped.
    if (!query) {
        return platform::failure(kBadQuery, "No colours for " + shown + ": " + path + " has " +
                                                std::string(query_error_name(query_error)) +
                                                " at byte " + std::to_string(offset));
    }
    auto loaded = std::make_shared<LoadedQuery>();
    loaded->query = query;
    // Predicates are read before the query is stored: a pattern they disable is switched off in
    // the query itself.
    const std::string problems = loaded->predicates.read(query);
    for (std::uint32_t i = 0; i < ts_query_capture_count(query); ++i) {
        std::uint32_t length = 0;
        const char* name = ts_query_capture_name_for_id(query, i, &length);
        loaded->capture_kinds.push_back(highlight_of_capture(std::string_view(name, length)));
    }
    // The query is kept even when some patterns were disabled, so loaded() is true and the rest
    // still colours.
    m_query = std::move(loaded);
    if (!problems.empty()) {
        // The rest of the query colours; the patterns named are left out.
        return platform::failure(kBadQuery, "Some colours of " + shown + " are left out: " + path +
                                                " has " + problems);
    }
    return {};
}

platform::Outcome SyntaxTree::parse_with(const TextReader& reader, std::uint64_t size,
                                         TSTree* old) {
    // Over the size rule the tree is dropped too, so stale colours of an earlier, smaller text are
    // not kept.
    if (size > kLargestColouredText) {
        if (m_tree) ts_tree_delete(m_tree);
        m_tree = nullptr;
        return platform::failure(kTooLarge, "Too large to colour");
    }
    // The state lives on this stack frame; ts_parser_parse calls read_piece only while it runs.
    ReadState state{&reader, size};
    TSInput input{&state, read_piece, TSInputEncodingUTF8};
    TSTree* tree = ts_parser_parse(m_parser, old, input);
    // The old tree is deleted only after the parser has finished reading it for reuse.
    if (m_tree) ts_tree_delete(m_tree);
    m_tree = tree;
    if (!tree) {
        // A null tree (the cancel flag set) leaves the parser mid-parse; resetting it makes the
        // next parse start from the beginning.
        ts_parser_reset(m_parser);
        return platform::failure(kParseFailed, "The text could not be parsed for colours");
    }
    return {};
}

platform::Outcome SyntaxTree::parse(const TextReader& reader, std::uint64_t size) {
    // An empty message: the failure of load() has already been reported.
    if (!m_parser || !m_query) return platform::failure(kNoGrammar, "");
    // Dropping the tree first means parse_with gets no old tree, so nothing of an earlier text is
    // reused.
    if (m_tree) ts_tree_delete(m_tree);
    m_tree = nullptr;
    return parse_with(reader, size, nullptr);
}

void SyntaxTree::edit(const TextEdit& change) {
    // Without a tree there is nothing to move; the next reparse parses afresh.
    if (!m_tree) return;
    const TSInputEdit input{change.start,
                            change.old_end,
                            change.new_end,
                            ts_point(change.start_point),
                            ts_point(change.old_end_point),
                            ts_point(change.new_end_point)};
    // Edits must be applied in the order they happened, each in the offsets left by the one
    // before.
    ts_tree_edit(m_tree, &input);
}

platform::Outcome SyntaxTree::reparse(const TextReader& reader, std::uint64_t size) {
    if (!m_parser || !m_query) return platform::failure(kNoGrammar, "");
    // Passes the edited tree for reuse; when there is none, this parses afresh.
    return parse_with(reader, size, m_tree);
}

std::vector<Span> SyntaxTree::spans(std::uint32_t from, std::uint32_t to,
                                    const TextReader& reader) const {
    if (!m_tree || !m_query) return {};
    return query_spans(*m_query, m_tree, from, to, reader);
}

std::string SyntaxTree::tree_text() const {
    if (!m_tree) return {};
    // ts_node_string allocates with malloc, so the text is freed with free after copying.
    char* text = ts_node_string(ts_tree_root_node(m_tree));
    std::string result(text ? text : "");
    std::free(text);
    return result;
}

bool SyntaxTree::has_error() const {
    return m_tree && ts_node_has_error(ts_tree_root_node(m_tree));
}

std::shared_ptr<const SyntaxSnapshot> SyntaxTree::snapshot(std::shared_ptr<const std::string> text,
                                                           std::uint64_t version) const {
    // The snapshot owns the copy and deletes it; the query is shared, not copied.
    return std::make_shared<const SyntaxSnapshot>(m_query, m_tree ? ts_tree_copy(m_tree) : nullptr,
                                                  std::move(text), version);
}

// Creates the parser if load() has not, so the flag holds for every later parse; `flag` must stay
// valid as long as the parser may parse.
void SyntaxTree::set_cancel_flag(const std::size_t* flag) {
    if (!m_parser) m_parser = ts_parser_new();
    ts_parser_set_cancellation_flag(m_parser, flag);
}

SyntaxSnapshot::SyntaxSnapshot(std::shared_ptr<const LoadedQuery> query, TSTree* tree,
                               std::shared_ptr<const std::string> text, std::uint64_t version)
    : m_query(std::move(query)), m_tree(tree), m_text(std::move(text)), m_version(version) {}

SyntaxSnapshot::~SyntaxSnapshot() {
    if (m_tree) ts_tree_delete(m_tree);
}

std::vector<Span> SyntaxSnapshot::spans(std::uint32_t from, std::uint32_t to) const {
    if (!m_tree || !m_query || !m_text) return {};
    // `to` is cut to the snapshot's text; a `from` at or past it gives no spans.
    return query_spans(*m_query, m_tree, from, std::min<std::uint32_t>(to, m_text->size()),
                       reader_of(*m_text));
}

namespace {

// start and end are the node's whole bounds, not clipped, so sorting compares whole nodes.
struct Capture {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t pattern;
    Highlight kind;
};

// Where the query runs for the bytes [from, to). From the root, the query would step over
// every top-level node before the range (a hundred thousand in a large C file) on each call;
// no pattern of the shipped queries starts at the root node, so a root with many children
// gives the query each top-level node that meets the range instead.
std::vector<TSNode> query_roots(const TSTree* tree, std::uint32_t from, std::uint32_t to) {
    const TSNode root = ts_tree_root_node(tree);
    constexpr std::uint32_t kFewChildren = 64;
    // With at most 64 top-level nodes the query runs once from the root.
    if (ts_node_child_count(root) <= kFewChildren) return {root};
    std::vector<TSNode> roots;
    TSTreeCursor walk = ts_tree_cursor_new(root);
    // The cursor goes to the first child that ends after `from` (a negative result means none);
    // siblings are taken until one starts at or after `to`.
    if (ts_tree_cursor_goto_first_child_for_byte(&walk, from) >= 0) {
        do {
            const TSNode node = ts_tree_cursor_current_node(&walk);
            if (ts_node_start_byte(node) >= to) break;
            roots.push_back(node);
        } while (ts_tree_cursor_goto_next_sibling(&walk));
    }
    ts_tree_cursor_delete(&walk);
    return roots;
}

void collect_captures(const LoadedQuery& loaded, TSQueryCursor* cursor, std::uint32_t from,
                      std::uint32_t to, const TextReader& reader, std::vector<Capture>& captures) {
    TSQueryMatch match;
    while (ts_query_cursor_next_match(cursor, &match)) {
        // A match whose predicates fail gives none of its captures.
        if (!loaded.predicates.satisfied(match, reader)) continue;
        for (std::uint16_t i = 0; i < match.capture_count; ++i) {
            const TSQueryCapture& capture = match.captures[i];
            const std::optional<Highlight> kind = loaded.capture_kinds[capture.index];
            if (!kind) continue;
            const std::uint32_t start = std::max(from, ts_node_start_byte(capture.node));
            const std::uint32_t end = std::min(to, ts_node_end_byte(capture.node));
            // A node with no bytes inside [from, to) is skipped; those inside are kept with
            // unclipped bounds.
            if (start >= end) continue;
            const std::uint32_t node_start = ts_node_start_byte(capture.node);
            Highlight shown = *kind;
            // The grammars of C and C++ capture their directives ("#include") as keywords.
            if (shown == Highlight::keyword &&
                read_bytes(reader, node_start, node_start + 1) == "#") {
                shown = Highlight::preprocessor;
            }
            captures.push_back(
                {node_start, ts_node_end_byte(capture.node), match.pattern_index, shown});
        }
    }
}

std::vector<Span> query_spans(const LoadedQuery& loaded, const TSTree* tree, std::uint32_t from,
                              std::uint32_t to, const TextReader& reader) {
    std::vector<Span> result;
    if (from >= to) return result;
    std::vector<Capture> captures;
    // One cursor and one byte range serve every top-level node.
    TSQueryCursor* cursor = ts_query_cursor_new();
    ts_query_cursor_set_byte_range(cursor, from, to);
    for (const TSNode& top : query_roots(tree, from, to)) {
        ts_query_cursor_exec(cursor, loaded.query, top);
        collect_captures(loaded, cursor, from, to, reader, captures);
    }
    ts_query_cursor_delete(cursor);
    // The innermost node gives the colour; of the patterns that capture the same node, the
    // first. So the captures are painted widest first, and for one node the first pattern last.
    std::stable_sort(captures.begin(), captures.end(), [](const Capture& a, const Capture& b) {
        const std::uint32_t size_a = a.end - a.start;
        const std::uint32_t size_b = b.end - b.start;
        // Example: a string node over bytes 0..10 and a keyword node over 2..5: the string is
        // painted first and the keyword over it. Two patterns 1 and 3 capturing one node: 3 paints
        // first, 1 last and wins; stable_sort keeps the query's order for equal ties.
        if (size_a != size_b) return size_a > size_b;
        return a.pattern > b.pattern;
    });
    // One value per byte of the range, so memory grows with to - from.
    std::vector<Highlight> painted(to - from, Highlight::plain);
    for (const Capture& capture : captures) {
        // Clipping to the range happens here, as offsets into `painted`.
        const std::uint32_t start = std::max(from, capture.start) - from;
        const std::uint32_t end = std::min(to, capture.end) - from;
        std::fill(painted.begin() + start, painted.begin() + end, capture.kind);
    }
    // Merges equal neighbours: plain, keyword, keyword, plain gives one span {from + 1, from + 3,
    // keyword}; plain runs give no span, and neighbouring spans differ in kind.
    for (std::uint32_t i = 0; i < painted.size();) {
        std::uint32_t j = i + 1;
        while (j < painted.size() && painted[j] == painted[i])
            ++j;
        if (painted[i] != Highlight::plain) result.push_back({from + i, from + j, painted[i]});
        i = j;
    }
    return result;
}

} // namespace

} // namespace ko::syntax
