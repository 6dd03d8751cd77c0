// Opening files into windows: the read of open_window, FILE_P, FILE_N and FILE_R with their
// questions, sharing the text of a file that another window already shows, and inserting a
// file at the cursor.

#include <unistd.h>

#include <algorithm>

#include "engine/core/edit_services.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/recovery_offer.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/files/preloaded_text.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"
#include "engine/undo/undo.hpp"
#include "files/charset_conversion.hpp"
#include "files/file_identity.hpp"
#include "files/file_reading.hpp"
#include "files/item_list_lines.hpp"
#include "platform/device_names.hpp"
#include "platform/fd_io.hpp"
#include "platform/text_fit.hpp"

namespace ko::engine {

namespace {

constexpr const char* kNonAnsiLoaded = "This is a unicode file";
// Lines read before a big file's first screen is shown: enough for any terminal's height.
constexpr std::int32_t kEarlyViewLines = 256;

// What the message line says of a file being read, with its name for the one conversion.
const char* reading_format(const files::TextFlags& flags,
                           const files::ReadWriteSettings& settings) {
    return flags.read_only && settings.edit_allowed ? "\"%-.67s\" Read only"
                                                    : "Reading file \"%-.64s\"";
}

// The messages of a finished load, in the order the user must see them: what was read, then
// the outcome (converted tabs, UTF-16), which wins the message line.
void announce_load(const std::string& name, const files::ReadFileResult& result,
                   const files::TextFlags& flags, const files::ReadWriteSettings& settings,
                   bool new_window = false) {
    FileCommands& fc = file_commands();
    if (result.missing) {
        // A new file: the text starts empty and saving creates the file. A window made for
        // it says so plainly; replacing a text by a name that is not there reads as the error
        // it may be.
        show_message(new_window ? "New file" : result.message.c_str());
        return;
    }
    mark_file_on_disk(name);
    files::forget_backup(fc.backups, name);
    if (fc.remember_recent_file) fc.remember_recent_file(name);
    show_message(platform::format_name(reading_format(flags, settings), name).c_str());
    if (!result.message.empty()) {
        show_message(result.message.c_str());
        if (result.message != kNonAnsiLoaded) beep();
    }
}

// Puts `list` (holding the text of `name`) into the current window in place of its text; the
// old list goes unless another window shows it, and with it the undo list.
void replace_text(storage::ItemList* list, const std::string& name) {
    Engine& e = engine();
    WindowRecord& rec = current_window_record();
    if (rec.list != list && !list_shared(current_record())) storage::destroy_list(rec.list);
    free_undo(rec.undo_list, rec.undo_position);
    rec.list = list;
    rec.name = name;
    rec.change_flags = 0;
    rec.change_counter = 0;
    rec.top = 0;
    rec.left = 0;
    rec.cursor = {};
    rec.markers = {};
    rec.block_begin = {};
    rec.block_end = {};
    rec.last_change = {};
    make_current(e.current_window);
    EngineValues& v = e.values;
    v.top = 0;
    v.row = 0;
    v.left = 0;
    v.col = 0;
    v.markers = {};
    v.block_begin = {};
    v.block_end = {};
    v.last_change = {};
    e.loop.anchor_reset = true;
}

// Loads `name` into a list of its own and, when that worked (or the file does not exist yet
// and this is no reload), makes it the current window's text. A file that exists but cannot
// be read leaves the window as it was.
bool load_new_text(const std::string& name, bool reload) {
    files::ReadWriteSettings settings = read_write_settings();
    // A text read again stays in its character set unless one was named for this reading.
    if (reload && settings.charset.empty()) settings.charset = current_window_record().charset;
    storage::ItemList* list = storage::create_list(storage::kFanOut);
    files::ItemListLines lines(list);
    files::TextFlags flags;
    const files::ReadFileResult result = files::read_text_file(name, lines, settings, flags);
    // A reload of a file deleted behind the editor's back keeps the text: it may be the
    // only copy left.
    if (result.error != 0 && (!result.missing || reload)) {
        storage::destroy_list(list);
        show_message(result.message.c_str());
        beep();
        return false;
    }
    replace_text(list, name);
    store_text_flags(current_window_record(), flags, name);
    enter_file_in_list(name);
    settle_loaded_view();
    announce_load(name, result, flags, settings);
    // A file read again is the one the user works on; only a newly opened one is asked about.
    if (!reload) offer_recovery(name);
    return true;
}

// Makes the current window show the text of window `other` (the same file).
void share_text(int other) {
    Engine& e = engine();
    const WindowRecord source = e.windows[other];
    replace_text(source.list, source.name);
    WindowRecord& rec = current_window_record();
    rec.change_flags = source.change_flags;
    rec.line_end_seen = source.line_end_seen;
    rec.unicode_file = source.unicode_file;
    rec.all_ansi = source.all_ansi;
    rec.line_ends = source.line_ends;
    rec.utf8_file = source.utf8_file;
    rec.utf8_bom = source.utf8_bom;
    rec.utf8_text = source.utf8_text;
    rec.utf16_big_endian = source.utf16_big_endian;
    rec.charset = source.charset;
    rec.binary_file = source.binary_file;
    rec.gone_from_disk = source.gone_from_disk;
    rec.read_only = source.read_only;
    rec.file_time = source.file_time;
    enter_file_in_list(source.name);
    settle_loaded_view();
    show_message(nullptr);
}

// The question before a changed text is replaced. True when the command may go on.
bool may_replace_text(bool reload) {
    const WindowRecord& rec = current_window_record();
    // A text that another window still shows is not lost.
    if (!(rec.change_flags & kChangedSinceSaved) || list_shared(current_record())) return true;
    const std::string prefix = changed_text_subject(rec) + " has been changed.\n\n";
    if (reload) return ask_yes_no(prefix + "OK to loose changes?", true, 0) == kAnswerYes;
    const int answer = ask_yes_no(prefix + "Do you want to save the changes?", true, 0);
    if (answer == kAnswerEscape) return false;
    // A save that failed or was declined keeps the text.
    return answer != kAnswerYes || save_current_file();
}

void open_into_current(const std::string& name, bool reload) {
    if (!may_replace_text(reload)) {
        show_message(nullptr);
        return;
    }
    EngineValues& v = engine().values;
    save_view(1, v.top, v.row, v.left, v.col);
    if (!reload) {
        if (const int other = window_of_file(name, current_record())) {
            const int answer = ask_yes_no(
                "File \"" + name + "\" already loaded.\n\nDo you want to refer to this version?",
                true, 0);
            if (answer == kAnswerEscape) {
                show_message(nullptr);
                return;
            }
            if (answer == kAnswerYes) {
                share_text(other);
                return;
            }
        }
    }
    load_new_text(name, reload);
}

// The top of a big file while the rest is read. The position remembered for the file may lie
// beyond the lines read so far: the screen then waits for the whole file. Markers and block
// are kept as they are, not cut back to the lines there are yet.
void show_early_screen(const std::string& name, const files::TextFlags& flags,
                       const files::ReadWriteSettings& settings) {
    EngineValues& v = engine().values;
    const std::int32_t lines_read = storage::item_count(v.list);
    if (v.row >= 1 && v.top + v.row > lines_read) return;
    const auto markers = v.markers;
    const Position block_begin = v.block_begin;
    const Position block_end = v.block_end;
    const Position last_change = v.last_change;
    v.line_count = lines_read;
    // The title tells a file the user cannot write from the first screen on.
    current_window_record().read_only = flags.read_only;
    if (!current_window_record().child) create_child(1, false);
    set_title(current_record());
    settle_loaded_view();
    show_progressf("%s", platform::format_name(reading_format(flags, settings), name).c_str());
    v.markers = markers;
    v.block_begin = block_begin;
    v.block_end = block_end;
    v.last_change = last_change;
}

} // namespace

int read_file_into_window(const std::string& name) {
    Engine& e = engine();
    EngineValues& v = e.values;
    if (!v.list) return 1;
    const files::ReadWriteSettings settings = read_write_settings();
    files::TextFlags flags;
    files::ReadFileResult result;
    PreloadedText preloaded;
    if (take_preloaded_text(name, settings, preloaded)) {
        // The window's own list, one empty line so far, gives way to the text read during
        // start-up.
        storage::destroy_list(v.list);
        v.list = preloaded.list;
        current_window_record().list = preloaded.list;
        result = std::move(preloaded.result);
        flags = preloaded.flags;
    } else {
        files::ItemListLines lines(v.list);
        lines.delete_lines(1, lines.count());
        files::EarlyView early;
        if (e.screen && e.screen->draws_on_present()) {
            early.lines = kEarlyViewLines;
            early.show = [&] { show_early_screen(name, flags, settings); };
        }
        result = files::read_text_file(name, lines, settings, flags, early.show ? &early : nullptr);
    }
    v.line_count = storage::item_count(v.list);
    if (result.error != 0 && !result.missing) {
        // Never an empty text under the name of a file that exists: the window closes again.
        show_message(result.message.c_str());
        beep();
        return 1;
    }
    store_text_flags(current_window_record(), flags, name);
    settle_loaded_view();
    announce_load(name, result, flags, settings, true);
    return 0;
}

void cmd_file_pick(CommandContext& context) {
    Engine& e = engine();
    if (current_record() < 1 || !current_window_record().list) {
        std::string name;
        ask_file("Open file", name, 0, nullptr);
        if (name.empty()) {
            show_message(nullptr);
            return;
        }
        open_window(storage::kFanOut, name.c_str(), true, true);
        return;
    }
    if (e.current_window < 0) return;
    const WindowRecord& rec = current_window_record();
    const bool unnamed = rec.name.empty();
    std::string name = rec.name;
    ask_file(unnamed ? "New file" : "Open file", name, 0, e.values.list);
    if (name.empty()) {
        // A new window that asked for its file and got none is closed again, unless the
        // user has typed into it.
        if (unnamed && !(rec.change_flags & kChangedSinceSaved)) {
            close_window();
            if (context.quit_passed && used_windows() == 0) *context.quit = true;
        } else {
            show_message(nullptr);
        }
        return;
    }
    const bool same = !unnamed && files::same_file(name, rec.name);
    open_into_current(same ? rec.name : name, same);
}

bool read_again_from_disk() {
    Engine& e = engine();
    if (e.current_window <= 0 || current_record() < 1) return false;
    WindowRecord& rec = current_window_record();
    if (!rec.list || rec.name.empty()) return false;
    EngineValues& v = e.values;
    // The caret, view, markers and block stay where they were, brought inside the new text.
    const EngineValues kept = v;
    const std::string name = rec.name;
    if (!load_new_text(name, true)) return false;
    WindowRecord& now = current_window_record();
    now.top = kept.top;
    now.left = kept.left;
    now.cursor = {kept.top + kept.row, kept.left + kept.col, 0};
    now.markers = kept.markers;
    now.block_begin = kept.block_begin;
    now.block_end = kept.block_end;
    load_view(e.current_window);
    v.row = std::max(v.row, 1);
    v.col = std::max(v.col, 1);
    repaint_list();
    return true;
}

void cmd_file_reload(CommandContext& /*context*/) {
    if (engine().current_window < 0 || current_record() < 1) return;
    const WindowRecord& rec = current_window_record();
    if (!rec.list || rec.name.empty()) return;
    open_into_current(rec.name, true);
}

void cmd_file_reopen_charset(CommandContext& /*context*/) {
    if (engine().current_window < 0 || current_record() < 1) return;
    const WindowRecord& rec = current_window_record();
    if (!rec.list || rec.name.empty()) return;
    std::string known;
    if (!ask_charset("Reopen with character set", rec.charset, known)) return;
    // This one reading takes the set (UTF-8: the file read as before, with no guess).
    files::ReadWriteSettings& settings = file_commands().settings;
    const std::string before = settings.charset;
    settings.charset = known.empty() ? "UTF-8" : known;
    open_into_current(rec.name, true);
    settings.charset = before;
}

namespace {

using InsertLoader = files::ReadFileResult (*)(const void* source, files::TextLines& lines,
                                               files::TextFlags& flags,
                                               const files::LoadRequest& request);

struct MemorySource {
    const char* bytes;
    std::size_t length;
};

files::ReadFileResult load_file_source(const void* source, files::TextLines& lines,
                                       files::TextFlags& flags, const files::LoadRequest& request) {
    const auto& name = *static_cast<const std::string*>(source);
    return files::insert_text_file(name, lines, read_write_settings(), flags, request);
}

files::ReadFileResult load_memory_source(const void* source, files::TextLines& lines,
                                         files::TextFlags& flags,
                                         const files::LoadRequest& request) {
    const auto& memory = *static_cast<const MemorySource*>(source);
    const files::ReadWriteSettings settings = read_write_settings();
    files::ReadFileResult result;
    result.load =
        files::insert_text_memory(memory.bytes, memory.length, lines, settings, flags, request);
    result.error = result.load.error;
    if (result.error == 0) {
        result.message =
            files::load_outcome_message(true, settings.edit_allowed, result.load.tabs_converted,
                                        settings.keep_tabs, false, true);
    }
    return result;
}

bool cursor_beyond_last_column() {
    const int last_column = engine().options.last_column;
    if (last_column <= 0 || cursor_column() <= last_column) return false;
    show_messagef("You may can not make changes after column %d", last_column);
    beep();
    return true;
}

// The insertion shared by files and memory text: the block of a non-persistent marking goes
// first, the text comes in at the cursor with undo records, becomes the block, and the cursor
// goes behind it. `name` is the file's (null for memory text, which gets no messages of its own).
bool insert_at_cursor(InsertLoader loader, const void* source, const std::string* name) {
    Engine& e = engine();
    EngineValues& v = e.values;
    const int last_column = e.options.last_column;
    bool block_deleted = false;
    if (auto delete_block = edit_services().delete_block_unless_persistent) {
        block_deleted = delete_block(false);
    }
    if (name)
        show_progressf("%s", platform::format_name("Inserting file \"%-.58s\" ...", *name).c_str());

    const int line = cursor_line();
    const int column = cursor_column();
    const int count_before = v.line_count;
    if (line <= count_before)
        undo_record(line, line, column, kUndoLineChanged, block_deleted, false);
    WindowRecord& rec = current_window_record();
    files::TextFlags flags = text_flags(rec);
    files::ItemListLines lines(v.list);
    files::LoadRequest request;
    request.line = line;
    request.column = column;
    request.last_column = last_column;
    const files::ReadFileResult result = loader(source, lines, flags, request);
    v.line_count = storage::item_count(v.list);
    if (result.error != 0) {
        show_message(result.message.c_str());
        beep();
        return false;
    }
    rec.all_ansi = flags.all_ansi;
    const files::LoadResult& load = result.load;
    const int inserted = v.line_count - count_before;
    const int first_new = load.first_line_inserted ? load.first_line : load.first_line + 1;
    for (int n = first_new; n < first_new + inserted; ++n) {
        undo_record(n, line, column, kUndoLineInserted, true, false);
    }
    if (inserted > 0) move_positions_lines(line + 1, 1, inserted);
    undo_after(load.block_end.line, load.block_end.column);
    set_change_flags(v.change_flags, kChangedAll);
    v.last_change = {line, column, 0};
    // After the flags: the backup clears "changed since the backup" again.
    if (block_deleted) count_change();
    // The load reports the column behind the inserted text; the engine's block end is the
    // last column inside it.
    v.block_begin = load.block_begin;
    if (load.block_end.column > 1) {
        v.block_end = {load.block_end.line, load.block_end.column - 1, 0};
    } else if (load.block_end.line > load.block_begin.line) {
        v.block_end = {load.block_end.line - 1, -1, 0};
    } else {
        v.block_begin = {};
        v.block_end = {};
    }
    show_position(load.block_end.line, std::max(load.block_end.column, 1), true);
    if (name) show_message(platform::format_name("File \"%-.63s\" inserted", *name).c_str());
    if (!result.message.empty()) {
        show_message(result.message.c_str());
        if (result.message != kNonAnsiLoaded) beep();
    }
    if (load.lines_cut > 0) {
        show_messagef("You may can not make changes after column %d", last_column);
        beep();
    }
    return true;
}

} // namespace

bool insert_file_at_cursor(const std::string& name) {
    Engine& e = engine();
    if (!e.values.list || e.current_window < 0 || name.empty() || cursor_beyond_last_column()) {
        return false;
    }
    // The file is opened before the block goes, so a name that cannot be read changes nothing.
    if (!platform::is_device_name(name)) {
        int error = 0;
        const int fd = files::open_text_file(name, error);
        if (fd < 0) {
            show_message(files::open_error_message(name, error).c_str());
            beep();
            return false;
        }
        platform::close_quietly(fd);
    }
    return insert_at_cursor(load_file_source, &name, &name);
}

bool insert_text_at_cursor(const char* bytes, std::size_t length) {
    Engine& e = engine();
    if (!e.values.list || e.current_window < 0 || cursor_beyond_last_column()) return false;
    const MemorySource memory{bytes, length};
    return insert_at_cursor(load_memory_source, &memory, nullptr);
}

} // namespace ko::engine
