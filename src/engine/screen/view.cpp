#include "engine/screen/view.hpp"

#include <algorithm>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/message_line.hpp"

namespace ko::engine {

int gutter_width(int line_count) {
    if (!engine().options.line_numbers) return 0;
    int digits = 1;
    for (int n = std::max(line_count, 1); n >= 10; n /= 10)
        ++digits;
    return std::max(digits, 3) + 1;
}

int text_columns() {
    const EngineValues& v = engine().values;
    // A window too narrow for its gutter keeps a cell of text.
    return std::max(v.columns - gutter_width(v.line_count), std::min(v.columns, 2));
}

int text_origin_column() {
    const EngineValues& v = engine().values;
    return v.origin_column + (v.columns - text_columns());
}

int caret_screen_column() {
    return text_origin_column() + caret_window_column();
}

bool place_view(int line, int column) {
    EngineValues& v = engine().values;
    if (v.rows <= 0 || v.columns <= 0) return false;
    const int old_top = v.top;
    const int old_left = v.left;
    if (line < 1) line = 1;
    if (line > v.line_count) {
        line = std::max(v.line_count, 1);
        v.top = 0;
    }
    if (line <= v.top || line > v.top + v.rows) v.top = std::max(line - std::min(v.rows, 2), 0);
    v.row = line - v.top;
    if (column < 1) column = 1;
    // The view scrolls by display columns; the cursor's column stays a byte column, so that
    // left + col names the byte the cursor stands on in every text.
    const int shown = display_column(line, column);
    // A wide character at the right edge needs both its cells in the window.
    const int last_cell =
        utf8_text() ? display_column(line, next_char_column(line, column)) - 1 : shown;
    if (shown <= v.left) {
        v.left = shown - 1;
    } else if (last_cell > v.left + text_columns() - 1) {
        v.left = std::max(last_cell - text_columns() + 1, 0);
    }
    v.col = column - v.left;
    return v.top != old_top || v.left != old_left;
}

bool show_position(int line, int column, bool force) {
    const EngineValues& v = engine().values;
    if (v.rows <= 0 || v.columns <= 0) return false;
    const bool moved = place_view(line, column);
    const bool repaint = moved || force;
    if (repaint) repaint_list();
    if (message_hook()) show_message(nullptr);
    return repaint;
}

BlockSpans block_spans(bool no_block, int line) {
    const Engine& e = engine();
    const EngineValues& v = e.values;
    return block_spans_in({text_columns(), v.left, v.block_begin, v.block_end, e.options.block_kind,
                           e.options.last_column},
                          no_block, line);
}

BlockSpans block_spans_in(const SpanView& view, bool no_block, int line) {
    const int w = view.columns;
    const int left = view.left;
    const int last_column = view.last_column;
    const bool column_block = view.block_kind == 1;
    const int l1 = view.block_begin.line;
    const int l2 = view.block_end.line;
    const int c1 = view.block_begin.column;
    const int c2 = view.block_end.column;
    BlockSpans spans{w - 1, 0, 0};
    if (no_block || line < l1 || line > l2) return spans;

    // Cells up to the block's end column on this line; past the window means "to the end".
    const auto end_cell = [&] {
        return c2 == -1 || (last_column != 0 && c2 > last_column) ? w : c2 - left;
    };
    if (line == l1 || column_block) {
        if (c1 - left > w - 1) return spans;
        spans.before = std::max(c1 - left - 1, 0);
        if (l1 == l2 || column_block) {
            const int e_cell = end_cell();
            if (e_cell > w - 1) {
                spans.inside = w - spans.before - 1;
            } else {
                spans.inside = std::max(std::max(e_cell, 0) - spans.before, 0);
            }
        } else {
            spans.inside = w - spans.before - 1;
        }
    } else if (line < l2) {
        spans.before = 0;
        spans.inside = w - 1;
    } else {
        const int e_cell = end_cell();
        if (e_cell > w - 1) {
            spans.before = 0;
            spans.inside = w - 1;
        } else if (e_cell < 1) {
            return spans;
        } else {
            spans.before = 0;
            spans.inside = e_cell;
        }
    }
    spans.after = w - 1 - spans.before - spans.inside;
    // Nothing right of a set last column belongs to the block.
    if (last_column != 0 && spans.before + spans.inside + left > last_column) {
        const int inside = std::max(last_column - spans.before - left, 0);
        spans.after += spans.inside - inside;
        spans.inside = inside;
    }
    return spans;
}

} // namespace ko::engine
