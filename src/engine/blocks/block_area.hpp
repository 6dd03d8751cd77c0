#pragma once
// The marked block as the block commands read it: brought inside the text, and its text
// taken out before anything changes.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ko::engine {

// The block of the current window, limited to the text. Columns are 1-based and inclusive;
// a last column of −1 takes each line to its end, and a stream block ending so takes that
// line's line end too.
struct BlockArea {
    int first_line = 0;
    int first_column = 0;
    int last_line = 0;
    int last_column = 0; // −1: to the end of each line (with its line end in a stream block)
    bool column = false; // a column block: the same columns on every line
    // A UTF-8 text: a column block is a rectangle of display columns (first_display …
    // last_display, −1: to the line ends), and a wide character whose first cell lies inside
    // belongs to it.
    bool utf8 = false;
    int first_display = 0;
    int last_display = 0;
};

// The marked block brought inside the text: an end past the last line becomes the end of the
// last line. False when no block is marked.
bool current_block_area(BlockArea& area);

// The text of a block, read before the block commands change anything.
struct BlockText {
    std::string bytes;             // the pieces of the lines one after the other
    std::vector<std::size_t> ends; // piece i ends at ends[i] in `bytes`
    bool line_end = false;         // a stream block: the last piece ends with its line end
    int width = 0;                 // a column block: the columns every piece is padded to
    // A stream block: the 0-based column where its first piece began in its line, and whether
    // it began inside a run of TAB bytes; its tabs keep their stops wherever it goes in.
    int first_column = 0;
    bool first_cut_run = false;

    int count() const { return static_cast<int>(ends.size()); }
    std::string_view piece(int i) const {
        const std::size_t begin = i == 0 ? 0 : ends[static_cast<std::size_t>(i - 1)];
        return std::string_view(bytes).substr(begin, ends[static_cast<std::size_t>(i)] - begin);
    }
};

// The block's text. A stream block whose first column lies behind the end of its first line
// begins at the start of the next line. Column pieces are padded with spaces to the width.
BlockText read_block_text(const BlockArea& area);

// Whether a copy of `text` (the block's own text) put at (line, column) of the same text would
// overlap the block: the cursor inside a stream block, or a column block's rectangle.
bool copy_overlaps_block(const BlockArea& area, const BlockText& text, int line, int column);

// The first and one-past-last 0-based byte offsets the block covers on `line` of `length`
// bytes, within the last column; from ≥ to when it covers nothing there.
struct LineSpan {
    int from = 0;
    int to = 0;
};
LineSpan block_span_on_line(const BlockArea& area, int line, int length);
// The same for a line whose text is at hand (a UTF-8 text's block needs its characters).
LineSpan block_span_in(const BlockArea& area, int line, std::string_view text);

// A column as the block messages print it: −1 (to the end of the line) as the unsigned 32-bit
// number it is stored as.
unsigned long message_column(int column);

} // namespace ko::engine
