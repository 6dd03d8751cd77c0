/*
 * Keeps the table of open windows. Records 1 … 22 stay packed from the front, and opening,
 * switching and closing leave the current window in record 1. Each change of window saves the
 * outgoing view into its record, makes the target current, gives its name to the settings store,
 * rotates it to the front and loads its view back with the marks checked. Records showing one list
 * share its name, change flags and title, and the list is freed with the last of them.
 */
#include "engine/core/window_table.hpp"

#include <algorithm>
#include <cstdlib>

#include "engine/core/engine_state.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"

namespace ko::engine {

namespace {

// −1 while a hex window is current; multiplied into a record number, it keeps that kind across a
// switch.
int window_sign() {
    return engine().current_window < 0 ? -1 : 1;
}

// 0 when every record is in use.
int first_free_record() {
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (!engine().windows[i].list) return i;
    }
    return 0;
}

void enter_name_in_settings(const std::string& name) {
    if (auto hook = engine().hooks.settings_enter_name) hook(name);
}

void clear_marks(EngineValues& v) {
    v.markers = {};
    v.block_begin = {};
    v.block_end = {};
    v.last_change = {};
}

// Positions read back from a record may come from a damaged settings store: a line below 1
// or a column of 0 is unset, and anything past the end of the list is not kept.
void clamp_mark(Position& p, int line_count) {
    if (p.line < 1 || p.column == 0 || p.column < -1 || p.line > line_count) p = {};
}

} // namespace

int used_windows() {
    int used = 0;
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (engine().windows[i].list) ++used;
    }
    return used;
}

// A negative number keeps the record's geometry. A new name goes to every record showing the same
// list, and then the title is rebuilt.
void set_window(int number, int origin_column, int origin_row, int columns, int rows,
                storage::ItemList* list, const std::string& name) {
    Engine& e = engine();
    const int n = std::abs(number);
    if (n < 1 || n > kMaxWindows) return;
    WindowRecord& rec = e.windows[n];
    if (number > 0) {
        rec.origin_column = origin_column;
        rec.origin_row = origin_row;
        rec.columns = columns;
        rec.rows = rows;
    }
    rec.list = list;
    if (name != rec.name) {
        for (int i = 1; i <= kMaxWindows; ++i) {
            if (e.windows[i].list == list) e.windows[i].name = name;
        }
        rec.name = name;
        set_title(n);
    }
}

// The references point at fields of array slot n, so they must be remade whenever records move, as
// bring_to_front does. The view (top, row, left, col) is left for load_view.
void make_current(int number) {
    Engine& e = engine();
    const int n = std::abs(number);
    e.current_window = number;
    EngineValues& v = e.values;
    WindowRecord& rec = e.windows[n];
    v.origin_column = rec.origin_column;
    v.origin_row = rec.origin_row;
    v.columns = rec.columns;
    v.rows = rec.rows;
    v.list = rec.list;
    e.current_name = rec.name;
    if (rec.list) {
        v.line_count = storage::item_count(rec.list);
        v.change_flags = &rec.change_flags;
        v.line_end_seen = &rec.line_end_seen;
        v.unicode_file = &rec.unicode_file;
        v.undo_list = &rec.undo_list;
        v.undo_position = &rec.undo_position;
        v.change_counter = &rec.change_counter;
    } else {
        v.line_count = 0;
        v.change_flags = nullptr;
        v.line_end_seen = nullptr;
        v.unicode_file = nullptr;
        v.undo_list = nullptr;
        v.undo_position = nullptr;
        v.change_counter = nullptr;
    }
}

void bring_to_front(int number) {
    Engine& e = engine();
    const int n = std::abs(number);
    if (n < 1 || n > kMaxWindows) return;
    // For example, n = 3 turns records A B C D into C A B D. Record 1 is then made current again
    // so that the engine's references follow the move.
    std::rotate(e.windows.begin() + 1, e.windows.begin() + n, e.windows.begin() + n + 1);
    make_current(number < 0 ? -1 : 1);
    if (e.screen && e.windows[1].child) e.screen->activate(e.windows[1]);
}

void save_view(int number, int top, int row, int left, int col) {
    // Row and column 0 mean a window without a view yet: nothing is stored, neither in the record
    // nor in the settings store.
    if (row == 0 && col == 0) return;
    Engine& e = engine();
    WindowRecord& rec = e.windows[std::abs(number)];
    rec.top = top;
    rec.left = left;
    rec.cursor = {top + row, left + col, 0};
    rec.markers = e.values.markers;
    rec.block_begin = e.values.block_begin;
    rec.block_end = e.values.block_end;
    rec.last_change = e.values.last_change;
    if (auto hook = e.hooks.settings_store_position) hook(top, row, left, col);
}

void load_view(int number) {
    Engine& e = engine();
    EngineValues& v = e.values;
    const WindowRecord& rec = e.windows[std::abs(number)];
    v.markers = rec.markers;
    v.block_begin = rec.block_begin;
    v.block_end = rec.block_end;
    v.last_change = rec.last_change;
    int line = rec.cursor.line;
    int column = rec.cursor.column;
    v.top = std::max(rec.top, 0);
    v.left = std::max(rec.left, 0);
    if (line < 1 || column < 1) {
        // No saved position (or a damaged one).
        v.top = 0;
        v.left = 0;
        line = 1;
        column = 1;
    }
    if (number > 0 && v.list) {
        const int count = v.line_count;
        if (line > count) {
            line = count;
            column = 1;
        }
        for (Position& marker : v.markers)
            clamp_mark(marker, count);
        clamp_mark(v.last_change, count);
        if (v.block_end.line > count + 1) v.block_end.line = count;
        const bool begin_bad = v.block_begin.line < 1 || v.block_begin.column < 1;
        const bool end_bad =
            v.block_end.line < 1 || v.block_end.column == 0 || v.block_end.column < -1;
        // An end with column −1 may stand on the begin line whatever the begin column is.
        const bool reversed = v.block_end.line < v.block_begin.line ||
                              (v.block_end.line == v.block_begin.line && v.block_end.column != -1 &&
                               v.block_end.column < v.block_begin.column);
        if (begin_bad || end_bad || reversed) {
            v.block_begin = {};
            v.block_end = {};
        }
        // For example, top 50 with 30 lines becomes 29, which leaves the last line on row 1.
        if (v.top >= count) v.top = std::max(count - 1, 0);
    }
    // Row and column are relative again; place_view brings them inside only once the window has a
    // size.
    v.row = line - v.top;
    v.col = column - v.left;
    // Bring the cursor inside the window by the rules of show_position.
    if (v.rows > 0 && v.columns > 0) place_view(line, column);
}

// Record 1 is already current, so n = 1 or an empty record only clears the message. The view is
// saved into record 1 before the target moves to the front, and the target's view is then loaded
// from record 1.
void switch_window(int n) {
    Engine& e = engine();
    if (n > 1 && n <= kMaxWindows && e.windows[n].list) {
        const EngineValues& v = e.values;
        save_view(1, v.top, v.row, v.left, v.col);
        const int sign = window_sign();
        make_current(sign * n);
        enter_name_in_settings(e.windows[n].name);
        bring_to_front(sign * n);
        load_view(sign);
        repaint_list();
    }
    show_message(nullptr);
}

// Returns 1 with the new window current in record 1, else 0. A failed read closes the new window,
// and the previous one is current again.
int open_window(int fan_out, const char* name, bool report, bool read_file) {
    Engine& e = engine();
    const int n = first_free_record();
    if (n == 0) {
        if (report) show_messagef("Only %d windows can be opened at the same time", kMaxWindows);
        return 0;
    }
    EngineValues& v = e.values;
    const int previous = current_record();
    if (previous > 0 && e.windows[previous].list) save_view(previous, v.top, v.row, v.left, v.col);

    storage::ItemList* list = storage::create_list(fan_out);
    storage::insert_item(list, 1, 0);
    v.top = 0;
    v.row = 0;
    v.left = 0;
    v.col = 0;
    v.origin_column = 0;
    v.origin_row = 1;
    v.rows = 0;
    v.columns = 0;
    clear_marks(v);
    const std::string file_name = name ? std::string(name) : std::string();
    // Without a name, the settings store gets current_name, which still holds the outgoing
    // window's name.
    enter_name_in_settings(name ? file_name : e.current_name);

    WindowRecord& rec = e.windows[n];
    rec = WindowRecord{};
    rec.serial = ++e.last_serial;
    set_window(n, v.origin_column, v.origin_row, v.columns, v.rows, list, file_name);
    const int sign = window_sign();
    make_current(sign * n);
    bring_to_front(sign * n);
    WindowRecord& front = e.windows[1];
    // These go to record 1, since bring_to_front has just moved the new record there.
    front.change_flags = 0;
    front.line_end_seen = 1;
    front.all_ansi = 1;
    front.change_counter = 0;
    front.unicode_file = e.options.default_unicode;
    front.utf8_text = e.options.default_utf8;
    // The command loop resets its selection anchor to the new cursor before the next command.
    e.loop.anchor_reset = true;

    if (read_file && e.hooks.read_file && name) {
        if (e.hooks.read_file(file_name) != 0) {
            close_window();
            return 0;
        }
        // Reading changed the list, so the line count is taken afresh.
        make_current(e.current_window);
    }
    // Without a stored or read position the cursor starts on line 1, column 1.
    if (v.row < 1 || v.col < 1) {
        v.top = 0;
        v.left = 0;
        v.row = 1;
        v.col = 1;
    }
    // A big file's first screen may have made the child while the file was read.
    if (report && !e.windows[1].child) create_child(1, false);
    // This comes last, since the hook may open a window of its own.
    if (read_file && name && e.hooks.file_opened) e.hooks.file_opened(file_name);
    return 1;
}

void close_window() {
    Engine& e = engine();
    const int closed = current_record();
    if (closed < 1 || !e.windows[closed].list) return;
    WindowRecord& rec = e.windows[closed];
    const int sign = window_sign();

    bool shared = false;
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (i != closed && e.windows[i].list == rec.list) shared = true;
    }
    // The screen lets go of the window while its text is still there: a repaint it holds
    // back may still draw it.
    if (e.screen) {
        if (rec.columns > 0 && rec.rows > 0) {
            e.screen->clear_area(rec.origin_column + 1, rec.origin_row + 1, rec.columns, rec.rows);
        }
        if (rec.child) e.screen->destroy_child(rec.child);
    }
    if (!shared) storage::destroy_list(rec.list);
    if (rec.undo_list && e.hooks.free_undo_list) e.hooks.free_undo_list(rec.undo_list);
    // The later records move one place forward; the vacated last one is cleared.
    std::move(e.windows.begin() + closed + 1, e.windows.end(), e.windows.begin() + closed);
    e.windows[kMaxWindows] = WindowRecord{};

    // After the shift, `closed` holds the record that was behind it. For example, with 3 windows,
    // closing 1 makes the old 2 current, and closing 3 makes 2 current.
    int next = closed;
    while (next >= 1 && !e.windows[next].list)
        --next;
    if (next < 1) {
        e.current_window = 0;
        e.current_name.clear();
        e.values = EngineValues{};
        // The pinned positions keep only those an operation registered.
        e.pinned.entries.resize(e.pinned.registered);
        if (e.screen) e.screen->set_message_line("");
        return;
    }
    make_current(sign * next);
    enter_name_in_settings(e.windows[next].name);
    bring_to_front(sign * next);
    load_view(sign);
    repaint_all();
}

// `flags` is matched by address. The value then goes to every record showing that list, and a
// record whose bit 0 flips is retitled; for example, going from 0 to kChangedAll adds " *". Any
// other non-null pointer is written alone.
void set_change_flags(std::uint8_t* flags, std::uint8_t value) {
    Engine& e = engine();
    storage::ItemList* list = nullptr;
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (&e.windows[i].change_flags == flags) list = e.windows[i].list;
    }
    if (!list) {
        if (flags) *flags = value;
        return;
    }
    for (int i = 1; i <= kMaxWindows; ++i) {
        WindowRecord& rec = e.windows[i];
        if (rec.list != list) continue;
        const bool title_changes = ((rec.change_flags ^ value) & kChangedSinceSaved) != 0;
        rec.change_flags = value;
        if (title_changes) set_title(i);
    }
}

void set_title(int number) {
    Engine& e = engine();
    const WindowRecord& rec = e.windows[std::abs(number)];
    // Nothing happens without a name, a list or a screen; the title goes to the child of every
    // record showing the list.
    if (rec.name.empty() || !rec.list || !e.screen) return;
    std::string title = rec.name;
    if (rec.read_only) title += " (Read-Only)";
    if (rec.change_flags & kChangedSinceSaved) title += " *";
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (e.windows[i].list == rec.list && e.windows[i].child) {
            e.screen->set_title(e.windows[i], title);
        }
    }
}

void repaint_list() {
    Engine& e = engine();
    if (!e.screen || !e.values.list) return;
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (e.windows[i].list == e.values.list) e.screen->request_repaint(e.windows[i], false);
    }
}

void repaint_all() {
    Engine& e = engine();
    if (e.screen) {
        for (int i = 1; i <= kMaxWindows; ++i) {
            if (e.windows[i].list) e.screen->request_repaint(e.windows[i], true);
        }
    }
    show_message(nullptr);
}

void create_child(int number, bool hex) {
    Engine& e = engine();
    if (!e.screen) return;
    const int n = std::abs(number);
    // The child is made with the current window's name, not the record's.
    ChildWindow* child = e.screen->create_child(n, hex, e.current_name);
    if (!child) return;
    e.windows[n].child = child;
    e.screen->activate(e.windows[n]);
    set_title(n);
}

void set_window_size(int number, int columns, int rows) {
    Engine& e = engine();
    const int n = std::abs(number);
    if (n < 1 || n > kMaxWindows) return;
    e.windows[n].columns = columns;
    e.windows[n].rows = rows;
    // The engine values are copies, so the current window's size is written into both.
    if (n == current_record()) {
        e.values.columns = columns;
        e.values.rows = rows;
    }
}

// A false result leaves the window open: either none is current or the close question refused.
bool quit_file_step() {
    Engine& e = engine();
    if (current_record() < 1 || !current_window_record().list) return false;
    if (auto confirm = e.hooks.confirm_close; confirm && !confirm()) return false;
    close_window();
    return true;
}

} // namespace ko::engine
