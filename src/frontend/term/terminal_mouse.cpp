/*
 * Reads the mouse reports a terminal sends, in the SGR form or the older three-byte form, into a
 * TerminalMouseReport. It then turns a report into an engine MouseAction, either for the active
 * hex editor or for the current text window, and apply_mouse_action does the work.
 * TerminalMouseState carries the time and cell of the last press and whether a drag is running
 * from one report to the next. Reports must therefore arrive in the order the terminal sent them,
 * with monotonic times.
 */
#include "frontend/term/terminal_mouse.hpp"

#include "engine/core/engine_state.hpp"
#include "engine/hex/hex_session.hpp"

namespace ko::term {

using namespace ko::engine;

namespace {

// Flag bits of the button number, the same in both forms; bits 0 and 1 hold the button itself.
constexpr int kShiftBit = 4;
constexpr int kAltBit = 8;
constexpr int kCtrlBit = 16;
constexpr int kMotionBit = 32;
constexpr int kWheelBit = 64;

} // namespace

// Fills up to three decimal fields split by ';'. For example "0;12;5M" gives button 0 at column
// 12, row 5, pressed, and returns 7, while "0;12" returns 0 because the report is not complete
// yet.
int parse_sgr_mouse(std::string_view bytes, TerminalMouseReport& report) {
    int numbers[3] = {0, 0, 0};
    int index = 0;
    bool digit_seen = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c >= '0' && c <= '9') {
            // A field already above 100000 is refused before it is multiplied again, so the int
            // cannot overflow.
            if (numbers[index] > 100000) return -1;
            numbers[index] = numbers[index] * 10 + (c - '0');
            digit_seen = true;
        } else if (c == ';') {
            // An empty field or a fourth field means the bytes are no report.
            if (!digit_seen || index == 2) return -1;
            ++index;
            digit_seen = false;
        } else if (c == 'M' || c == 'm') {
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
    return 0;
}

bool parse_x10_mouse(std::string_view bytes, TerminalMouseReport& report) {
    if (bytes.size() < 3) return false;
    // Going through unsigned char keeps bytes above 127 positive before 32 is taken off. For
    // example the bytes ' ', '!' and '%' give button 0, column 1, row 5.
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

bool terminal_mouse_action(TerminalMouseState& state, const TerminalMouseReport& report,
                           long long now_ms, MouseAction& action) {
    // The hex view lies below the message line: a click and the wheel go to the hex editor.
    if (engine::active_hex_editor()) {
        action = MouseAction{};
        if (report.wheel) {
            if (!report.press || report.button > 1) return false;
            action.kind = MouseActionKind::wheel;
            action.wheel_rows = report.button == 0 ? -kWheelLines : kWheelLines;
            return true;
        }
        if (report.button != 0 || report.motion || !report.press) return false;
        action.kind = MouseActionKind::click;
        action.row = report.row - 1;
        action.column = report.column;
        return true;
    }
    const EngineValues& v = engine::engine().values;
    // There is nothing to act on without a text window that has lines and a usable size.
    if (!v.list || v.line_count < 1 || v.rows < 1 || v.columns < 2) return false;
    action = MouseAction{};
    if (report.wheel) {
        if (!report.press) return false;
        action.kind = MouseActionKind::wheel;
        switch (report.button) {
        case 0:
            action.wheel_rows = -kWheelLines;
            break;
        case 1:
            action.wheel_rows = kWheelLines;
            break;
        case 2:
            action.wheel_columns = -1;
            break;
        default:
            action.wheel_columns = 1;
            break;
        }
        return true;
    }
    // Only the left button counts, plus motion with no button (button 3 with the motion bit). Such
    // motion is then dropped below unless a drag is running.
    if (report.button != 0 && !(report.motion && report.button == 3)) return false;
    if (!report.press) {
        state.dragging = false;
        action.kind = MouseActionKind::release;
        return true;
    }
    // Screen cells become cells of the window's text. For example, with origin_row 1, screen row 5
    // is text row 4.
    action.row = report.row - v.origin_row;
    action.column = report.column - engine::text_origin_column();
    action.shift = report.shift;
    const bool inside = action.row >= 1 && action.row <= v.rows && action.column >= 1 &&
                        action.column <= engine::text_columns() - 1;
    if (report.motion) {
        // Motion counts only while the button that went down in the text is held.
        if (!state.dragging || report.button == 3) return false;
        action.kind = MouseActionKind::drag;
        return true;
    }
    if (!inside) {
        state.dragging = false;
        return false;
    }
    // Example: presses at one cell at 1000 ms and then at 1400 ms make a double click. A third
    // press at 1600 ms meets -1000000 and is a single click.
    const bool double_click = now_ms - state.last_click_ms <= kDoubleClickMs &&
                              report.column == state.last_column && report.row == state.last_row;
    // A third press starts over, so that three quick presses are a double click and a click.
    state.last_click_ms = double_click ? -1000000 : now_ms;
    state.last_column = report.column;
    state.last_row = report.row;
    // A double click starts no drag, so motion that follows it is ignored.
    state.dragging = !double_click;
    action.kind = double_click ? MouseActionKind::double_click : MouseActionKind::click;
    return true;
}

bool apply_terminal_mouse(TerminalMouseState& state, const TerminalMouseReport& report,
                          long long now_ms) {
    MouseAction action;
    // The action is applied only when the report asked for one.
    return terminal_mouse_action(state, report, now_ms, action) && apply_mouse_action(action);
}

} // namespace ko::term
