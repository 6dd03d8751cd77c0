#include "frontend/mouse_actions.hpp"

#include <algorithm>

#include "engine/block_marks.hpp"
#include "engine/engine_state.hpp"
#include "engine/message_line.hpp"
#include "engine/screen.hpp"
#include "engine/view.hpp"
#include "engine/window_table.hpp"
#include "engine/word_chars.hpp"

namespace ko::frontend {
namespace {

using storage::Position;

// Orders by line, then by column; equal cells count as before, and the third field is ignored.
bool before_or_same(const Position& a, const Position& b) {
    return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

Position cursor_position() { return Position{engine::cursor_line(), engine::cursor_column(), 0}; }

// The earlier of anchor and cursor becomes the block begin, so dragging upward from the anchor
// still gives begin before end.
void mark_from_anchor() {
    const Position anchor = engine::engine().loop.anchor;
    const Position cursor = cursor_position();
    const Position& first = before_or_same(anchor, cursor) ? anchor : cursor;
    const Position& second = before_or_same(anchor, cursor) ? cursor : anchor;
    engine::set_block_begin(first.line, first.column);
    engine::set_block_end(second.line, second.column);
    engine::repaint_list();
}

bool is_blank(unsigned char c, bool tabs_are_blanks) {
    return c == ' ' || (tabs_are_blanks && c == '\t');
}

void select_word(int line, int column, bool extend) {
    engine::EngineValues& v = engine::engine().values;
    std::int32_t length = 0;
    const char* text = storage::get_item(v.list, line, &length);
    int first = 0;
    int last = 0;
    // On a blank or past the line's end nothing is marked or repainted; a nonzero keep_tabs makes
    // TAB bytes count as blanks.
    if (!word_at(text, length, column, engine::engine().options.keep_tabs != 0, first, last)) return;
    const bool had_block = engine::block_marked(v.line_count);
    if (extend && had_block) {
        // The block grows to the word: at its begin when the word lies before it.
        if (before_or_same(Position{line, first, 0}, v.block_begin)) {
            engine::set_block_begin(line, first);
        } else {
            engine::set_block_end(line, last + 1);
        }
    } else {
        // The block end is one past the word's last column: a word in columns 4..7 gives begin 4,
        // end 8.
        engine::set_block_begin(line, first);
        engine::set_block_end(line, last + 1);
    }
    engine::repaint_list();
}

}  // namespace

bool word_at(const char* text, int length, int column, bool tabs_are_blanks, int& first,
             int& last) {
    // Columns are 1-based, so at(c) reads text[c - 1]; column 1 is the first byte.
    if (!text || column < 1 || column > length) return false;
    const auto at = [&](int c) { return static_cast<unsigned char>(text[c - 1]); };
    if (is_blank(at(column), tabs_are_blanks)) return false;
    // The kind of the clicked byte decides the run: it spreads both ways while bytes are not
    // blanks and have the same word-character answer.
    const bool word = engine::is_word_char(at(column));
    const auto same = [&](int c) {
        return !is_blank(at(c), tabs_are_blanks) && engine::is_word_char(at(c)) == word;
    };
    first = column;
    while (first > 1 && same(first - 1)) --first;
    last = column;
    while (last < length && same(last + 1)) ++last;
    return true;
}

void apply_mouse_event(const MouseEvent& event) {
    engine::Engine& e = engine::engine();
    engine::EngineValues& v = e.values;
    if (!v.list || v.line_count < 1) return;
    // While autoscrolling the target lies one step beyond the edge, so the view follows.
    const int line = std::clamp(event.y_units / 8 + 1 + event.step_y / 8, 1, v.line_count);
    const int column = std::max(1, event.x_units / 8 + 1 + event.step_x / 8);
    if (event.kind == MouseKind::double_click) {
        select_word(line, column, event.shift);
    } else if (event.press && !event.shift) {
        // A plain press drops any marked block, then takes the cursor after show_position as the
        // new anchor.
        if (engine::block_marked(v.line_count)) {
            engine::unmark_block();
            engine::repaint_list();
        }
        engine::show_position(line, column, false);
        e.loop.anchor = cursor_position();
        e.loop.anchor_reset = false;
    } else {
        // A drag or Shift+click with no anchor yet uses the current cursor as the anchor.
        if (e.loop.anchor.line == 0) e.loop.anchor = cursor_position();
        engine::show_position(line, column, false);
        mark_from_anchor();
    }
    // The screen cursor goes to the window origin plus the cursor's row and column in the view,
    // and the message line is cleared.
    engine::screen_goto(v.origin_column + v.col, v.origin_row + v.row);
    engine::show_message(nullptr);
}

}  // namespace ko::frontend
