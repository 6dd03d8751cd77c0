/*
 * Turns terminal mouse reports into cursor moves, block marks and scrolling in the current window.
 * The two parsers fill a TerminalMouseReport from SGR or X10 bytes. apply_terminal_mouse acts on
 * the report with a TerminalMouseState that the caller keeps between reports to tell double clicks
 * and drags apart. The block is always marked between the loop's anchor and the cursor: a plain
 * click sets the anchor, and a drag or Shift+click moves the cursor and marks from it. An anchor
 * line of 0 means no anchor is set yet.
 */
#include "engine/terminal_mouse.hpp"

#include <algorithm>

#include "engine/block_marks.hpp"
#include "engine/command_codes.hpp"
#include "engine/commands.hpp"
#include "engine/engine_state.hpp"
#include "engine/line_edit.hpp"
#include "engine/message_line.hpp"
#include "engine/screen.hpp"
#include "engine/view.hpp"
#include "engine/window_table.hpp"
#include "engine/word_chars.hpp"

namespace ko::engine {

namespace {

// Bits of the button number, the same in both report forms; the low two bits hold the button.
constexpr int kShiftBit = 4;
constexpr int kAltBit = 8;
constexpr int kCtrlBit = 16;
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;

// Equal positions count as before, so an anchor at the cursor is taken as the begin.
bool before_or_same(const Position& a, const Position& b) {
    return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

Position cursor_position() {
    return Position{cursor_line(), cursor_column(), 0};
}

// Marks in text order whichever way the mouse went: an anchor at 5:10 with the cursor at 3:2 gives
// a begin of 3:2 and an end of 5:10.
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

bool tab_blank(unsigned char c, bool tabs_are_blanks) {
    return c == ' ' || (tabs_are_blanks && c == '\t');
}

void select_word(int line, int column, bool extend) {
    EngineValues& v = engine().values;
    int first = 0;
    int last = 0;
    // A blank or a column past the end leaves the block and cursor as they were.
    if (!word_bounds(line_view(line), column, engine().options.keep_tabs != 0, first, last)) return;
    if (extend && block_marked(v.line_count)) {
        // The block grows to the word: at its begin when the word lies before it.
        if (before_or_same(Position{line, first, 0}, v.block_begin)) {
            set_block_begin(line, first);
        } else {
            // The block end lies one column past the word, and the cursor goes there as well.
            set_block_end(line, last + 1);
        }
    } else {
        set_block_begin(line, first);
        set_block_end(line, last + 1);
    }
    show_position(line, last + 1, false);
    repaint_list();
}

// The wheel moves the view; a cursor that left it comes along to the nearest visible line.
void scroll_view(int code) {
    EngineValues& v = engine().values;
    for (int i = 0; i < kWheelLines; ++i)
        scroll_from_child(code);
    const int last_row = std::min(v.rows, v.line_count - v.top);
    if (last_row >= 1 && (v.row < 1 || v.row > last_row)) {
        v.row = std::clamp(v.row, 1, last_row);
        show_position(v.top + v.row, cursor_column(), true);
    }
}

} // namespace

int parse_sgr_mouse(std::string_view bytes, TerminalMouseReport& report) {
    int numbers[3] = {0, 0, 0};
    int index = 0;
    bool digit_seen = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            // Stops the number before int can overflow; no accepted value exceeds 1000009.
            if (numbers[index] > 100000) return -1;
            numbers[index] = numbers[index] * 10 + (c - '0');
            digit_seen = true;
        } else if (c == ';') {
            // A separator needs digits before it, and at most two separators are allowed.
            if (!digit_seen || index == 2) return -1;
            ++index;
            digit_seen = false;
        } else if (c == 'M' || c == 'm') {
            // The final letter counts only after the third number; the returned count includes it.
            if (!digit_seen || index != 2) return -1;
            const int b = numbers[0];
            report = TerminalMouseReport{};
            report.button = b & 3;
            report.shift = (b & kShiftBit) != 0;
            report.alt = (b & kAltBit) != 0;
            report.ctrl = (b & kCtrlBit) != 0;
            report.motion = (b & kMotionBit) != 0;
            report.wheel = (b & kWheelBit) != 0;
            report.column = numbers[1];
            report.row = numbers[2];
            report.press = c == 'M';
            return static_cast<int>(i + 1);
        } else {
            return -1;
        }
    }
    // The bytes ended inside a report, so the caller should wait for more.
    return 0;
}

bool parse_x10_mouse(std::string_view bytes, TerminalMouseReport& report) {
    if (bytes.size() < 3) return false;
    // Each byte is its value plus 32, so the bytes ' ', '!', '!' give button 0, column 1, row 1.
    const int b = static_cast<unsigned char>(bytes[0]) - 32;
    const int column = static_cast<unsigned char>(bytes[1]) - 32;
    const int row = static_cast<unsigned char>(bytes[2]) - 32;
    if (b < 0 || column < 1 || row < 1) return false;
    report = TerminalMouseReport{};
    report.shift = (b & kShiftBit) != 0;
    report.alt = (b & kAltBit) != 0;
    report.ctrl = (b & kCtrlBit) != 0;
    report.motion = (b & kMotionBit) != 0;
    report.wheel = (b & kWheelBit) != 0;
    report.column = column;
    report.row = row;
    // Button 3 without the wheel is a release of whichever button was down.
    const bool release = (b & 3) == 3 && !report.wheel && !report.motion;
    report.button = release ? 0 : (b & 3);
    report.press = !release;
    return true;
}

bool word_bounds(std::string_view line, int column, bool tabs_are_blanks, int& first, int& last) {
    const int length = static_cast<int>(line.size());
    // Columns are 1-based; any column outside the line gives false.
    if (column < 1 || column > length) return false;
    const auto at = [&](int c) {
        return static_cast<unsigned char>(line[static_cast<std::size_t>(c - 1)]);
    };
    if (tab_blank(at(column), tabs_are_blanks)) return false;
    // The run around the column takes neighbours of the same class as the clicked character, and
    // stops at a blank or where is_word_char changes.
    const bool word = is_word_char(at(column));
    const auto same = [&](int c) {
        return !tab_blank(at(c), tabs_are_blanks) && is_word_char(at(c)) == word;
    };
    first = column;
    while (first > 1 && same(first - 1))
        --first;
    last = column;
    while (last < length && same(last + 1))
        ++last;
    return true;
}

bool apply_terminal_mouse(TerminalMouseState& state, const TerminalMouseReport& report,
                          long long now_ms) {
    Engine& e = engine();
    EngineValues& v = e.values;
    // Needs a list with lines and a window of at least one row and two columns.
    if (!v.list || v.line_count < 1 || v.rows < 1 || v.columns < 2) return false;

    if (report.wheel) {
        // Only a wheel press acts: buttons 0 and 1 scroll by lines, and 2 and others scroll by
        // columns.
        if (!report.press) return false;
        switch (report.button) {
        case 0:
            scroll_view(VIEW_LINE_UP);
            break;
        case 1:
            scroll_view(VIEW_LINE_DOWN);
            break;
        case 2:
            scroll_from_child(VIEW_COL_LEFT);
            break;
        default:
            scroll_from_child(VIEW_COL_RIGHT);
            break;
        }
        return true;
    }
    // Only the left button is handled; motion without a button gets past here, but the drag check
    // below rejects it.
    if (report.button != 0 && !(report.motion && report.button == 3)) return false;
    if (!report.press) {
        state.dragging = false;
        return false;
    }
    // The text area covers rows 1 to rows and columns 1 to columns − 1 of the window.
    const int text_row = report.row - v.origin_row;
    const int text_column = report.column - v.origin_column;
    const bool inside =
        text_row >= 1 && text_row <= v.rows && text_column >= 1 && text_column <= v.columns - 1;
    // Motion outside the text is taken only while a drag is running, so a drag can pass the edge;
    // a press outside ends the drag.
    if (report.motion) {
        if (!state.dragging || report.button == 3) return false;
    } else if (!inside) {
        state.dragging = false;
        return false;
    }
    // A drag past the edge aims one line beyond it, so the view follows.
    const int line = std::clamp(v.top + text_row, 1, v.line_count);
    // The line is clamped to 1..line_count, but the column only from below.
    const int column = std::max(1, v.left + text_column);

    if (report.motion) {
        // With no anchor yet, the cursor before the move becomes it.
        if (e.loop.anchor.line == 0) e.loop.anchor = cursor_position();
        show_position(line, column, false);
        mark_from_anchor();
    } else {
        const bool double_click = now_ms - state.last_click_ms <= kDoubleClickMs &&
                                  report.column == state.last_column &&
                                  report.row == state.last_row;
        // After a double click, the stored time is pushed far back, so a third quick click counts
        // as a single click.
        state.last_click_ms = double_click ? -1000000 : now_ms;
        state.last_column = report.column;
        state.last_row = report.row;
        // A double click starts no drag.
        state.dragging = !double_click;
        if (double_click) {
            select_word(line, column, report.shift);
        } else if (report.shift) {
            if (e.loop.anchor.line == 0) e.loop.anchor = cursor_position();
            show_position(line, column, false);
            mark_from_anchor();
        } else {
            // A plain click drops any marked block and makes the new cursor the anchor.
            if (block_marked(v.line_count)) {
                unmark_block();
                repaint_list();
            }
            show_position(line, column, false);
            e.loop.anchor = cursor_position();
            e.loop.anchor_reset = false;
        }
    }
    // Puts the terminal cursor on the window cell of the text cursor and clears the message line.
    screen_goto(v.origin_column + v.col, v.origin_row + v.row);
    show_message(nullptr);
    return true;
}

} // namespace ko::engine
