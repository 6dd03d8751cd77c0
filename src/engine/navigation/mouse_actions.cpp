#include "engine/navigation/mouse_actions.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "platform/unicode_text.hpp"

namespace ko::engine {

namespace {

constexpr int kMaxWheelColumns = 4096;

bool before_or_same(const Position& a, const Position& b) {
    return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

Position cursor_position() {
    return Position{cursor_line(), cursor_column(), 0};
}

// The block runs between the anchor and the cursor, whichever comes first.
void mark_from_anchor() {
    const Position anchor = engine().loop.anchor;
    const Position cursor = cursor_position();
    const bool forward = before_or_same(anchor, cursor);
    const Position& first = forward ? anchor : cursor;
    const Position& second = forward ? cursor : anchor;
    set_block_begin(first.line, first.column);
    set_block_end(second.line, second.column);
    repaint_list();
}

bool is_blank(unsigned char c, bool tabs_are_blanks) {
    return c == ' ' || (tabs_are_blanks && c == '\t');
}

// The cursor stays where the click put it; only the block changes.
void select_word(int line, int column, bool extend) {
    EngineValues& v = engine().values;
    int first = 0;
    int last = 0;
    if (!word_bounds(line_view(line), column, engine().options.keep_tabs != 0, first, last)) return;
    if (extend && block_marked(v.line_count)) {
        // The block grows to the word: at its begin when the word lies before it.
        if (before_or_same(Position{line, first, 0}, v.block_begin)) {
            set_block_begin(line, first);
        } else {
            set_block_end(line, last + 1);
        }
    } else {
        set_block_begin(line, first);
        set_block_end(line, last + 1);
    }
    repaint_list();
}

void place_cursor(int line, int column) {
    Engine& e = engine();
    if (block_marked(e.values.line_count)) {
        unmark_block();
        repaint_list();
    }
    show_position(line, column, false);
    e.loop.anchor = cursor_position();
    e.loop.anchor_reset = false;
}

void mark_to(int line, int column) {
    Engine& e = engine();
    if (e.loop.anchor.line == 0) e.loop.anchor = cursor_position();
    show_position(line, column, false);
    mark_from_anchor();
}

// The wheel moves the view; a cursor that left it comes along to the nearest visible line.
void scroll_view(int rows, int columns) {
    EngineValues& v = engine().values;
    // More lines than the text has scroll no further; a wild count must not spin for long.
    rows = std::clamp(rows, -v.line_count, v.line_count);
    columns = std::clamp(columns, -kMaxWheelColumns, kMaxWheelColumns);
    for (int i = 0; i < std::abs(rows); ++i)
        scroll_from_child(rows < 0 ? VIEW_LINE_UP : VIEW_LINE_DOWN);
    for (int i = 0; i < std::abs(columns); ++i)
        scroll_from_child(columns < 0 ? VIEW_COL_LEFT : VIEW_COL_RIGHT);
    if (rows == 0) return;
    const int last_row = std::min(v.rows, v.line_count - v.top);
    if (last_row >= 1 && (v.row < 1 || v.row > last_row)) {
        v.row = std::clamp(v.row, 1, last_row);
        show_position(v.top + v.row, cursor_column(), true);
    }
}

} // namespace

bool word_bounds(std::string_view line, int column, bool tabs_are_blanks, int& first, int& last) {
    const int length = static_cast<int>(line.size());
    if (column < 1 || column > length) return false;
    const auto at = [&](int c) {
        return static_cast<unsigned char>(line[static_cast<std::size_t>(c - 1)]);
    };
    const bool utf8 = utf8_text() && !platform::is_ascii(line);
    // In a UTF-8 text each byte counts as the character it belongs to.
    const auto word_at = [&](int c) {
        if (!utf8 || at(c) < 0x80) return is_word_char(at(c));
        const std::size_t start = platform::cluster_start(line, static_cast<std::size_t>(c - 1));
        std::size_t size = 0;
        return is_utf8_word_char(platform::code_point_at(line, start, size));
    };
    if (is_blank(at(column), tabs_are_blanks)) return false;
    const bool word = word_at(column);
    const auto same = [&](int c) {
        return !is_blank(at(c), tabs_are_blanks) && word_at(c) == word;
    };
    first = column;
    while (first > 1 && same(first - 1))
        --first;
    last = column;
    while (last < length && same(last + 1))
        ++last;
    // The block's inclusive end names the last character by its first byte.
    if (utf8)
        last =
            static_cast<int>(platform::cluster_start(line, static_cast<std::size_t>(last - 1))) + 1;
    return true;
}

bool apply_mouse_action(const MouseAction& action) {
    // While the hex editor runs, the mouse works on its view, not on the text beneath.
    if (active_hex_editor()) return hex_mouse_action(action);
    EngineValues& v = engine().values;
    if (!v.list || v.line_count < 1) return false;
    if (action.kind == MouseActionKind::release) return false;
    if (action.kind == MouseActionKind::wheel) {
        scroll_view(action.wheel_rows, action.wheel_columns);
        return action.wheel_rows != 0 || action.wheel_columns != 0;
    }
    // A drag past the edge aims one line beyond it, so the view follows.
    const int line = std::clamp(v.top + action.row, 1, v.line_count);
    // A click in either cell of a wide character lands on it.
    const int column = std::max(1, byte_column(line, v.left + action.column));
    switch (action.kind) {
    case MouseActionKind::double_click:
        select_word(line, column, action.shift);
        break;
    case MouseActionKind::click:
        if (action.shift) {
            mark_to(line, column);
        } else {
            place_cursor(line, column);
        }
        break;
    default:
        mark_to(line, column);
        break;
    }
    screen_goto(caret_screen_column(), v.origin_row + v.row);
    show_message(nullptr);
    return true;
}

} // namespace ko::engine
