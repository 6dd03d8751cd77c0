#pragma once
// Faces: what a cell is on the screen (plain text, a control character, a search hit, a line
// number, a keyword ...), as a small id. The renderer and its decorations give each cell a
// face; a theme gives each face its colours; only the back ends know a colour.

#include <cstdint>
#include <optional>
#include <string_view>

namespace ko::engine {

enum class Face : std::uint8_t {
    text,
    control,     // a control character drawn as its letter
    changed,     // hex view: a byte typed and not yet saved
    block,       // the marked block (a cell carries it as its `block` mark over its face)
    search_hit,  // a hit of the last search
    current_hit, // the hit at the caret
    bracket,     // the bracket matching the one at the caret
    line_number, // the gutter
    current_line_number,
    wrap_mark, // a continued line
    status,
    message,
    differs, // hex compare: a byte that differs from the other file's
    // Syntax colouring.
    keyword,
    type,
    string,
    comment,
    number,
    constant,
    function,
    operator_,
    punctuation,
    preprocessor,
    builtin,
    tag,
    attribute,
    heading,
    link,
};

constexpr int kFaceCount = static_cast<int>(Face::link) + 1;

// The face's name in theme files ("search_hit"), and its letter in screen dumps.
std::string_view face_name(Face face);
char face_letter(Face face, bool in_block);
std::optional<Face> face_named(std::string_view name);

} // namespace ko::engine
