#include "engine/hex/cmd_hex_inspector.hpp"

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/run_loop.hpp"
#include "engine/hex/cmd_hex_session.hpp"
#include "hex/hex_cursor.hpp"
#include "hex/inspector_panel.hpp"

namespace ko::engine {

namespace {

// What the keys do while the panel has the focus.
constexpr const char* kInspectorKeys =
    "Up/Down: field  Enter: type a value  Space: byte order  Esc: back to the bytes";

void focus_panel(hex::HexEditor& hex) {
    hex::focus_inspector(hex, true, hex.hex_field);
    hex.ui->message(kInspectorKeys);
}

} // namespace

bool hex_inspector_key(hex::HexEditor& hex, int code, int character) {
    if (!hex.inspector.focused) return false;
    switch (code) {
    case 0:
        if (character == ' ') {
            hex::switch_inspector_order(hex);
        } else {
            hex.ui->message(kInspectorKeys);
            hex.ui->beep();
        }
        return true;
    case UP:
    case DOWN:
        hex::choose_inspector_field(hex, code == UP ? -1 : 1);
        return true;
    case LEFT:
    case RIGHT:
        // The values are read from a whole byte on: the hex field's digits are passed over.
        hex.digit = 0;
        if (code == RIGHT)
            hex::hex_right(hex);
        else
            hex::hex_left(hex);
        if (hex.hex_field && code == RIGHT) hex::hex_right(hex);
        hex.digit = 0;
        return true;
    case ESC:
        hex::focus_inspector(hex, false, hex.hex_field);
        return true;
    default:
        return false;
    }
}

void hex_inspector_tab(hex::HexEditor& hex, bool forward) {
    if (hex.inspector.focused)
        hex::focus_inspector(hex, false, forward);
    else if (hex.hex_field == forward)
        hex::hex_switch_field(hex);
    else
        focus_panel(hex);
}

void hex_cmd_inspector(hex::HexEditor& hex, int) {
    hex::toggle_inspector(hex);
    // The hex table offers the panel's keys (Enter) while it is shown: it is made again.
    if (CommandSource* source = engine().loop.source)
        source->use_hex_commands(true, hex.edit_allowed, hex.held_as_text);
}

void hex_cmd_enter(hex::HexEditor& hex, int) {
    if (hex.inspector.focused)
        hex::type_inspector_value(hex);
    else
        focus_panel(hex);
}

} // namespace ko::engine
