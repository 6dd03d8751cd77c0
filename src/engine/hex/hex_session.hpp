#pragma once
// The hex editor inside the engine: the hex loop on an open file, the step that carries out
// one hex command, and the cells of the hex window. While the loop runs, the keys are read
// against the hex command table, messages go to the hex status line, and the screen's hex
// view shows the editor (screen.hpp: open_hex_view … close_hex_view).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/screen/cell_renderer.hpp"
#include "hex/hex_editor.hpp"
#include "hex/hex_view.hpp"
#include "hex/inspector_panel.hpp"
#include "platform/device.hpp"
#include "platform/outcome.hpp"

namespace ko::engine {

class CommandSource;
struct MouseAction;

// Runs the hex loop on `handle` (taken over; closed when the loop ends) showing `name`,
// starting on byte `start_offset` (offset 0 when that cannot be shown). Commands come from
// the engine's command source. `held_as_text`: the file is the temporary copy of the current
// text window, whose change flags follow the edits. Returns the cursor's byte offset + 1, or
// 0 when the file was closed or could not be shown.
std::uint64_t run_hex_editor(platform::DevHandle handle, const std::string& name,
                             std::uint64_t start_offset, bool held_as_text);

// One step of the hex loop: command `code` (0: typing `character`). A command that leaves the
// shown part asks about its unsaved bytes first; Escape there cancels it.
void hex_command(hex::HexEditor& hex, int code, int character);

// The running hex editor; null when none runs.
hex::HexEditor* active_hex_editor();

// What a hex window does between two commands of the loop, as its scroll bar and close
// button do. Both refuse (false) unless the loop is waiting for its next command.
// Shows part `index` with the cursor on byte 0, after the unsaved bytes of the shown part
// were offered for saving; false when the user kept them with Escape.
bool hex_show_part(std::uint64_t index);
// Offers the unsaved bytes of the shown part for saving before the window closes; false
// when the user refused with Escape (or a failed write kept them).
bool hex_offer_save();

// The hex window's cells for a window `width` columns wide: the 18 lines of the layout from
// its layout column `left` on, and where the caret is in them. `left` follows the caret
// (the window scrolls horizontally within the 80 columns when it is narrower). With the data
// inspector shown, a window `rows` lines high shows it beside the layout or below it.
struct HexWindowCells {
    std::vector<std::vector<Cell>> lines;
    int left = 0;         // the first layout column shown
    int caret_column = 0; // cell of the caret in `lines` (0-based)
    int caret_line = 0;
};
// The running editor's window, or the last one shown when none runs (empty when the hex
// editor never ran).
HexWindowCells render_hex_window(int width, int rows = 0);

// What the last hex loop left behind, for the scripted cases: its last view, and whether it
// ended because the input ended (rather than by a command of the user).
struct HexLoopRecord {
    std::optional<hex::HexView> last_view;
    std::optional<hex::HexView> compare_view; // the compared file's, when a compare was open
    bool input_ended = false;
    bool text_changed = false; // bytes of a text's copy were changed (typed or written)
    std::vector<std::string> inspector_entries; // the data inspector's lines at the end
    hex::HexInspector inspector;
};
const HexLoopRecord& last_hex_loop();

// A mouse action while the hex editor runs: a click puts the cursor on the byte under it in
// the hex field or the ASCII field; the wheel pages (as NPAGE and PPAGE). True when it was
// taken (a hex editor runs).
bool hex_mouse_action(const MouseAction& action);

// The hex-only program: opens `name` (a file, a block device, or a floppy drive or its image)
// and runs the hex loop on it with commands from `source`; failed() with the reason when the
// file could not be opened or shown.
platform::Outcome run_hex_file(CommandSource& source, const std::string& name);

// FORMAT_H: the current text goes to a temporary file, the hex editor edits it, and the text
// is read back with the cursor on the byte the hex cursor ended on.
struct CommandContext;
void cmd_format_hex(CommandContext& context);

// True while the hex editor shows the data inspector (or will when it starts: the panel, its
// byte order and chosen field are kept for the whole run): the hex table offers its keys then.
bool hex_inspector_shown();
// The running (or last) hex editor's data inspector in a window `width` × `rows` cells whose
// view starts at layout column `left`: empty when it is hidden or there is no room.
hex::InspectorPanel render_hex_inspector(int width, int rows, int left);

} // namespace ko::engine
