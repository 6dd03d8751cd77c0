#pragma once
// The mouse events the text windows queue, turned into the engine's mouse actions: the
// position in eighths of a cell of the text becomes a cell of the current view, the press,
// a move with the button held and a double click become click, drag and double click.

#include "engine/navigation/mouse_actions.hpp"
#include "frontend/qt/input_events.hpp"

namespace ko::frontend {

// The action for `event` on a view whose top line and left column are `top` and `left`
// (0-based, as the engine keeps them). While autoscrolling the cell lies one step beyond the
// edge the pointer left by, so that the view follows.
engine::MouseAction mouse_action_of(const MouseEvent& event, int top, int left);

// Applies a queued mouse event to the engine's current window.
void apply_mouse_event(const MouseEvent& event);

} // namespace ko::frontend
