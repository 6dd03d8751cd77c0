/*
 * Holds the fixed table of pieces that the pattern menus offer for the find and replace fields,
 * and puts a chosen piece into a field's text. Each entry holds an id, its menu, a label, the text
 * to insert and the caret's offset within that text. pattern_pieces slices the table by menu,
 * which needs each menu's entries to stand in one run, in find, replace, escapes order. find_piece
 * looks an entry up by id. insert_piece writes a piece over the selection and asks inside_brackets
 * whether a character class needs brackets of its own.
 */
#include "search/pattern_pieces.hpp"

#include <algorithm>
#include <array>

namespace ko::search {

namespace {

using M = PieceMenu;

// The last number is where the caret lands in the piece's text: 1 in "()" leaves it between the
// parentheses, 9 in "[:alpha:]" puts it after the class.
constexpr std::array kPieces = std::to_array<PatternPiece>({
    {40061, M::RegexFind, "Any Character", ".", 1},
    {40062, M::RegexFind, "Any word character", "\\w", 2},
    {40063, M::RegexFind, "Any non-word character", "\\W", 2},
    {40064, M::RegexFind, "Beginning of word", "\\<", 2},
    {40065, M::RegexFind, "End of word", "\\>", 2},
    {40066, M::RegexFind, "Begin or end of word", "\\b", 2},
    {40067, M::RegexFind, "In a word", "\\B", 2},
    {40068, M::RegexFind, "Beginning of line", "^", 1},
    {40069, M::RegexFind, "End of line", "$", 1},
    {40070, M::RegexFind, "Or", "|", 1},
    {40071, M::RegexFind, "1 or more matches", "+", 1},
    {40072, M::RegexFind, "0 or more matches", "*", 1},
    {40073, M::RegexFind, "0 or 1 matches", "?", 1},
    {40074, M::RegexFind, "Between n and m matches", "{,}", 1},
    {40075, M::RegexFind, "Group", "()", 1},
    {40076, M::RegexFind, "Match character", "\\", 1},
    {40077, M::RegexFind, "Characters in range", "[]", 1},
    {40078, M::RegexFind, "Characters not in range", "[^]", 2},
    {40079, M::RegexFind, "Letters", "[:alpha:]", 9},
    {40080, M::RegexFind, "Digits", "[:digit:]", 9},
    {40081, M::RegexFind, "Hexadecimal digits", "[:xdigit:]", 10},
    {40082, M::RegexFind, "Letters and digits", "[:alnum:]", 9},
    {40083, M::RegexFind, "Space or tab", "[:blank:]", 9},
    {40084, M::RegexFind, "Space characters", "[:space:]", 9},
    {40085, M::RegexFind, "Control characters", "[:cntrl:]", 9},
    {40086, M::RegexFind, "Punctuation characters", "[:punct:]", 9},
    {40087, M::RegexFind, "Printable characters (0x21-0x7e)", "[:graph:]", 9},
    {40088, M::RegexFind, "Printable characters (0x20-0x7e)", "[:print:]", 9},
    {40089, M::RegexFind, "Lowercase letters", "[:lower:]", 9},
    {40090, M::RegexFind, "Upper case letters", "[:upper:]", 9},
    {40091, M::RegexReplace, "Found expression", "\\0", 2},
    {40092, M::RegexReplace, "1st group", "\\1", 2},
    {40093, M::RegexReplace, "2nd group", "\\2", 2},
    {40094, M::RegexReplace, "3rd group", "\\3", 2},
    {40095, M::RegexReplace, "4th group", "\\4", 2},
    {40096, M::RegexReplace, "5th group", "\\5", 2},
    {40097, M::RegexReplace, "6th group", "\\6", 2},
    {40098, M::RegexReplace, "7th group", "\\7", 2},
    {40099, M::RegexReplace, "8th group", "\\8", 2},
    {40100, M::RegexReplace, "9th group", "\\9", 2},
    {40101, M::StringEscapes, "Carriage return (hex 0d)", "\\r", 2},
    {40102, M::StringEscapes, "Line feed (hex 0a)", "\\n", 2},
    {40103, M::StringEscapes, "Backspace (hex 08)", "\\b", 2},
    {40104, M::StringEscapes, "Form feed (hex 0c)", "\\f", 2},
    {40105, M::StringEscapes, "Horizontal tab (hex 09)", "\\t", 2},
    {40106, M::StringEscapes, "Vertical tab (hex 0b)", "\\v", 2},
    {40107, M::StringEscapes, "Alert (bell) (hex 07)", "\\a", 2},
    {40108, M::StringEscapes, "Backslash (\\\\)", "\\\\", 2},
    {40109, M::StringEscapes, "Hex character", "\\x", 2},
    {40110, M::StringEscapes, "Octal character", "\\0", 2},
    {40111, M::StringEscapes, "Decimal character", "\\", 1},
});

// The items of each menu stand together in the table.
constexpr std::size_t kFindCount = 30;
constexpr std::size_t kReplaceCount = 10;
// Adding an entry to the find or replace run, or removing one, without changing these counts fails
// this assertion.
static_assert(kPieces[kFindCount - 1].menu == M::RegexFind &&
              kPieces[kFindCount].menu == M::RegexReplace &&
              kPieces[kFindCount + kReplaceCount - 1].menu == M::RegexReplace &&
              kPieces[kFindCount + kReplaceCount].menu == M::StringEscapes);

bool is_class_piece(const PatternPiece& piece) {
    return std::string_view(piece.text).starts_with("[:");
}

} // namespace

std::span<const PatternPiece> pattern_pieces(PieceMenu menu) {
    const std::span<const PatternPiece> all(kPieces);
    switch (menu) {
    case M::RegexFind:
        return all.subspan(0, kFindCount);
    case M::RegexReplace:
        return all.subspan(kFindCount, kReplaceCount);
    case M::StringEscapes:
        // The escapes take the rest of the table, so entries added at its end need no count.
        return all.subspan(kFindCount + kReplaceCount);
    }
    // A value outside the three menus gets an empty span.
    return {};
}

// A linear search giving the first entry with the id, or nullptr for an unknown id.
const PatternPiece* find_piece(int id) {
    for (const PatternPiece& piece : kPieces) {
        if (piece.id == id) return &piece;
    }
    return nullptr;
}

// Without regular expressions only the string escapes apply, in either field.
PieceMenu menu_for_field(bool replacement_field, bool regex) {
    if (!regex) return M::StringEscapes;
    return replacement_field ? M::RegexReplace : M::RegexFind;
}

// Scans from the start up to position, tracking whether a bracket expression is open there.
// Outside brackets a backslash skips the next character, so "\[" opens nothing; inside, only "]"
// closes.
bool inside_brackets(std::string_view text, std::size_t position) {
    position = std::min(position, text.size());
    bool inside = false;
    std::size_t i = 0;
    while (i < position) {
        const char c = text[i];
        if (!inside) {
            if (c == '\\') {
                i += 2;
            } else if (c == '[') {
                inside = true;
                ++i;
                // A "]" right behind "[" or "[^" is one of the characters.
                if (i < position && text[i] == '^') ++i;
                if (i < position && text[i] == ']') ++i;
            } else {
                ++i;
            }
            continue;
        }
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        // "[:", "[=" and "[." run to their own closing pair, so the "]" of "[:digit:]" does not
        // end the bracket. Traced with "[[:digit:]x]" at position 10: the class ends at 9, i
        // becomes 10, and the result is inside. A position within the class, or a class never
        // closed, also counts as inside.
        if (c == '[' && (next == ':' || next == '=' || next == '.')) {
            const char close[] = {next, ']', '\0'};
            const std::size_t end = text.find(close, i + 2);
            if (end == std::string_view::npos || end + 2 > position) return true;
            i = end + 2;
        } else {
            if (c == ']') inside = false;
            ++i;
        }
    }
    return inside;
}

FieldEdit insert_piece(std::string_view text, std::size_t start, std::size_t end,
                       const PatternPiece& piece, std::size_t max_length) {
    // A start past the text goes to its end, and an end before start becomes start, so the piece
    // is inserted with nothing replaced.
    start = std::min(start, text.size());
    end = std::clamp(end, start, text.size());
    std::string inserted = piece.text;
    std::size_t caret = static_cast<std::size_t>(piece.caret);
    // A class outside brackets gets its own: "[:digit:]" put into an empty field becomes
    // "[[:digit:]]" with the caret moved from 9 to 11, after the outer "]".
    if (is_class_piece(piece) && (text.empty() || !inside_brackets(text, start))) {
        inserted = "[" + inserted + "]";
        caret += 2;
    }
    FieldEdit edit;
    edit.text.reserve(text.size() + inserted.size());
    edit.text.append(text.substr(0, start));
    edit.text += inserted;
    edit.text.append(text.substr(end));
    // Cutting to max_length may drop part of the piece; the caret is clamped to what is left.
    if (edit.text.size() > max_length) edit.text.resize(max_length);
    edit.caret = std::min(start + std::min(caret, inserted.size()), edit.text.size());
    return edit;
}

} // namespace ko::search
