#pragma once
// What the mouse does to the current text window, whichever front end saw it: a click places
// the cursor, a drag or a Shift+click marks the block from the anchor to the cursor, a double
// click marks the word under the pointer (with Shift it extends the block to the word), and
// the wheel scrolls the view. The window front end and the terminal only turn their own
// events into a MouseAction.

#include <string_view>

namespace ko::engine {

enum class MouseActionKind { click, drag, release, double_click, wheel };

struct MouseAction {
    MouseActionKind kind = MouseActionKind::click;
    // Cell of the window's text area, 1-based from the view's top row and left column. A drag
    // past an edge gives 0 or rows + 1 (columns likewise), so that the view follows it.
    int row = 0;
    int column = 0;
    bool shift = false;
    int wheel_rows = 0;    // wheel: lines to scroll the view, negative towards the file's begin
    int wheel_columns = 0; // wheel: columns to scroll the view, negative to the left
};

// Applies `action` to the current window. True when the screen may have changed (false for a
// release and when the window holds no text).
bool apply_mouse_action(const MouseAction& action);

// The first and last column (1-based) of the word at `column` of `line`, or false on a blank
// (a space, and a TAB byte when `tabs_are_blanks`) or past the end. A word is a run of word
// characters, or a run of other characters that are not blanks.
bool word_bounds(std::string_view line, int column, bool tabs_are_blanks, int& first, int& last);

} // namespace ko::engine
