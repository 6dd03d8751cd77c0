#pragma once
// The pattern pieces the find/replace dialog offers next to its two fields: operators of
// regular expressions, the groups of a replacement and the escapes of plain strings, and how
// a chosen piece goes into a field at its selection.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace ko::search {

enum class PieceMenu { RegexFind, RegexReplace, StringEscapes };

struct PatternPiece {
    int id; // the menu item's identifier
    PieceMenu menu;
    const char* label; // the menu item's text
    const char* text;  // what goes into the field
    int caret;         // caret offset from the start of the inserted text
};

// The items of one menu, in menu order.
std::span<const PatternPiece> pattern_pieces(PieceMenu menu);
// The piece of a menu identifier, or null.
const PatternPiece* find_piece(int id);

// The menu next to a field: the regular-expression menus while "Regular Expression" is
// checked (the replacement's groups for the replacement field), the string escapes otherwise.
PieceMenu menu_for_field(bool replacement_field, bool regex);

struct FieldEdit {
    std::string text;
    std::size_t caret = 0;
};

// Whether `position` of `text` lies inside a bracket expression ("[...]"): an unescaped "["
// opens one, a "]" closes it unless it comes first ("[]" or "[^]"); "[:…:]", "[=…=]" and
// "[.….]" inside it are passed over, and a backslash inside it is an ordinary character.
bool inside_brackets(std::string_view text, std::size_t position);

// Puts `piece` in place of the selection [start, end) of `text` (positions beyond the text
// are brought back to its end); a character class gets brackets around it unless it goes
// inside a bracket expression. The caret lands at the piece's caret offset; the field keeps
// at most `max_length` characters.
FieldEdit insert_piece(std::string_view text, std::size_t start, std::size_t end,
                       const PatternPiece& piece, std::size_t max_length = 255);

} // namespace ko::search
