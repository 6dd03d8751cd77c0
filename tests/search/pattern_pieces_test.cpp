/*
 * Tests inserting menu pieces into a pattern field, where a selection from `start` to `end` is
 * replaced and a caret position returned. A class piece inserted where a bracket expression is
 * already open leaves out its outer brackets. Pieces are looked up by label across all three
 * menus.
 */
#include "search/pattern_pieces.hpp"

#include <gtest/gtest.h>

namespace ko::search {
namespace {

// Searches every menu by label. On a miss it records a failure and returns an empty static piece,
// so the remaining cases still run.
const PatternPiece& piece(const char* label) {
    for (PieceMenu menu :
         {PieceMenu::RegexFind, PieceMenu::RegexReplace, PieceMenu::StringEscapes}) {
        for (const PatternPiece& p : pattern_pieces(menu)) {
            if (std::string_view(p.label) == label) return p;
        }
    }
    ADD_FAILURE() << "no piece " << label;
    static const PatternPiece none{0, PieceMenu::RegexFind, "", "", 0};
    return none;
}

struct InsertCase {
    const char* label;
    const char* text;
    std::size_t start, end;
    const char* result;
    std::size_t caret;
};

TEST(PatternPieces, InsertAtTheSelection) {
    // For example, "Letters" in an empty field gives "[[:alpha:]]" with the caret after it at 11.
    // Inside the open "[a-" only "[:alpha:]" is added, putting the caret at 12.
    const InsertCase cases[] = {
        {"Letters", "", 0, 0, "[[:alpha:]]", 11},
        {"Letters", "[a-", 3, 3, "[a-[:alpha:]", 12},
        {"Group", "ab", 2, 2, "ab()", 3},
        {"Between n and m matches", "x", 1, 1, "x{,}", 2},
        {"Match character", "", 0, 0, "\\", 1},
        {"Characters not in range", "", 0, 0, "[^]", 2},
        {"Hexadecimal digits", "[", 1, 1, "[[:xdigit:]", 11},
        // After a closed class item the bracket expression is still open.
        {"Digits", "[[:alpha:]", 10, 10, "[[:alpha:][:digit:]", 19},
        // A "]" right after "[" belongs to the expression; the one after "a" closes it.
        {"Digits", "[]a]", 4, 4, "[]a][[:digit:]]", 15},
        // An escaped "[" opens nothing.
        {"Digits", "\\[", 2, 2, "\\[[[:digit:]]", 13},
        // A selection is replaced; one beyond the text is brought back to its end.
        {"Any Character", "abcd", 1, 3, "a.d", 2},
        {"Any Character", "ab", 7, 9, "ab.", 3},
        {"2nd group", "x", 0, 1, "\\2", 2},
        {"Decimal character", "a", 1, 1, "a\\", 2},
    };
    for (const InsertCase& c : cases) {
        const FieldEdit edit = insert_piece(c.text, c.start, c.end, piece(c.label));
        EXPECT_EQ(edit.text, c.result) << c.label << " in " << c.text;
        EXPECT_EQ(edit.caret, c.caret) << c.label << " in " << c.text;
    }
}

// 254 bytes plus the 11 of "[[:alpha:]]" would make 265; the text is cut to 255 bytes and the
// caret stays within it.
TEST(PatternPieces, FieldKeepsItsLimit) {
    const std::string full(254, 'a');
    const FieldEdit edit = insert_piece(full, 254, 254, piece("Letters"));
    EXPECT_EQ(edit.text.size(), 255u);
    EXPECT_LE(edit.caret, 255u);
}

TEST(PatternPieces, MenusByFieldAndKind) {
    EXPECT_EQ(menu_for_field(false, true), PieceMenu::RegexFind);
    EXPECT_EQ(menu_for_field(true, true), PieceMenu::RegexReplace);
    EXPECT_EQ(menu_for_field(false, false), PieceMenu::StringEscapes);
    EXPECT_EQ(menu_for_field(true, false), PieceMenu::StringEscapes);
    for (PieceMenu menu :
         {PieceMenu::RegexFind, PieceMenu::RegexReplace, PieceMenu::StringEscapes}) {
        for (const PatternPiece& p : pattern_pieces(menu)) {
            EXPECT_EQ(p.menu, menu) << p.label;
            // The lookup by id must return the very table entry for every piece, so no two pieces
            // in any menu share an id.
            EXPECT_EQ(find_piece(p.id), &p) << p.label;
        }
    }
    EXPECT_EQ(pattern_pieces(PieceMenu::RegexReplace).size(), 10u);
}

} // namespace
} // namespace ko::search
