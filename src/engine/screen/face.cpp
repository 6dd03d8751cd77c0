/*
 * Maps each face to its name in theme files and its two screen-dump letters, all through one
 * constant table. A compile-time check makes the table list the faces in the order of the
 * enumeration, so a lookup by face indexes the table directly, while a lookup by name scans it.
 * The dump letters keep the meanings the cell dumps already give them.
 */
#include "engine/screen/face.hpp"

#include <array>

namespace ko::engine {

namespace {

// One table entry per face; the letter pair lets a dump show whether the cell lies inside the
// block.
struct FaceRow {
    Face face;
    std::string_view name;
    char letter;       // in a screen dump, outside the block
    char block_letter; // inside it
};

// Letters already in use by the dumps keep their meaning: " " text, "B" block, "c"/"C" a control
// character, "r"/"R" a changed byte. Other faces inside the block show the block.
constexpr std::array<FaceRow, kFaceCount> kFaces = {{
    {Face::text, "text", ' ', 'B'},
    {Face::control, "control", 'c', 'C'},
    {Face::changed, "changed", 'r', 'R'},
    {Face::block, "block", 'B', 'B'},
    {Face::search_hit, "search_hit", 'h', 'B'},
    {Face::current_hit, "current_hit", 'H', 'B'},
    {Face::bracket, "bracket", 'm', 'B'},
    {Face::line_number, "line_number", 'n', 'n'},
    {Face::current_line_number, "current_line_number", 'N', 'N'},
    {Face::wrap_mark, "wrap_mark", 'w', 'w'},
    {Face::status, "status", 's', 's'},
    {Face::message, "message", 'M', 'M'},
    {Face::differs, "differs", 'd', 'D'},
    {Face::keyword, "keyword", 'k', 'B'},
    {Face::type, "type", 't', 'B'},
    {Face::string, "string", '"', 'B'},
    {Face::comment, "comment", '/', 'B'},
    {Face::number, "number", '9', 'B'},
    {Face::constant, "constant", 'K', 'B'},
    {Face::function, "function", 'f', 'B'},
    {Face::operator_, "operator", 'o', 'B'},
    {Face::punctuation, "punctuation", '.', 'B'},
    {Face::preprocessor, "preprocessor", '#', 'B'},
    {Face::builtin, "builtin", 'b', 'B'},
    {Face::tag, "tag", '<', 'B'},
    {Face::attribute, "attribute", '=', 'B'},
    {Face::heading, "heading", 'T', 'B'},
    {Face::link, "link", 'L', 'B'},
}};

// Row i must describe face i. A face added to the enumeration without its own row leaves a
// zero-filled row (face text) that fails this check. The same happens when rows are reordered, and
// the build stops.
constexpr bool rows_in_order() {
    for (int i = 0; i < kFaceCount; ++i)
        if (static_cast<int>(kFaces[static_cast<std::size_t>(i)].face) != i) return false;
    return true;
}
static_assert(rows_in_order(), "one row per face, in the order of the enumeration");

// Indexes by the enumerator's value, which the static_assert above ties to the matching row; the
// table has exactly kFaceCount rows.
const FaceRow& row_of(Face face) {
    return kFaces[static_cast<std::size_t>(face)];
}

} // namespace

std::string_view face_name(Face face) {
    return row_of(face).name;
}

// Most syntax faces give "B" inside the block, so there the block hides them; gutter, status and
// message faces keep their letter.
char face_letter(Face face, bool in_block) {
    return in_block ? row_of(face).block_letter : row_of(face).letter;
}

// Compares names exactly, so case matters. An unknown name gives nullopt.
std::optional<Face> face_named(std::string_view name) {
    for (const FaceRow& row : kFaces)
        if (row.name == name) return row.face;
    return std::nullopt;
}

} // namespace ko::engine
