// The record of the file commands, its installation, the per-list file stamps and the link
// between the window table and the file list of the settings store.

#include <algorithm>
#include <cstdlib>

#include "engine/core/edit_services.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/emergency_save.hpp"
#include "engine/emergency/recovery_offer.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "files/charset_conversion.hpp"
#include "files/file_identity.hpp"
#include "files/settings_store.hpp"
#include "platform/device_names.hpp"
#include "storage/fatal.hpp"

namespace ko::engine {

namespace {

// The file commands of the program; start-up fills them, tests reset them.
FileCommands g_file_commands;

// Drops every stamp whose list and name pair no window shows any more, so a closed window or a
// text renamed by a save leaves no stale stamp; set_list_stamp runs it before each store.
void prune_stamps() {
    Engine& e = engine();
    std::erase_if(file_commands().stamps, [&](const ListStamp& s) {
        for (int i = 1; i <= kMaxWindows; ++i)
            if (e.windows[i].list == s.list && e.windows[i].name == s.name) return false;
        return true;
    });
}

// Enters `name` in the file list. With `apply`, a file the list already knew (from this run
// or from the settings store) gives the engine its remembered view, cursor and marks.
void enter_file_name(const std::string& name, bool apply) {
    if (name.empty()) return;
    Engine& e = engine();
    FileCommands& fc = file_commands();
    EngineValues& v = e.values;
    const std::string key = file_list_key(name);
    // Checked before entering, because entering adds the name and the test would then always
    // succeed.
    const bool known = files::find_entry(fc.file_list, key) != nullptr;
    const files::FilePositions current = current_positions(v.top, v.row, v.left, v.col);
    bool restored = false;
    // With a settings store and a current window, the name goes through the store, which can
    // restore positions saved in an earlier run; otherwise only the in-memory list is updated.
    if (!fc.store_path.empty() && e.current_window >= 0) {
        restored = files::enter_name_with_settings(fc.store_path, fc.file_list, key, current);
    } else {
        files::enter_name(fc.file_list, key, current, true);
    }
    // The engine takes remembered positions only with apply, a current window, and a file that was
    // known before or was restored from the store.
    if (!apply || e.current_window < 0 || !(known || restored)) return;
    const files::FilePositions& p = fc.file_list.entries.front().positions;
    // A saved row and column of 0 mean no stored cursor, so the engine keeps its own values.
    if (p.state.row == 0 && p.state.column == 0) return;
    v.top = p.state.top;
    v.row = p.state.row;
    v.left = p.state.left;
    v.col = p.state.column;
    v.markers = p.markers;
    v.block_begin = p.block_begin;
    v.block_end = p.block_end;
    v.last_change = p.last_change;
}

// The engine's hook: a look-up of the file the engine is already on (a switch, a close, a
// new empty window) leaves the engine's values alone; the window record has them.
void settings_enter_name_hook(const std::string& name) {
    Engine& e = engine();
    // apply is false only for the file the current window is already on, for example switching
    // back to the window that shows it, so the record's positions are not overwritten by the
    // list's.
    enter_file_name(name, !(e.current_window != 0 && name == e.current_name));
}

void settings_store_position_hook(int top, int row, int left, int col) {
    files::store_current_position(file_commands().file_list, current_positions(top, row, left, col),
                                  engine().current_window < 0);
}

// The save of the fatal path says why the program ends: memory that ran out is no stop signal.
void fatal_emergency_save() {
    emergency_save(storage::fatal_out_of_memory() ? "Out of memory" : "Fatal error");
}

} // namespace

FileCommands& file_commands() {
    return g_file_commands;
}

// Replaces the whole record with a default one, dropping the watch, the stamps, the kept decisions
// and the file list.
void reset_file_commands() {
    g_file_commands = FileCommands{};
}

// Fills the engine hooks with this file's read, recovery, close question and file-list functions.
// backup_lines is copied into the edit services at this moment, so a later change to it is not
// seen.
void install_file_commands() {
    EngineHooks& hooks = engine().hooks;
    hooks.read_file = read_file_into_window;
    hooks.file_opened = offer_recovery;
    hooks.confirm_close = confirm_close_changed;
    hooks.settings_enter_name = settings_enter_name_hook;
    hooks.settings_store_position = settings_store_position_hook;
    EditServices& services = edit_services();
    services.change_interval = file_commands().backup_lines;
    services.timed_backup = backup_current_file;
    storage::fatal_state().hooks.emergency_save = fatal_emergency_save;
}

// Starts from the stored settings, such as the charset, and lays the engine's current options over
// them on every call, so a changed option applies to the next read without being stored back.
files::ReadWriteSettings read_write_settings() {
    const Options& o = engine().options;
    files::ReadWriteSettings s = file_commands().settings;
    s.escape_display = o.escape_display;
    s.keep_tabs = o.keep_tabs != 0;
    s.interpret_tabs = o.interpret_tabs != 0;
    s.tab_spacing = o.tab_spacing;
    s.trim_trailing = o.trim_trailing != 0;
    s.edit_allowed = o.edit_allowed != 0;
    s.force_unicode = o.default_unicode != 0;
    return s;
}

std::string file_list_key(const std::string& name) {
    // Device names stay as given; other names become full paths, so different spellings of one
    // path share a file-list entry.
    if (platform::is_device_name(name)) return name;
    return files::full_path_name(name);
}

files::TextFlags text_flags(const WindowRecord& record) {
    files::TextFlags flags;
    flags.line_end_seen = record.line_end_seen != 0;
    flags.unicode_file = record.unicode_file != 0;
    flags.all_ansi = record.all_ansi != 0;
    flags.line_ends = static_cast<files::LineEnds>(record.line_ends);
    flags.utf8_file = record.utf8_file != 0;
    flags.utf8_bom = record.utf8_bom != 0;
    flags.utf8_text = record.utf8_text != 0;
    flags.utf16_big_endian = record.utf16_big_endian != 0;
    flags.charset = record.charset;
    flags.binary_file = record.binary_file != 0;
    flags.read_only = record.read_only != 0;
    // The stamp comes from the per-list stamps, not from the record's file_time.
    flags.stamp = list_stamp(record);
    return flags;
}

void store_text_flags(WindowRecord& record, const files::TextFlags& flags,
                      const std::string& name) {
    Engine& e = engine();
    storage::ItemList* list = record.list;
    for (int i = 1; i <= kMaxWindows; ++i) {
        WindowRecord& r = e.windows[i];
        if (r.list != list) continue;
        r.line_end_seen = flags.line_end_seen;
        r.unicode_file = flags.unicode_file;
        r.all_ansi = flags.all_ansi;
        r.line_ends = static_cast<std::uint8_t>(flags.line_ends);
        r.utf8_file = flags.utf8_file;
        r.utf8_bom = flags.utf8_bom;
        r.utf8_text = flags.utf8_text;
        r.utf16_big_endian = flags.utf16_big_endian;
        r.charset = flags.charset;
        r.binary_file = flags.binary_file;
        r.read_only = flags.read_only;
        // With no stamp the time is zeroed.
        r.file_time = flags.stamp ? flags.stamp->mtime : timespec{};
        r.gone_from_disk = 0; // just read or written
    }
    set_list_stamp(list, name, flags.stamp);
}

std::optional<files::FileStamp> list_stamp(const WindowRecord& record) {
    for (const ListStamp& s : file_commands().stamps)
        if (s.list == record.list && s.name == record.name) return s.stamp;
    return std::nullopt;
}

void set_list_stamp(storage::ItemList* list, const std::string& name,
                    const std::optional<files::FileStamp>& stamp) {
    prune_stamps();
    auto& stamps = file_commands().stamps;
    // Any older stamp of this list goes, whatever name it had, so each list keeps at most one.
    // With no stamp the list keeps none, and check_file_on_disk then skips it.
    std::erase_if(stamps, [&](const ListStamp& s) { return s.list == list; });
    if (stamp) stamps.push_back({list, name, stamp});
}

std::vector<std::string> named_files_not_open() {
    std::vector<std::string> names;
    for (const std::string& name : file_commands().named_files)
        if (window_of_file(name, 0) == 0) names.push_back(name);
    return names;
}

std::string changed_text_subject(const WindowRecord& record) {
    if (!record.name.empty()) return "File \"" + record.name + "\"";
    return record.from_standard_input ? "Standard input" : "The new text";
}

bool list_shared(int number) {
    const Engine& e = engine();
    const storage::ItemList* list = e.windows[number].list;
    for (int i = 1; i <= kMaxWindows; ++i)
        if (i != number && e.windows[i].list == list) return true;
    return false;
}

int window_of_file(const std::string& name, int number) {
    const Engine& e = engine();
    for (int i = 1; i <= kMaxWindows; ++i) {
        const WindowRecord& r = e.windows[i];
        // Empty slots and unnamed texts are skipped; the lowest-numbered slot that is the same
        // file wins.
        if (i == number || !r.list || r.name.empty()) continue;
        if (files::same_file(r.name, name)) return i;
    }
    return 0;
}

files::FilePositions current_positions(int top, int row, int left, int col) {
    const EngineValues& v = engine().values;
    files::FilePositions p;
    p.state = files::FileState{top, row, left, col, 0};
    p.markers = v.markers;
    p.block_begin = v.block_begin;
    p.block_end = v.block_end;
    p.last_change = v.last_change;
    return p;
}

void enter_file_in_list(const std::string& name) {
    enter_file_name(name, true);
}

void enter_file_in_list_keeping_view(const std::string& name) {
    enter_file_name(name, false);
}

void mark_file_on_disk(const std::string& name) {
    files::mark_on_disk(file_commands().file_list, file_list_key(name));
}

void settle_loaded_view() {
    Engine& e = engine();
    EngineValues& v = e.values;
    WindowRecord& rec = current_window_record();
    if (v.row < 1 || v.col < 1) {
        v.top = 0;
        v.left = 0;
        v.row = 1;
        v.col = 1;
    }
    rec.top = v.top;
    rec.left = v.left;
    rec.cursor = {v.top + v.row, v.left + v.col, 0};
    rec.markers = v.markers;
    rec.block_begin = v.block_begin;
    rec.block_end = v.block_end;
    rec.last_change = v.last_change;
    load_view(e.current_window);
    // After load_view the row or column can still be below 1; they are raised to 1.
    if (v.row < 1 || v.col < 1) {
        v.row = std::max(v.row, 1);
        v.col = std::max(v.col, 1);
    }
    set_title(1);
    repaint_list();
}

bool ask_charset(const char* prompt, const std::string& current, std::string& known) {
    std::string answer = current.empty() ? "UTF-8" : current;
    if (ask_string(prompt, nullptr, answer, 64) != kPromptConfirmed) {
        show_message(nullptr);
        return false;
    }
    known = files::known_charset(answer);
    // A name iconv does not know is still accepted when it spells UTF-8; known then stays empty,
    // which callers take as UTF-8.
    if (known.empty() && !files::is_utf8_name(answer)) {
        show_message(("Unknown character set \"" + answer + "\"").c_str());
        beep();
        return false;
    }
    return true;
}

} // namespace ko::engine
