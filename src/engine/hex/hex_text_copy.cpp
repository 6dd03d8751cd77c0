// The text side of a hex excursion (FORMAT_H): the temporary copy the hex editor works on,
// and reading it back into the window when the hex editor returns with changes. The text is
// replaced only when the copy was read completely; otherwise the window keeps its text and
// the copy, which then holds the only version of the edits, stays on disk.

#include <unistd.h>

#include <algorithm>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/undo/undo.hpp"
#include "files/file_reading.hpp"
#include "files/item_list_lines.hpp"
#include "files/temp_copy.hpp"
#include "platform/fd_io.hpp"

namespace ko::engine {

HexCopy create_hex_copy() {
    HexCopy copy;
    Engine& e = engine();
    if (!e.values.list || e.current_window < 0) return copy;
    show_message("Creating temporary file");
    files::ItemListLines lines(e.values.list);
    const files::TempCopyResult result =
        files::create_temp_copy(lines, read_write_settings(), text_flags(current_window_record()),
                                files::temp_directory(), {cursor_line(), cursor_column(), 0});
    if (result.error != 0) {
        show_message(result.message.c_str());
        beep();
        return copy;
    }
    copy.name = result.name;
    copy.cursor_offset = result.position_counter;
    return copy;
}

int reread_after_hex(const std::string& temp_name, std::int64_t offset) {
    Engine& e = engine();
    if (!e.values.list || current_record() < 1) return 6;
    int error = 0;
    const int fd = files::open_text_file(temp_name, error);
    if (fd < 0) {
        show_message("Temporary file could not be opened. Original file is reedited.");
        beep();
        return 6;
    }
    WindowRecord& rec = current_window_record();
    const files::ReadWriteSettings settings = read_write_settings();
    files::TextFlags flags = text_flags(rec);
    flags.unicode_file = settings.force_unicode;
    flags.all_ansi = true;
    storage::ItemList* list = storage::create_list(storage::kFanOut);
    files::ItemListLines lines(list);
    files::LoadRequest request;
    request.search_limit = offset;
    files::ReadSource source = files::file_source(fd);
    const files::LoadResult result = files::load_text(lines, source, settings, flags, request);
    platform::close_quietly(fd);
    if (result.error != 0) {
        storage::destroy_list(list);
        show_messagef("Temporary file could not be read: the edits are in \"%s\"",
                      temp_name.c_str());
        beep();
        return 5;
    }
    // Every window of the old text shows the new one; the undo records belong to the old.
    const std::optional<files::FileStamp> stamp = list_stamp(rec);
    storage::ItemList* old = rec.list;
    for (int i = 1; i <= kMaxWindows; ++i) {
        WindowRecord& r = e.windows[i];
        if (r.list != old) continue;
        r.list = list;
        free_undo(r.undo_list, r.undo_position);
    }
    storage::destroy_list(old);
    platform::remove_quietly(temp_name.c_str());
    // Reading back keeps UTF-16 as it was; the line ends and UTF-8 are taken as the bytes
    // now say, since the lines were split and narrowed that way.
    rec.all_ansi = flags.all_ansi;
    for (int i = 1; i <= kMaxWindows; ++i) {
        WindowRecord& r = e.windows[i];
        if (r.list != list) continue;
        r.line_ends = static_cast<std::uint8_t>(flags.line_ends);
        r.utf8_file = flags.utf8_file;
        r.utf8_bom = flags.utf8_bom;
        r.utf8_text = flags.utf8_text;
        // The copy was written in the text's set and read back as its bytes.
        if (!flags.utf8_text) r.charset.clear();
        r.utf16_big_endian = flags.utf16_big_endian;
        r.binary_file = flags.binary_file;
    }
    set_list_stamp(list, rec.name, stamp);
    make_current(e.current_window);
    set_change_flags(e.values.change_flags, kChangedAll);
    const storage::Position at = result.found ? result.found_position : storage::Position{1, 1, 0};
    EngineValues& v = e.values;
    v.top = 0;
    v.left = 0;
    v.row = at.line;
    v.col = std::max(at.column, 1);
    settle_loaded_view();
    show_position(at.line, std::max(at.column, 1), true);
    repaint_all();
    return 0;
}

} // namespace ko::engine
