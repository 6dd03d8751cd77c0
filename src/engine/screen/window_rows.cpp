/*
 * Reads a window's lines, maps byte offsets of a line to the cells the renderer drew, and
 * recolours those cells for passes that decorate rows, such as search hits. window_line returns a
 * line in place when it is one span and copies it otherwise. cells_of_offsets walks UTF-8 cells
 * with utf8_cell_end. paint_ranges turns those cells into row indexes by subtracting the sideways
 * scroll and adding the gutter. repaint_for_caret_marks keeps the last caret and list it saw in
 * the loop state, so a caret that has not moved costs nothing.
 */
#include "engine/screen/window_rows.hpp"

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/screen.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::engine {

std::string_view window_line(const WindowRows& window, int line, std::string& copy) {
    // A missing list or a line out of range gives an empty view rather than an error.
    if (!window.list || line < 1 || line > window.line_count) return {};
    const storage::ItemSpans spans = storage::item_spans(window.list, line);
    // A line held in one span comes back as a view into the list itself; otherwise it comes back
    // as a view of `copy`, which must outlive the result.
    if (spans.back_length == 0) return {spans.front, static_cast<std::size_t>(spans.front_length)};
    copy.resize(static_cast<std::size_t>(spans.length()));
    storage::copy_span_bytes(spans, 0, spans.length(), copy.data());
    return copy;
}

namespace {

// The end of the cell that begins at byte `i` of a UTF-8 line and its width, as the renderer
// draws it.
std::size_t utf8_cell_end(std::string_view line, std::size_t i, int& width) {
    width = 1;
    const auto byte = static_cast<std::uint8_t>(line[i]);
    const std::size_t next = i + 1;
    // An ASCII byte followed by ASCII or by the end is one cell of width 1, with no cluster
    // lookup.
    if (byte < 0x80 && (next >= line.size() || static_cast<std::uint8_t>(line[next]) < 0x80))
        return next;
    const std::size_t end = platform::next_cluster(line, i);
    std::size_t length = 0;
    const char32_t ch = platform::code_point_at(line, i, length);
    // A byte of 0x80 or more that decodes as a one-byte code point begins no character: it takes
    // one byte and one cell.
    if (length == 1 && byte >= 0x80) return next;
    // A cluster that starts below U+00A0 (ASCII with marks after it, or a control character) spans
    // the whole cluster but keeps width 1.
    if (ch < 0xA0) return end;
    const int w = platform::cluster_width(line, i, end);
    // A zero-width cluster still takes one cell.
    width = w == 0 ? 1 : w;
    return end;
}

} // namespace

std::vector<long long> cells_of_offsets(std::string_view line, bool utf8,
                                        const std::vector<int>& offsets) {
    std::vector<long long> cells;
    cells.reserve(offsets.size());
    // In an 8-bit text the cell is the offset itself; a negative offset passes through unchanged.
    if (!utf8) {
        for (const int offset : offsets)
            cells.push_back(offset);
        return cells;
    }
    // `i` and `column` carry over from one offset to the next, so the whole list costs one walk of
    // the line; this is why offsets must ascend. For "aé" (bytes a, C3, A9), offsets {0, 1, 3}
    // give cells {0, 1, 2}.
    std::size_t i = 0;
    long long column = 0;
    for (const int offset : offsets) {
        // In a UTF-8 text a negative offset is taken as 0.
        const auto wanted = static_cast<std::size_t>(offset < 0 ? 0 : offset);
        while (i < line.size() && i < wanted) {
            int width = 1;
            const std::size_t end = utf8_cell_end(line, i, width);
            // An offset inside a cluster belongs to the cluster's cell.
            if (end > wanted) break;
            column += width;
            i = end;
        }
        cells.push_back(column);
    }
    return cells;
}

void paint_ranges(WindowRows& window, int row, std::string_view line,
                  const std::vector<FacedRange>& ranges, bool over_text_only) {
    if (!window.rows || row < 0 || row >= static_cast<int>(window.rows->size()) || ranges.empty())
        return;
    std::vector<int> offsets;
    offsets.reserve(ranges.size() * 2);
    for (const FacedRange& range : ranges) {
        offsets.push_back(range.begin);
        offsets.push_back(range.end);
    }
    // Each range's begin and end were pushed in pairs, so range k reads cells 2k and 2k+1.
    const std::vector<long long> cells = cells_of_offsets(line, window.utf8, offsets);
    std::vector<Cell>& shown = (*window.rows)[static_cast<std::size_t>(row)];
    // Only the cells behind the gutter show text; `width` counts them.
    const long long width = static_cast<long long>(shown.size()) - window.gutter;
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        // For example, a range at cells 5 to 8 with `left` 3 becomes 2 to 5, drawn at
        // shown[gutter+2] through shown[gutter+4].
        const long long first = cells[2 * k] - window.left;
        long long end = cells[2 * k + 1] - window.left;
        // A range that ends inside a cluster still covers the cluster's cell.
        if (end == first && ranges[k].end > ranges[k].begin) ++end;
        // Cells scrolled off to the left are clipped at 0, and cells past the row's end are
        // clipped at `width`.
        for (long long c = first < 0 ? 0 : first; c < end && c < width; ++c) {
            Cell& cell = shown[static_cast<std::size_t>(c + window.gutter)];
            if (over_text_only && cell.face != Face::text) continue;
            cell.face = ranges[k].face;
        }
    }
}

namespace {

// Whether the caret stands on or behind a bracket the matching-bracket mark looks at.
bool caret_by_bracket(storage::ItemList* list, int line, int column) {
    if (!list || line < 1 || line > storage::item_count(list)) return false;
    const storage::ItemSpans spans = storage::item_spans(list, line);
    // Looks at the byte under the caret and the one before it; `column` is 1-based, and
    // copy_span_bytes takes a 0-based offset, hence c − 1.
    for (const int c : {column, column - 1}) {
        if (c < 1 || c > spans.length()) continue;
        char byte = 0;
        storage::copy_span_bytes(spans, c - 1, 1, &byte);
        if (std::string_view("(<{[]}>)").find(byte) != std::string_view::npos) return true;
    }
    return false;
}

} // namespace

void repaint_for_caret_marks() {
    Engine& e = engine();
    if (!e.screen || !e.values.list || current_record() < 1) return;
    LoopState& loop = e.loop;
    const Position caret{cursor_line(), cursor_column(), 0};
    // The same caret in the same list as last time: nothing to do.
    if (loop.marked_list == e.values.list && loop.marked_caret.line == caret.line &&
        loop.marked_caret.column == caret.column)
        return;
    // While no caret marks are shown and no bracket is at hand, only the caret is remembered and
    // nothing is repainted.
    if (!loop.caret_marks_shown && !caret_by_bracket(e.values.list, caret.line, caret.column)) {
        loop.marked_caret = caret;
        loop.marked_list = e.values.list;
        return;
    }
    e.screen->request_repaint(e.windows[current_record()], false);
}

} // namespace ko::engine
