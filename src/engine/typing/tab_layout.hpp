#pragma once
// How a line holds its tabs. A TAB read from a file is kept as a run of TAB bytes up to the
// next tab stop, so that every byte of the line is one column on the grid; the writer gives
// back one TAB per stop. A line is in order when every run of TAB bytes ends at a tab stop:
// then each tab of the file is the bytes of a run from one stop (or the run's start) to the
// next, and the line saves as the bytes it was read from.
//
// Every change of a line goes through lay_out_tabs: the line is rebuilt from pieces, the old
// bytes kept around the change and the new bytes put in, and each tab that the change did
// not touch comes out as one tab again, ending at the stop that follows its new column. A tab
// that a change cut into leaves blanks for the part of it in front of the change, so that no
// stray TAB bytes can later turn into a tab; behind the change it stays a tab when the change
// only put bytes in (a character typed inside its span pushes it on), else blanks.

#include <string>
#include <string_view>
#include <vector>

namespace ko::engine {

// Columns the bytes take on the screen: an escape pair counts as one when `escape_pairs`; in
// a UTF-8 text (`utf8`) display columns, as the reader counted them when it expanded the TABs.
// A TAB byte is one column.
int text_columns(std::string_view bytes, bool escape_pairs, bool utf8 = false);

struct TabLayout {
    int spacing = 8;           // tab stops are the multiples of this (0-based columns)
    bool escape_pairs = false; // ESC and the byte after it are one column
    bool utf8 = false;         // columns are display columns of the characters
};

// What the TAB bytes of new bytes stand for.
enum class TabForm {
    Laid,  // as a line holds them: a run up to a stop is that many tabs, the rest blanks
    Saved, // as a file holds them: each TAB byte is one tab
};

// A piece of a line being rebuilt.
struct TabPiece {
    std::string_view bytes;
    bool kept = false; // old bytes of a line, their tabs laid out from `column` on
    int column = 0;    // kept: the 0-based column where the bytes began
    // kept: the column where its first TAB byte stood, −1 to count it from `column` (the
    // bytes in front of it may have joined a cluster of the bytes before the piece)
    int first_tab_column = -1;
    bool tab_before = false;      // kept: the byte before them was a TAB byte of the same run
    bool tab_after = false;       // kept: the byte behind them was a TAB byte of the same run
    TabForm form = TabForm::Laid; // new bytes: what their TAB bytes are
};

// A tab of a kept piece whose run of bytes changed length.
struct MovedTab {
    int piece = 0;   // index of the piece
    int old_end = 0; // byte offset in the piece behind the tab's old bytes
    int grown = 0;   // bytes it gained (negative: lost)
};

// The line made of `pieces`, each whole tab of the kept pieces and each tab of the new bytes
// ending at the stop that follows its column; the part of a cut tab stays as blanks. When
// `moved` is given, it gets the kept tabs that changed length, from the line's end backwards.
std::string lay_out_tabs(const std::vector<TabPiece>& pieces, const TabLayout& layout,
                         std::vector<MovedTab>* moved = nullptr);

// The pieces of a change of `old_line`: its bytes before `start` and its last `tail` bytes
// stay, `middle` comes between them. Bytes put into a tab's span without taking any of it
// push the rest of the tab on; a tab that lost bytes keeps only blanks.
std::vector<TabPiece> change_pieces(std::string_view old_line, int start, int tail,
                                    std::string_view middle, TabForm form, const TabLayout& layout);

// Whether every run of TAB bytes of `line` ends at a tab stop.
bool tabs_in_order(std::string_view line, const TabLayout& layout);

// `line` as a file holds it: one TAB for each tab of its runs, blanks for TAB bytes that are
// no tab. The inverse of the reader's expansion for a line in order.
std::string saved_tabs(std::string_view line, const TabLayout& layout);

} // namespace ko::engine
