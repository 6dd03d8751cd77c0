/*
 * Maps grammar capture names onto the screen's highlight kinds, and those kinds to their setting
 * names. A capture is looked up whole, then with its last dotted part dropped, until some row
 * matches or no dot is left.
 */
#include "syntax/highlight_kind.hpp"

#include <array>

namespace ko::syntax {

namespace {

// One row of the capture table: a capture name, matched whole, and the kind it is coloured as.
struct CaptureRow {
    std::string_view name;
    Highlight kind;
};

// Capture names of the shipped queries and of the common conventions. The more specific rows
// (with a dot) come from the same families as their prefixes and may differ from them.
constexpr CaptureRow kCaptures[] = {
    {"none", Highlight::plain},
    {"keyword", Highlight::keyword},
    {"keyword.directive", Highlight::preprocessor},
    {"keyword.import", Highlight::preprocessor},
    {"conditional", Highlight::keyword},
    {"repeat", Highlight::keyword},
    {"exception", Highlight::keyword},
    {"include", Highlight::preprocessor},
    {"preproc", Highlight::preprocessor},
    {"import", Highlight::keyword},
    {"storageclass", Highlight::keyword},
    {"type", Highlight::type},
    {"constructor", Highlight::type},
    {"namespace", Highlight::type},
    {"module", Highlight::type},
    {"string", Highlight::string},
    {"string.escape", Highlight::escape},
    {"string.special.key", Highlight::property},
    {"escape", Highlight::escape},
    {"character", Highlight::string},
    {"comment", Highlight::comment},
    {"number", Highlight::number},
    {"float", Highlight::number},
    {"boolean", Highlight::constant},
    {"constant", Highlight::constant},
    {"function", Highlight::function},
    {"function.macro", Highlight::preprocessor},
    {"method", Highlight::function},
    {"operator", Highlight::operator_},
    {"punctuation", Highlight::punctuation},
    {"delimiter", Highlight::punctuation},
    {"variable.builtin", Highlight::builtin_variable},
    {"property", Highlight::property},
    {"field", Highlight::property},
    {"label", Highlight::label},
    {"tag", Highlight::tag},
    {"attribute", Highlight::attribute},
    {"text.title", Highlight::heading},
    {"markup.heading", Highlight::heading},
    {"text.uri", Highlight::link},
    {"text.reference", Highlight::link},
    {"markup.link", Highlight::link},
    {"text.emphasis", Highlight::emphasis},
    {"markup.italic", Highlight::emphasis},
    {"text.strong", Highlight::strong},
    {"markup.bold", Highlight::strong},
    {"text.literal", Highlight::literal},
    {"markup.raw", Highlight::literal},
};

// Indexed by the enumerator's value, so the order must follow the enum; more names than
// kHighlightCount would not compile, fewer would leave the last kinds with empty names.
constexpr std::array<std::string_view, kHighlightCount> kNames = {
    "plain",
    "keyword",
    "type",
    "string",
    "escape",
    "comment",
    "number",
    "constant",
    "function",
    "operator",
    "punctuation",
    "preprocessor",
    "builtin_variable",
    "property",
    "label",
    "tag",
    "attribute",
    "heading",
    "link",
    "emphasis",
    "strong",
    "literal",
};

} // namespace

std::optional<Highlight> highlight_of_capture(std::string_view capture) {
    // Empty names and helper captures are rejected before any lookup.
    if (capture.empty() || capture.front() == '_') return std::nullopt;
    std::string_view prefix = capture;
    // Example: "function.method.call" finds no row, nor does "function.method", and "function"
    // gives function; "keyword.directive.define" stops at "keyword.directive" (preprocessor);
    // "variable.member" falls to "variable", which has no row and no dot, so nothing.
    for (;;) {
        for (const CaptureRow& row : kCaptures) {
            // The table is searched linearly and a row only counts on an exact match of the
            // current prefix.
            if (row.name == prefix) return row.kind;
        }
        const std::size_t dot = prefix.rfind('.');
        if (dot == std::string_view::npos) return std::nullopt;
        prefix = prefix.substr(0, dot);
    }
}

std::string_view highlight_name(Highlight kind) {
    // No bounds check: `kind` must be one of the declared enumerators.
    return kNames[static_cast<std::size_t>(kind)];
}

} // namespace ko::syntax
