#pragma once
// The mouse in a terminal that reports it in xterm's SGR form (ESC [ < b ; x ; y M, or m
// for a release): a click places the cursor, a drag or a Shift+click marks the block from
// the anchor, a double click marks the word, and the wheel scrolls the view.

#include <string_view>

namespace ko::engine {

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

// Applies a report to the current window; `now_ms` is a monotonic time in milliseconds.
// Returns true when the screen changed.
bool apply_terminal_mouse(TerminalMouseState& state, const TerminalMouseReport& report,
                          long long now_ms);

// The first and last column (1-based) of the word at `column` of the line, or false on a
// blank (and on a TAB byte when `tabs_are_blanks`) or past the end. A word is a run of word
// characters, or a run of other characters that are not blanks.
bool word_bounds(std::string_view line, int column, bool tabs_are_blanks, int& first, int& last);

} // namespace ko::engine
