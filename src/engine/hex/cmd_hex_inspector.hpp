#pragma once
// The keys of the hex editor's data inspector (hex/inspector_panel.hpp): HEX_INSPECTOR shows
// and hides it, Tab and Enter give it the focus, and while it has the focus Up and Down choose
// a field, Left and Right move by a byte, Space switches the byte order, Enter types a value
// and Esc goes back to the bytes. HEX_INSPECTOR and ENTER are rows of the command table
// (cmd_hex_session.hpp); the others are the panel's own while it has the focus.

namespace ko::hex {
struct HexEditor;
}

namespace ko::engine {

// A command while the panel has the focus: true when the panel took it (0 with `character`
// is a typed character), false for one it leaves to the hex editor.
bool hex_inspector_key(hex::HexEditor& hex, int code, int character);
// TAB (`forward`) and BTAB while the panel is shown: hex field, ASCII field, panel, round.
void hex_inspector_tab(hex::HexEditor& hex, bool forward);

} // namespace ko::engine
