#pragma once
// What the windows hand to the engine: key events in the form the key reader's raw byte
// reader expects (a character, or a virtual key with its set-1 scan code), and mouse events
// in eighths of a cell counted from the top of the text.

#include "keys/key_event.hpp"

namespace ko::frontend {

// Key events are those of the key reader's window input.
using WinKeyEvent = keys::KeyEvent;

enum class MouseKind : int { click = -2, double_click = -3 };

struct MouseEvent {
    MouseKind kind = MouseKind::click;
    int buttons = 1; // 1 left, 2 right
    int x_units = 0; // (column of the text, 0-based) x 8
    int y_units = 0; // (line of the text, 0-based) x 8
    bool shift = false;
    bool dragging = false; // the left button moved at least one cell from the press point
    bool press = false;    // the event of the button press itself
    int step_x = 0;        // autoscroll: -8, 0 or +8
    int step_y = 0;
    bool hex = false; // queued by the hex window, where the mouse changes nothing
};

} // namespace ko::frontend
