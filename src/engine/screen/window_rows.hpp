#pragma once
// A window's rows as the renderer made them, handed to the passes that decorate them (the
// search hits, the matching bracket): which lines they show and where the caret is, and the
// one mapping from a line's bytes to the cells of its row.

#include <string>
#include <string_view>
#include <vector>

#include "engine/screen/cell_renderer.hpp"
#include "storage/item_list.hpp"
#include "storage/position.hpp"

namespace ko::engine {

struct WindowRows {
    storage::ItemList* list = nullptr;
    int top = 0;    // lines above the first row
    int left = 0;   // columns scrolled off (display columns in a UTF-8 text)
    int gutter = 0; // cells of line numbers before the text in each row
    int line_count = 0;
    bool utf8 = false;
    bool current = false;    // the current window: `caret` is where the caret stands
    storage::Position caret; // line and byte column, 1-based
    std::vector<std::vector<Cell>>* rows = nullptr;
    // Set by a pass that drew marks a move of the caret may change.
    bool follows_caret = false;
    const std::string* name = nullptr; // the window's file name
};

// Bytes [begin, end) of a line (0-based offsets) drawn with `face`.
struct FacedRange {
    int begin = 0;
    int end = 0;
    Face face = Face::text;
};

// The bytes of line `line` of the window's list, gathered into `copy` when the line keeps a
// gap.
std::string_view window_line(const WindowRows& window, int line, std::string& copy);

// The cell (0-based, before scrolling) where the byte at each offset of `line` begins, counted
// as the renderer counts: a byte a cell in an 8-bit text; in a UTF-8 text a cluster takes its
// width (1 for a control character or a byte that begins no character). `offsets` ascending;
// an offset at or past the end gives the cell behind the last one.
std::vector<long long> cells_of_offsets(std::string_view line, bool utf8,
                                        const std::vector<int>& offsets);

// Gives the cells of row `row` (0-based) that show the ranges of `line` their faces; ranges
// ascending and not overlapping. Cells out of view are passed over; the block stays marked.
// `over_text_only`: a cell that already has a face of its own (a control character) keeps it.
void paint_ranges(WindowRows& window, int row, std::string_view line,
                  const std::vector<FacedRange>& ranges, bool over_text_only = false);

// Before the next key: the current window is painted again when the caret moved and the marks
// that follow it may have changed.
void repaint_for_caret_marks();

} // namespace ko::engine
