#include "frontend/qt/mouse_translate.hpp"

#include "engine/core/engine_state.hpp"
#include "engine/screen/view.hpp"

namespace ko::frontend {

engine::MouseAction mouse_action_of(const MouseEvent& event, int top, int left) {
    engine::MouseAction action;
    if (event.kind == MouseKind::double_click) {
        action.kind = engine::MouseActionKind::double_click;
    } else {
        // The windows queue a move only once it is a drag, and autoscroll ticks as moves.
        action.kind = event.press ? engine::MouseActionKind::click : engine::MouseActionKind::drag;
    }
    action.row = event.y_units / 8 + event.step_y / 8 + 1 - top;
    // The cells of the gutter lie before the text's first column.
    action.column = event.x_units / 8 + event.step_x / 8 + 1 - left -
                    (engine::engine().values.columns - engine::text_columns());
    action.shift = event.shift;
    return action;
}

void apply_mouse_event(const MouseEvent& event) {
    const engine::EngineValues& v = engine::engine().values;
    engine::apply_mouse_action(mouse_action_of(event, v.top, v.left));
}

} // namespace ko::frontend
