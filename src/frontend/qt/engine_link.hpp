#pragma once
// What the windows ask of the editor engine: the cells to paint, the scroll commands they
// run at once, the quit step of a window, activation and size changes, and the states the
// menus show. One implementation drives the real engine; tests give a scripted one.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/screen/cell_renderer.hpp"
#include "hex/hex_view.hpp"
#include "hex/inspector_panel.hpp"

namespace ko::engine {
class ChildWindow;
}

namespace ko::frontend {

// The window paints the engine's own cells: a byte (Windows-1252) or a UTF-8 cluster, its
// width and its face.
using engine::Cell;
using engine::Face;

// The cells of a window's view and the values its scroll bars show.
struct ViewCells {
    int rows = 0;
    int columns = 0;
    std::vector<Cell> cells; // rows × columns, row by row
    bool has_text = false;
    int line_count = 0;
    int top = 0;     // lines above the view
    int left = 0;    // columns scrolled off
    int longest = 0; // longest line length
};

// Enabled states and check marks of the menus.
struct MenuStates {
    bool has_text = false;
    bool edit_allowed = true; // off in view mode: the commands that change the text are refused
    bool block_marked = false;
    bool can_undo = false;
    bool can_redo = false;
    bool transfer_possible = false; // the other window of a comparison has a block
    std::vector<int> checked;       // the toggles' menu items whose check mark is on
    bool hex_view = false;          // the hex editor runs: its menu items follow its command table
    bool hex_edit_allowed = false;
    bool hex_held_as_text = false;
};

// What the hex window shows: the view of the running hex editor and its scroll bar's values.
struct HexWindowState {
    hex::HexView view;
    std::optional<hex::HexView> compare_view; // the compared file's, while a compare is open
    std::uint64_t part_index = 0;
    std::uint64_t last_part = 0; // the vertical bar's range ends here
    bool held_as_text = false;   // the file is the copy of a text window
    bool edit_allowed = false;
    bool modified = false; // the shown part holds unsaved bytes
};

class EngineLink {
  public:
    virtual ~EngineLink() = default;
    // The view of the window shown by `child`, `rows` × `columns` cells.
    virtual ViewCells render(engine::ChildWindow* child, int rows, int columns) = 0;
    // Runs a scroll command (201..206, 212, 213, FBEGIN, FEND) on the window of `child`.
    virtual void scroll(engine::ChildWindow* child, int command) = 0;
    // Thumb tracking: the view's top line or left column becomes `value`.
    virtual void scroll_to(engine::ChildWindow* child, bool vertical, int value) = 0;
    // The window's quit step; true when the window may close (and has been closed).
    virtual bool quit_window(engine::ChildWindow* child) = 0;
    // The user made this window the active one.
    virtual void activated(engine::ChildWindow* child) = 0;
    // The window now shows `rows` rows of `columns` cells.
    virtual void resized(engine::ChildWindow* child, int rows, int columns) = 0;
    virtual MenuStates menu_states() = 0;
    virtual bool insert_mode() = 0;
    // Opens a file from the recent list, or brings its window to the top.
    virtual void open_recent(const std::string& name) = 0;
    // True when `child` belongs to the engine's current window.
    virtual bool is_current(engine::ChildWindow* child) = 0;

    // The running hex editor's view; false when none runs.
    virtual bool hex_state(HexWindowState& /*state*/) { return false; }
    // The data inspector of the running hex editor in a window `columns` × `rows` cells whose
    // view starts at layout column `left` (empty when hidden or without room).
    virtual hex::InspectorPanel hex_inspector(int /*columns*/, int /*rows*/, int /*left*/) {
        return {};
    }
    // Shows part `index` at byte 0 after offering unsaved bytes for saving; false when the
    // user kept them (Escape) or the hex loop is busy.
    virtual bool hex_show_part(std::uint64_t /*index*/) { return false; }
    // Offers unsaved bytes for saving before the hex window closes; false: it stays.
    virtual bool hex_offer_save() { return true; }
};

} // namespace ko::frontend
