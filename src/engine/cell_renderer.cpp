/*
 * Turns a window's text into rows of screen cells, each a byte and attribute bits. render_record
 * takes the list, scroll position and block marks from the live engine values for the current
 * window, or from its stored record otherwise. It works out the block's spans on each line and
 * draws each row with render_row, which maps bytes through display_cell. dump_cells prints rows as
 * text with attribute letters, and the list's position is saved and restored around the drawing.
 */
#include "engine/cell_renderer.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/block_marks.hpp"
#include "engine/engine_state.hpp"

namespace ko::engine {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

bool is_control(std::uint8_t byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The character drawn for a byte of the line.
Cell display_cell(std::uint8_t byte, const RowDisplay& display) {
    // With escape_display 1, ESC shows as '^' and other bytes below 20h as '.', while 7Fh is not
    // caught here and falls through to show as itself.
    if (display.escape_display == 1) {
        if (byte == kEsc) return {'^', kCellNormal};
        if (byte == '\t' && display.keep_tabs) return {' ', kCellNormal};
        if (byte < 0x20) return {'.', kCellNormal};
    } else {
        if (byte == '\t' && display.keep_tabs) return {' ', kCellNormal};
        // Control characters show as their letter in inverted colours (7Fh as "?").
        if (is_control(byte))
            return {static_cast<std::uint8_t>(byte == 0x7F ? '?' : byte + 0x40), kCellControl};
    }
    // Applies in both modes, so high bytes show as '.' unless show_high_chars is set.
    if (byte >= 0x80 && !display.show_high_chars) return {'.', kCellNormal};
    return {byte, kCellNormal};
}

} // namespace

RowDisplay row_display_from_options() {
    const Options& o = engine().options;
    return {o.escape_display, o.keep_tabs, o.show_high_chars, o.hard_return};
}

void render_row(const char* line, std::int32_t length, int left, int width, const BlockSpans& spans,
                const RowDisplay& display, Cell* cells) {
    for (int i = 0; i < width; ++i) {
        const long long position = static_cast<long long>(left) + i; // 0-based column
        Cell cell;
        if (position < length) {
            cell = display_cell(static_cast<std::uint8_t>(line[position]), display);
        } else if (position == length && display.hard_return != 0 && display.hard_return != ' ') {
            const std::uint8_t mark = display.hard_return;
            if (display.escape_display == 1) {
                cell = {mark < 0x20 ? static_cast<std::uint8_t>('.') : mark, kCellNormal};
            } else {
                cell = {mark < 0x20 ? static_cast<std::uint8_t>(mark + 0x40) : mark, kCellControl};
            }
        }
        // The spans count screen cells, not text columns: with before 3 and inside 2, cells 3 and
        // 4 get kCellBlock.
        if (i >= spans.before && i < spans.before + spans.inside) cell.attribute |= kCellBlock;
        cells[i] = cell;
    }
}

std::vector<std::vector<Cell>> render_window() {
    return render_record(current_record());
}

std::vector<std::vector<Cell>> render_record(int number) {
    const Engine& e = engine();
    std::vector<std::vector<Cell>> rows;
    // An out-of-range window number or a record without a list gives no rows.
    if (number < 1 || number > kMaxWindows) return rows;
    const WindowRecord& rec = e.windows[number];
    const bool current = number == current_record();
    storage::ItemList* list = current ? e.values.list : rec.list;
    if (!list) return rows;
    SpanView view;
    int top = 0;
    int row_count = 0;
    int line_count = 0;
    if (current) {
        const EngineValues& v = e.values;
        view = {v.columns,
                v.left,
                v.block_begin,
                v.block_end,
                e.options.block_kind,
                e.options.last_column};
        top = v.top;
        row_count = v.rows;
        line_count = v.line_count;
    } else {
        view = {rec.columns,          rec.left,
                rec.block_begin,      rec.block_end,
                e.options.block_kind, e.options.last_column};
        top = rec.top;
        row_count = rec.rows;
        line_count = storage::item_count(list);
    }
    // When both child values are set, the block becomes the single point they give, with begin and
    // end equal.
    if (rec.child_values[0] != 0 && rec.child_values[1] != 0) {
        view.block_begin = {rec.child_values[0], rec.child_values[1], 0};
        view.block_end = view.block_begin;
    }
    if (row_count <= 0 || view.columns <= 1) return rows;
    // One column less than the window is drawn; a window of 1 column or none gives no rows.
    const int width = view.columns - 1;
    const bool no_block = !block_marked_at(view.block_begin, view.block_end, view.block_kind,
                                           view.last_column, line_count);
    const RowDisplay display = row_display_from_options();
    // Painting must not move the list's cursor under a walk that is in progress.
    storage::mark_position(list);
    std::string visible_bytes;
    for (int r = 0; r < row_count; ++r) {
        std::vector<Cell> cells(static_cast<std::size_t>(width));
        // Row 0 shows line top + 1, since lines are counted from 1 and rows past line_count stay
        // blank.
        const int line = top + r + 1;
        if (line >= 1 && line <= line_count) {
            // A line that keeps a gap (typing into a long line) is drawn from its two runs: only
            // the visible bytes are gathered, the gap stays where it is.
            const storage::ItemSpans text = storage::item_spans(list, line);
            const BlockSpans spans = block_spans_in(view, no_block, line);
            if (text.back_length == 0 || view.left >= text.length()) {
                render_row(text.front, text.length(), view.left, width, spans, display,
                           cells.data());
            } else {
                // Example: with a length of 100, left 90 and width 79, 10 bytes are copied and
                // drawn from column 0.
                const std::int32_t visible = std::min(width, text.length() - view.left);
                visible_bytes.resize(static_cast<std::size_t>(visible));
                storage::copy_span_bytes(text, view.left, visible, visible_bytes.data());
                render_row(visible_bytes.data(), visible, 0, width, spans, display, cells.data());
            }
        }
        rows.push_back(std::move(cells));
    }
    storage::back_to_position(list);
    return rows;
}

std::string dump_cells(const std::vector<std::vector<Cell>>& rows) {
    std::string out;
    for (const std::vector<Cell>& row : rows) {
        std::string text;
        std::string marks;
        bool any_mark = false;
        for (const Cell& cell : row) {
            const std::uint8_t b = cell.byte;
            // Backslash is escaped too, so that a literal "\x" in the text cannot be mistaken for
            // an escape.
            if (b < 0x20 || b >= 0x7F || b == '\\') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, b == '\\' ? "\\\\" : "\\x%02X", b);
                text += escaped;
            } else {
                text += static_cast<char>(b);
            }
            static constexpr char kLetters[] = {' ', 'B', 'c', 'C'};
            if (cell.attribute & kCellChanged)
                marks += (cell.attribute & kCellBlock) ? 'R' : 'r';
            else
                marks += kLetters[cell.attribute & 3];
            if (cell.attribute != kCellNormal) any_mark = true;
        }
        // When a row is all spaces, find_last_not_of gives npos, npos + 1 is 0, and the whole
        // string is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        out += '|';
        out += text;
        out += '\n';
        // The '#' line is written only under rows where some cell has an attribute other than
        // normal.
        if (any_mark) {
            marks.erase(marks.find_last_not_of(' ') + 1);
            out += '#';
            out += marks;
            out += '\n';
        }
    }
    return out;
}

} // namespace ko::engine
