#pragma once
// The kinds of text that the screen colours, and how the capture names of the grammars' highlight
// queries ("keyword", "string.escape", "text.title", ...) map onto them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ko::syntax {

enum class Highlight : std::uint8_t {
    plain, // no colour of its own (a capture that clears the colours of the ones around it)
    keyword,
    type,
    string,
    escape, // an escape sequence inside a string
    comment,
    number,
    constant, // named constants, booleans, null
    function,
    operator_,
    punctuation,
    preprocessor,
    builtin_variable, // this, self, $0 and the like
    property,         // a field, a key of a map
    label,
    tag,
    attribute,
    heading,
    link,
    emphasis,
    strong,
    literal, // literal text of a markup (code spans and blocks)
};
inline constexpr int kHighlightCount = static_cast<int>(Highlight::literal) + 1;

// The kind of a capture name: the longest dotted prefix of `capture` in the table, so that
// "function.method.call" is a function; nothing for a name that is not coloured ("variable",
// "spell", names of other tools' conventions). A name starting with "_" is a helper capture of
// the query (used by its predicates) and is never coloured.
std::optional<Highlight> highlight_of_capture(std::string_view capture);

// The lower-case name of a kind ("keyword", "builtin_variable"), for settings and tests.
std::string_view highlight_name(Highlight kind);

} // namespace ko::syntax
