/*
 * Connects the Qt child windows to the engine's global state. A ChildWindow is found by scanning
 * the window table for the record that holds it. Painting a window that is not current swaps its
 * record's view into the engine's values for the duration of the render, then restores them.
 * Scrolling makes the record current for the length of the command, then switches back with
 * with_current. After the view moves, follow_view keeps the cursor on its text and shows the
 * caret. The rest passes questions, quitting, activation, resizing, menu states and the hex view
 * to the engine.
 */
#include "frontend/qt/engine_bridge.hpp"

#include <algorithm>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/cell_renderer.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"
#include "hex/hex_compare.hpp"
#include "keys/menu_model.hpp"

namespace ko::frontend {
namespace {

using engine::Engine;
using engine::EngineValues;
using engine::WindowRecord;

// Runs `action` with record `record` as the engine's current window, switching back to the
// window that was current before (which the switch moved to place 2).
template <typename Action> void with_current(int record, Action action) {
    // When the record is already current there is no switch, so there is no switch back either.
    const bool other = record != engine::current_record();
    if (other) engine::switch_window(record);
    action();
    if (other) engine::switch_window(2);
}

// Keeps the cursor on its text line after the view moved, then places and shows the caret.
void follow_view(int old_top, int old_left) {
    EngineValues& v = engine::engine().values;
    // Subtracting how far the view moved keeps the cursor on the same text. For example, top going
    // from 10 to 13 takes row 5 to row 2.
    v.row -= v.top - old_top;
    v.col -= v.left - old_left;
    engine::screen_goto(engine::caret_screen_column(), v.origin_row + v.row);
    engine::show_message(nullptr);
    engine::caret_show();
}

} // namespace

int record_of(engine::ChildWindow* child) {
    // Slots 1 to kMaxWindows are searched, and only slots that hold a list can match. A result of
    // 0 means a null child or a child with no record.
    if (!child) return 0;
    const Engine& e = engine::engine();
    for (int i = 1; i <= engine::kMaxWindows; ++i) {
        if (e.windows[static_cast<std::size_t>(i)].list &&
            e.windows[static_cast<std::size_t>(i)].child == child) {
            return i;
        }
    }
    return 0;
}

ViewCells EngineBridge::render(engine::ChildWindow* child, int rows, int columns) {
    ViewCells out;
    const int record = record_of(child);
    if (record == 0) return out;
    Engine& e = engine::engine();
    const EngineValues saved = e.values;
    // Everything swapped in here is undone by the copy in saved, which is written back before
    // returning.
    if (record != engine::current_record()) {
        // Paint another window from its record: its view and block stand in for a moment.
        const WindowRecord& rec = e.windows[static_cast<std::size_t>(record)];
        e.values.list = rec.list;
        e.values.line_count = storage::item_count(rec.list);
        e.values.top = rec.top;
        e.values.left = rec.left;
        e.values.block_begin = rec.block_begin;
        e.values.block_end = rec.block_end;
        // When both child values are nonzero, the block becomes the single point built from them.
        if (rec.child_values[0] != 0 && rec.child_values[1] != 0) {
            e.values.block_begin = {rec.child_values[0], rec.child_values[1], 0};
            e.values.block_end = e.values.block_begin;
        }
    }
    out.has_text = e.values.list != nullptr;
    out.line_count = e.values.line_count;
    out.top = e.values.top;
    out.left = e.values.left;
    out.longest = out.has_text ? static_cast<int>(storage::longest_length(e.values.list)) : 0;
    if (rows > 0 && columns > 0 && out.has_text) {
        e.values.rows = rows;
        e.values.columns = columns + 1; // the renderer fills columns − 1 cells
        const auto cells = engine::render_window();
        out.rows = static_cast<int>(cells.size());
        out.columns = columns;
        // The renderer may return fewer rows than asked, or shorter rows. Unfilled cells stay
        // Cell{}. For example, with 80 columns and a 60-cell row, 60 cells are copied and 20 are
        // left at their defaults.
        out.cells.assign(static_cast<std::size_t>(out.rows * columns), Cell{});
        for (int r = 0; r < out.rows; ++r) {
            const auto& row = cells[static_cast<std::size_t>(r)];
            const int n = std::min(columns, static_cast<int>(row.size()));
            for (int c = 0; c < n; ++c) {
                out.cells[static_cast<std::size_t>(r * columns + c)] =
                    row[static_cast<std::size_t>(c)];
            }
        }
    }
    e.values = saved;
    return out;
}

void EngineBridge::scroll(engine::ChildWindow* child, int command) {
    const int record = record_of(child);
    if (record == 0) return;
    engine::caret_hide();
    with_current(record, [command] {
        Engine& e = engine::engine();
        EngineValues& v = e.values;
        const int old_top = v.top;
        const int old_left = v.left;
        // Scroll mode is forced on for this one command and then restored to what it was.
        const bool was = e.loop.scroll_mode;
        e.loop.scroll_mode = true;
        engine::execute_command(command, 0, nullptr, nullptr);
        e.loop.scroll_mode = was;
        if (command == engine::SCROLL_PAGE_DOWN || command == engine::SCROLL_PAGE_UP) {
            // Page moves are clamped so the last page fills the window. With 100 lines, 30 rows
            // and a top of 85, top becomes 70; text shorter than the window gives 0.
            v.top = std::max(0, std::min(v.top, v.line_count - v.rows));
        }
        follow_view(old_top, old_left);
    });
    // A window that was current only during the action is asked to repaint itself, since its
    // record's view changed.
    if (record != engine::current_record()) child->request_repaint(false);
}

void EngineBridge::scroll_to(engine::ChildWindow* child, bool vertical, int value) {
    const int record = record_of(child);
    if (record == 0) return;
    engine::caret_hide();
    with_current(record, [vertical, value] {
        EngineValues& v = engine::engine().values;
        const int old_top = v.top;
        const int old_left = v.left;
        if (vertical)
            v.top = std::clamp(value, 0, std::max(0, v.line_count - 1));
        else
            v.left = std::max(0, value);
        engine::repaint_list();
        follow_view(old_top, old_left);
    });
    if (record != engine::current_record()) child->request_repaint(false);
}

bool EngineBridge::quit_window(engine::ChildWindow* child) {
    const int record = record_of(child);
    // Otherwise the record is made current and the engine's quit step answers whether the window
    // may go.
    if (record == 0) return true; // no record left: nothing to ask
    if (record != engine::current_record()) engine::switch_window(record);
    return engine::quit_file_step();
}

void EngineBridge::activated(engine::ChildWindow* child) {
    const int record = record_of(child);
    // Record 0 (no record) and record 1 cause no switch.
    if (record > 1) engine::switch_window(record);
}

void EngineBridge::resized(engine::ChildWindow* child, int rows, int columns) {
    const int record = record_of(child);
    if (record == 0) return;
    // Width gets one extra column, as in render.
    engine::set_window_size(record, columns + 1, rows);
    if (record != engine::current_record()) return;
    // A window grown past the end of the text shows the end at its bottom row.
    EngineValues& v = engine::engine().values;
    // Only the current window is adjusted. For example, with 50 lines, top 40 and 20 rows, top
    // becomes 30 and row grows by 10, so the cursor stays on its text.
    if (v.list && v.line_count < v.top + rows) {
        const int top = std::max(0, v.line_count - rows);
        v.row += v.top - top;
        v.top = top;
        engine::repaint_list();
    }
}

MenuStates EngineBridge::menu_states() {
    const Engine& e = engine::engine();
    MenuStates s;
    s.has_text = e.values.list != nullptr;
    s.edit_allowed = e.options.edit_allowed != 0;
    // A block counts as marked only when there is text and both of its ends have a nonzero line.
    s.block_marked = s.has_text && e.values.block_begin.line != 0 && e.values.block_end.line != 0;
    s.can_undo = e.values.undo_position && *e.values.undo_position;
    // Redo needs a nonempty undo list whose head differs from the undo position, or no position at
    // all.
    s.can_redo = e.values.undo_list && *e.values.undo_list &&
                 (!e.values.undo_position || *e.values.undo_position != *e.values.undo_list);
    s.checked = keys::checked_menu_ids();
    if (const hex::HexEditor* hex = engine::active_hex_editor()) {
        s.hex_view = true;
        s.hex_edit_allowed = hex->edit_allowed;
        s.hex_held_as_text = hex->held_as_text;
    }
    return s;
}

bool EngineBridge::insert_mode() {
    return engine::engine().options.insert_mode != 0;
}

void EngineBridge::open_recent(const std::string& name) {
    Engine& e = engine::engine();
    for (int i = 1; i <= engine::kMaxWindows; ++i) {
        const WindowRecord& rec = e.windows[static_cast<std::size_t>(i)];
        // Names are compared exactly: A.txt and a.txt are different files here.
        if (rec.list && rec.name == name) {
            engine::switch_window(i);
            // After the switch, the screen is told to activate record 1.
            if (e.screen) e.screen->activate(e.windows[1]);
            return;
        }
    }
    // No record has the name, so a new window is opened for the file.
    engine::open_window(storage::kFanOut, name.c_str(), true, true);
}

bool EngineBridge::is_current(engine::ChildWindow* child) {
    // Zero is excluded, so a child with no record never counts as current.
    return record_of(child) == engine::current_record() && record_of(child) != 0;
}

bool EngineBridge::hex_state(HexWindowState& state) {
    hex::HexEditor* hex = engine::active_hex_editor();
    // With no hex editor, state is left untouched.
    if (!hex) return false;
    if (hex->compare.open) {
        hex::CompareViews views = hex::render_compare_views(*hex);
        state.view = std::move(views.first);
        state.compare_view = std::move(views.second);
    } else {
        state.view = hex::render_hex_view(*hex);
    }
    state.part_index = hex->part_index;
    // An end that is not known (a device) lets the bar reach one part further than shown.
    if (hex->size_known && hex->file_size > 0)
        state.last_part = (hex->file_size - 1) / hex::kPartSize;
    else
        state.last_part = hex->part_index + 1;
    state.held_as_text = hex->held_as_text;
    state.edit_allowed = hex->edit_allowed;
    state.modified = hex->sector_modified;
    return true;
}

hex::InspectorPanel EngineBridge::hex_inspector(int columns, int rows, int left) {
    // An empty panel is returned when no hex editor is active.
    if (!engine::active_hex_editor()) return {};
    return engine::render_hex_inspector(columns, rows, left);
}

bool EngineBridge::hex_show_part(std::uint64_t index) {
    return engine::hex_show_part(index);
}

bool EngineBridge::hex_offer_save() {
    return engine::hex_offer_save();
}

} // namespace ko::frontend
