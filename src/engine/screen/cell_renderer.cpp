/*
 * Turns a window's lines into rows of screen cells: each row starts with a gutter of line numbers,
 * followed by the visible columns of the line. Bytes are drawn through Windows-1252, or clusters
 * through UTF-8, and control characters, hard-return marks and block membership are carried in
 * each cell's face and block flag. render_record takes the view from the engine's live values for
 * the current window, or from its record otherwise. It marks the list's position, renders every
 * row, lets the syntax, search and bracket hooks mark the cells, then restores the position.
 * dump_cells writes such rows as text.
 */
#include "engine/screen/cell_renderer.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/window_rows.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::engine {

namespace {

constexpr std::uint8_t kEsc = 0x1B;

bool is_control(std::uint8_t byte) {
    return byte < 0x20 || byte == 0x7F;
}

// The character drawn for a byte of the line.
Cell display_cell(std::uint8_t byte, const RowDisplay& display) {
    // In escape display 1, ESC shows as '^', a kept tab as a blank, and other bytes below 20h as
    // '.', while 7Fh falls through and is drawn as itself. Otherwise a control shows as its letter
    // in the control face, byte plus 40h, so 01h becomes 'A' and 1Bh becomes '['.
    if (display.escape_display == 1) {
        if (byte == kEsc) return byte_cell('^');
        if (byte == '\t' && display.keep_tabs) return byte_cell(' ');
        if (byte < 0x20) return byte_cell('.');
    } else {
        if (byte == '\t' && display.keep_tabs) return byte_cell(' ');
        // Control characters show as their letter in inverted colours (7Fh as "?").
        if (is_control(byte))
            return byte_cell(static_cast<std::uint8_t>(byte == 0x7F ? '?' : byte + 0x40),
                             Face::control);
    }
    // This holds in both modes: high bytes become '.' unless show_high_chars is set.
    if (byte >= 0x80 && !display.show_high_chars) return byte_cell('.');
    return byte_cell(byte);
}

Cell hard_return_cell(const RowDisplay& display) {
    const std::uint8_t mark = display.hard_return;
    // The mark follows the same modes as a control byte: in mode 1 a control mark shows as '.',
    // otherwise as its letter, so 14h becomes 'T'; any other mark is drawn as itself, in the
    // control face outside mode 1.
    if (display.escape_display == 1)
        return byte_cell(mark < 0x20 ? static_cast<std::uint8_t>('.') : mark);
    return byte_cell(mark < 0x20 ? static_cast<std::uint8_t>(mark + 0x40) : mark, Face::control);
}

bool shows_hard_return(const RowDisplay& display) {
    // Zero or a blank means no mark is drawn.
    return display.hard_return != 0 && display.hard_return != ' ';
}

// The block's corners as display columns, each on its own line, for the spans of a UTF-8
// line: a column block is a rectangle of display columns, a wide character whose first cell
// lies inside belongs to it.
SpanView display_span_view(SpanView view, storage::ItemList* list) {
    const auto text_of = [&](int number, std::string& copy) -> std::string_view {
        if (number < 1 || number > storage::item_count(list)) return {};
        const storage::ItemSpans spans = storage::item_spans(list, number);
        copy.resize(static_cast<std::size_t>(spans.length()));
        storage::copy_span_bytes(spans, 0, spans.length(), copy.data());
        return copy;
    };
    std::string copy;
    // Only corners that are set (line and column of at least 1) are converted. text_of gives an
    // empty view for a line outside the list, and its one copy buffer is reused for both corners.
    if (view.block_begin.line >= 1 && view.block_begin.column >= 1) {
        view.block_begin.column =
            display_column_in(text_of(view.block_begin.line, copy), view.block_begin.column);
    }
    if (view.block_end.line >= 1 && view.block_end.column >= 1) {
        const std::string_view text = text_of(view.block_end.line, copy);
        const int column = view.block_end.column;
        // The end is inclusive: it covers every cell of the character it names.
        const auto at = static_cast<std::size_t>(column - 1);
        int last = display_column_in(text, column);
        if (at < text.size()) {
            const std::size_t next = platform::next_cluster(text, at);
            const int width = platform::cluster_width(text, at, next);
            if (width > 1) last += width - 1;
        }
        view.block_end.column = last;
    }
    return view;
}

// The number of `line` right-aligned in the gutter's first cells, a blank behind it.
void number_gutter(int line, bool caret_line, Cell* cells, int gutter) {
    char digits[16];
    const int length = std::snprintf(digits, sizeof digits, "%d", line);
    const Face face = caret_line ? Face::current_line_number : Face::line_number;
    for (int i = 0; i < gutter; ++i) {
        const int digit = i - (gutter - 1 - length);
        cells[i] = byte_cell(digit >= 0 && digit < length ? static_cast<std::uint8_t>(digits[digit])
                                                          : static_cast<std::uint8_t>(' '),
                             face);
    }
    // The separating blank keeps the text face, so it is not coloured like the numbers.
    cells[gutter - 1].face = Face::text; // the blank between the numbers and the text
}

} // namespace

Cell cluster_cell(std::string_view text, int width, Face face) {
    Cell cell;
    cell.face = face;
    cell.width = static_cast<std::uint8_t>(width);
    // Only whole code points are copied, as many as fit in kCellTextSize bytes, so a longer
    // cluster is cut between code points, never inside one.
    std::size_t length = 0;
    while (length < text.size()) {
        std::size_t step = 0;
        platform::code_point_at(text, length, step);
        if (length + step > kCellTextSize) break;
        length += step;
    }
    std::memcpy(cell.text, text.data(), length);
    cell.length = static_cast<std::uint8_t>(length);
    return cell;
}

std::string cell_utf8(const Cell& cell) {
    // A cell that holds text bytes is already UTF-8; a byte cell is converted through the
    // Windows-1252 table.
    if (cell.length != 0) return {cell.text, cell.length};
    std::string out;
    platform::append_utf8(out, platform::cp1252_code_point(cell.byte));
    return out;
}

void render_utf8_row(std::string_view line, int left, int width, const BlockSpans& spans,
                     const RowDisplay& display, Cell* cells) {
    // Cells are cleared first, so the columns past the line's end stay blank.
    for (int i = 0; i < width; ++i)
        cells[i] = Cell{};
    // Walk the clusters from the line's start to the first visible column, then fill.
    std::size_t i = 0;
    // Columns count display cells, not bytes, so every cluster before `left` is walked to find
    // where the view begins; long long keeps the sums of widths from overflowing.
    long long column = 0; // display column (0-based) of byte i
    const long long first = left;
    const long long end = first + width;
    while (i < line.size() && column < end) {
        const auto byte = static_cast<std::uint8_t>(line[i]);
        std::size_t next = i + 1;
        Cell cell;
        // Fast path: an ASCII byte followed by ASCII, or by the end of the line, is a cluster on
        // its own and needs no cluster lookup.
        if (byte < 0x80 && (next >= line.size() || static_cast<std::uint8_t>(line[next]) < 0x80)) {
            cell = display_cell(byte, display);
        } else {
            next = platform::next_cluster(line, i);
            std::size_t length = 0;
            const char32_t ch = platform::code_point_at(line, i, length);
            // A high byte that decodes as a single byte begins no valid sequence; only that byte
            // is consumed, so the walk resynchronises on the next one.
            if (length == 1 && byte >= 0x80) {
                // A byte that begins no character: shown as the replacement character.
                cell = cluster_cell("\xEF\xBF\xBD", 1, Face::control);
                next = i + 1;
            } else if (ch < 0x80 || (ch >= 0x80 && ch < 0xA0)) {
                cell = ch < 0x80 ? display_cell(static_cast<std::uint8_t>(ch), display)
                                 : byte_cell('?', Face::control);
                if (next - i > length) {
                    // Marks over a control character: shown with it, nothing lost.
                    cell = cluster_cell(line.substr(i, next - i), 1, cell.face);
                }
            } else {
                const int w = platform::cluster_width(line, i, next);
                // A zero-width cluster still takes one cell, so the column always moves forward.
                cell = cluster_cell(line.substr(i, next - i), w == 0 ? 1 : w);
            }
        }
        const int w = cell.width == 0 ? 1 : cell.width;
        if (column + w > first) {
            const long long at = column - first;
            // A wide character cut by the left edge (at is -1) or by the right edge (at+1 equals
            // width) leaves a placeholder; for example, with width 80 and at 79, cell 79 gets '>'.
            if (w == 2 && (at < 0 || at + 1 >= width)) {
                // Half of a wide character shows: a placeholder in the cell that shows.
                const long long place = at < 0 ? 0 : at;
                cells[place] = byte_cell(at < 0 ? '<' : '>', Face::control);
            } else {
                cells[at] = cell;
                if (w == 2) {
                    Cell behind;
                    // A width of 0 marks the second half of a wide character; dump_cells skips
                    // such cells.
                    behind.width = 0;
                    cells[at + 1] = behind;
                }
            }
        }
        column += w;
        i = next;
    }
    // The hard-return mark is drawn only when the walk has reached the line's end while still
    // inside the visible columns.
    if (i >= line.size() && column < end && column >= first && shows_hard_return(display))
        cells[column - first] = hard_return_cell(display);
    // spans.before cells precede the block and the next spans.inside cells lie inside it; the flag
    // is applied after the hooks' inputs are set, so it covers placeholders too.
    for (int k = 0; k < width; ++k)
        if (k >= spans.before && k < spans.before + spans.inside) cells[k].block = true;
}

RowDisplay row_display_from_options() {
    const Options& o = engine().options;
    // The fields are listed in RowDisplay's order; utf8 keeps its default and is set by the
    // caller.
    return {o.escape_display, o.keep_tabs, o.show_high_chars, o.hard_return};
}

void render_row(const char* line, std::int32_t length, int left, int width, const BlockSpans& spans,
                const RowDisplay& display, Cell* cells) {
    // In a byte line, byte columns are display columns: position is the 0-based byte, and the cell
    // just past the end takes the hard-return mark.
    for (int i = 0; i < width; ++i) {
        const long long position = static_cast<long long>(left) + i; // 0-based column
        Cell cell;
        if (position < length) {
            cell = display_cell(static_cast<std::uint8_t>(line[position]), display);
        } else if (position == length && shows_hard_return(display)) {
            cell = hard_return_cell(display);
        }
        if (i >= spans.before && i < spans.before + spans.inside) cell.block = true;
        cells[i] = cell;
    }
}

std::vector<std::vector<Cell>> render_window() {
    return render_record(current_record());
}

std::vector<std::vector<Cell>> render_record(int number) {
    const Engine& e = engine();
    std::vector<std::vector<Cell>> rows;
    // Windows are numbered from 1 to kMaxWindows; any other number gives no rows.
    if (number < 1 || number > kMaxWindows) return rows;
    const WindowRecord& rec = e.windows[number];
    const bool current = number == current_record();
    // The current window's state is held in the engine values, not in its record.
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
    // When both child values are nonzero, the block shown is replaced by the single position they
    // name.
    if (rec.child_values[0] != 0 && rec.child_values[1] != 0) {
        view.block_begin = {rec.child_values[0], rec.child_values[1], 0};
        view.block_end = view.block_begin;
    }
    // columns counts one more than the cells drawn, since width is columns - 1.
    if (row_count <= 0 || view.columns <= 1) return rows;
    // The gutter of line numbers takes the first cells of each row; the text the rest.
    const int all_cells = view.columns - 1;
    // The gutter shrinks the text but leaves at least min(columns, 2) columns, so at least one
    // text cell remains. For example, with 81 columns and gutter_width 5, columns becomes 76,
    // giving width 75 and gutter 5. With 4 columns, columns becomes 2, giving width 1 and gutter
    // 2.
    view.columns = std::max(view.columns - gutter_width(line_count), std::min(view.columns, 2));
    const int gutter = all_cells - (view.columns - 1);
    const int width = view.columns - 1;
    const int caret_line = current ? cursor_line() : 0;
    // Whether a block is marked is decided once, so block_spans_in can skip the check on every
    // row.
    const bool no_block = !block_marked_at(view.block_begin, view.block_end, view.block_kind,
                                           view.last_column, line_count);
    RowDisplay display = row_display_from_options();
    display.utf8 = rec.utf8_text != 0;
    // Painting must not move the list's cursor under a walk that is in progress.
    storage::mark_position(list);
    // In a UTF-8 text, the block's corners are converted to display columns once per render, not
    // once per row.
    const SpanView display_view = display.utf8 ? display_span_view(view, list) : view;
    std::string visible_bytes;
    for (int r = 0; r < row_count; ++r) {
        std::vector<Cell> all(static_cast<std::size_t>(all_cells));
        Cell* const cells_start = all.data() + gutter;
        // top counts the lines above the window, and lines are numbered from 1; rows past the last
        // line stay blank, without a number.
        const int line = top + r + 1;
        if (gutter > 0 && line >= 1 && line <= line_count)
            number_gutter(line, line == caret_line, all.data(), gutter);
        if (line >= 1 && line <= line_count) {
            // A line that keeps a gap (typing into a long line) is drawn from its two runs: only
            // the visible bytes are gathered, the gap stays where it is.
            const storage::ItemSpans text = storage::item_spans(list, line);
            if (display.utf8) {
                // Display columns are counted from the line's start, so the bytes up to the
                // right edge are gathered.
                std::string_view bytes(text.front, static_cast<std::size_t>(text.front_length));
                // When the line has a gap, the whole line is copied into one buffer; otherwise the
                // front run is read in place.
                if (text.back_length != 0) {
                    visible_bytes.resize(static_cast<std::size_t>(text.length()));
                    storage::copy_span_bytes(text, 0, text.length(), visible_bytes.data());
                    bytes = visible_bytes;
                }
                const BlockSpans spans = block_spans_in(display_view, no_block, line);
                render_utf8_row(bytes, view.left, width, spans, display, cells_start);
                rows.push_back(std::move(all));
                continue;
            }
            const BlockSpans spans = block_spans_in(view, no_block, line);
            // With no gap, or with left at or past the end, render_row reads no byte beyond the
            // front run, since it reads line[position] only below the length.
            if (text.back_length == 0 || view.left >= text.length()) {
                render_row(text.front, text.length(), view.left, width, spans, display,
                           cells_start);
            } else {
                // Otherwise only the visible bytes are copied, starting at left, and drawn from
                // column 0; for example, a line of 100 bytes with left 90 and width 80 copies 10
                // bytes.
                const std::int32_t visible = std::min(width, text.length() - view.left);
                visible_bytes.resize(static_cast<std::size_t>(visible));
                storage::copy_span_bytes(text, view.left, visible, visible_bytes.data());
                render_row(visible_bytes.data(), visible, 0, width, spans, display, cells_start);
            }
        }
        rows.push_back(std::move(all));
    }
    // The hooks receive the rendered rows through this record and mark their cells in place.
    WindowRows window{list, top, view.left, gutter, line_count, display.utf8, current, {}, &rows};
    if (current) window.caret = {cursor_line(), cursor_column(), 0};
    window.name = &rec.name;
    if (e.hooks.mark_syntax) e.hooks.mark_syntax(window);
    if (e.hooks.mark_search_hits) e.hooks.mark_search_hits(window);
    if (e.hooks.mark_bracket) e.hooks.mark_bracket(window);
    // The current window records the caret and list its marks were drawn for, and whether those
    // marks follow the caret.
    if (current) {
        LoopState& loop = engine().loop;
        loop.marked_caret = window.caret;
        loop.marked_list = list;
        loop.caret_marks_shown = window.follows_caret;
    }
    storage::back_to_position(list);
    return rows;
}

// Each row is written as '|' and its text; a '#' line of face letters follows it only when a cell
// has a non-text face or is in the block. Cells of width 0 are skipped, so a wide character counts
// once.
std::string dump_cells(const std::vector<std::vector<Cell>>& rows) {
    std::string out;
    for (const std::vector<Cell>& row : rows) {
        std::string text;
        std::string marks;
        bool any_mark = false;
        for (const Cell& cell : row) {
            if (cell.width == 0) continue;
            marks += face_letter(cell.face, cell.block);
            if (cell.face != Face::text || cell.block) any_mark = true;
            if (cell.length != 0) {
                text.append(cell.text, cell.length);
                continue;
            }
            const std::uint8_t b = cell.byte;
            // Bytes outside printable ASCII are written as \xNN, and a backslash is doubled, so a
            // literal backslash cannot be read as an escape.
            if (b < 0x20 || b >= 0x7F || b == '\\') {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, b == '\\' ? "\\\\" : "\\x%02X", b);
                text += escaped;
            } else {
                text += static_cast<char>(b);
            }
        }
        // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // text is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        out += '|';
        out += text;
        out += '\n';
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
