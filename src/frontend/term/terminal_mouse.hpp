#pragma once
// The mouse in a terminal that reports it in xterm's SGR form (ESC [ < b ; x ; y M, or m
// for a release) or in the older form: the reports are read and turned into the mouse
// actions of engine/mouse_actions.hpp, which do the work.

#include <string_view>

#include "engine/navigation/mouse_actions.hpp"

namespace ko::term {

using engine::MouseAction;

struct TerminalMouseReport {
    int button = 0; // 0 left, 1 middle, 2 right, 3 none (motion without a button)
    int column = 0; // screen cell, 1-based
    int row = 0;
    bool press = false;  // false: released
    bool motion = false; // moved with the button held
    bool wheel = false;  // `button` 0 up, 1 down
    bool shift = false;
    bool alt = false;
    bool ctrl = false;
};

// Parses the report that follows "ESC [ <" in `bytes`. Returns the bytes it took (up to and
// including the final M or m), 0 when the report is not complete yet, −1 when the bytes are
// no report.
int parse_sgr_mouse(std::string_view bytes, TerminalMouseReport& report);
// The older form of terminals without SGR reports: the three bytes after "ESC [ M" (button,
// column and row, each plus 32). A release does not tell its button. False when `bytes`
// holds fewer than three bytes or no report.
bool parse_x10_mouse(std::string_view bytes, TerminalMouseReport& report);

// What the mouse did before, to tell a double click and a drag.
struct TerminalMouseState {
    long long last_click_ms = -1000000; // time of the last press of the left button
    int last_column = 0;
    int last_row = 0;
    bool dragging = false; // the left button went down in the text and is held
};

constexpr int kDoubleClickMs = 500;
constexpr int kWheelLines = 3;

// Turns a report into the action it asks of the current window: the screen cell becomes a
// cell of the window's text, two presses at one cell within kDoubleClickMs (`now_ms` is a
// monotonic time in milliseconds) a double click, a motion a drag when the press was in the
// text. False when the report asks for nothing (another button, a press outside the text).
bool terminal_mouse_action(TerminalMouseState& state, const TerminalMouseReport& report,
                           long long now_ms, MouseAction& action);

// Applies a report to the current window. Returns true when the screen changed.
bool apply_terminal_mouse(TerminalMouseState& state, const TerminalMouseReport& report,
                          long long now_ms);

} // namespace ko::term
