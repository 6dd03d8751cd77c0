// BLOCK_S, BLOCK_A and BLOCK_R, and the clipboard commands. The block is written with the
// file writer and read in with the file reader, the clipboard being a memory source.

#include "engine/blocks/cmd_block_transfer.hpp"

#include <climits>
#include <cstdio>

#include "engine/blocks/block_area.hpp"
#include "engine/blocks/clipboard_text.hpp"
#include "engine/blocks/cmd_block.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/typing/line_edit.hpp"
#include "files/file_identity.hpp"
#include "files/file_saving.hpp"
#include "files/item_list_lines.hpp"
#include "files/text_writer.hpp"
#include "platform/device_names.hpp"
#include "platform/text_fit.hpp"

namespace ko::engine {

namespace {

constexpr const char* kMarkFirst = "First mark a block !";

} // namespace

files::WriteRange block_write_range(const BlockArea& area) {
    files::WriteRange range;
    range.first_line = area.first_line;
    range.first_column = area.first_column;
    range.last_line = area.last_line;
    // The writer's end column is the first one not written; to the end of the line takes
    // the line end too.
    range.last_column = area.last_column == -1 ? INT32_MAX : area.last_column + 1;
    range.column_block = area.column;
    return range;
}

namespace {

void show_error(const char* text) {
    show_message(text);
    beep();
}

// BLOCK_S (`append` false) and BLOCK_A.
void write_block_to_file(bool append) {
    Engine& e = engine();
    BlockArea area;
    if (!current_block_area(area)) {
        show_message(kMarkFirst);
        return;
    }
    std::string name;
    ask_file(append ? "File to append" : "File to save", name, kAskFileSave, e.values.list);
    if (name.empty()) {
        show_message(nullptr);
        return;
    }
    // Any file that exists is asked about, whatever its modification time.
    if (!append && !platform::is_device_name(name) && files::query_file(name) &&
        ask_yes_no("File already exists!\nOverwrite ?", true, 0) != kAnswerYes) {
        show_message(nullptr);
        return;
    }
    if (append) {
        show_progressf(
            "%s", platform::format_name("Appending block to file \"%-.50s\" ...", name).c_str());
    } else {
        show_progressf("%s",
                       platform::format_name("Saving block in file \"%-.53s\" ...", name).c_str());
    }
    files::ItemListLines lines(e.values.list);
    files::WriteOptions options;
    options.last_column = e.options.last_column;
    options.final_line_end = true;
    const WindowRecord& rec = current_window_record();
    options.utf16 = rec.unicode_file != 0;
    options.utf8 = rec.utf8_file != 0 && rec.utf8_text == 0;
    options.utf8_bom = rec.utf8_bom != 0;
    options.utf8_text = rec.utf8_text != 0;
    options.utf16_big_endian = rec.utf16_big_endian != 0;
    options.line_ends = static_cast<files::LineEnds>(rec.line_ends);
    const files::ReadWriteSettings settings = read_write_settings();
    const files::SaveResult result =
        append ? files::append_lines(name, lines, settings, block_write_range(area), options)
               : files::save_lines(name, lines, settings, block_write_range(area), options);
    if (result.error != 0) {
        show_error("Error writing block ...");
        return;
    }
    if (append) {
        show_message(platform::format_name("Block appended to file \"%-.55s\"", name).c_str());
    } else {
        show_message(platform::format_name("Block saved in file \"%-.58s\"", name).c_str());
    }
}

// Puts the block on the clipboard; false when nothing was put there.
bool copy_to_clipboard() {
    std::string bytes;
    if (!block_clipboard_bytes(bytes)) return false;
    // A UTF-8 text's bytes are the clipboard's text as they are.
    if (!set_clipboard_text(utf8_text() ? bytes : cp1252_bytes_to_utf8(bytes))) {
        show_error("Unable to open clipboard (already open)");
        return false;
    }
    show_message(nullptr);
    return true;
}

} // namespace

bool block_clipboard_bytes(std::string& bytes) {
    const Engine& e = engine();
    BlockArea area;
    if (!current_block_area(area)) {
        show_message(kMarkFirst);
        return false;
    }
    files::ItemListLines lines(e.values.list);
    files::WriteOptions options;
    options.target = files::TargetKind::Clipboard;
    options.last_column = e.options.last_column;
    // A UTF-8 text's tab runs end at stops of display columns, as the save counts them.
    options.utf8_text = utf8_text();
    files::StringSink sink;
    files::encode_lines(lines, block_write_range(area), read_write_settings(), options, sink);
    bytes = std::move(sink.text);
    return true;
}

void cmd_block_save(CommandContext& /*context*/) {
    write_block_to_file(false);
}

void cmd_block_append(CommandContext& /*context*/) {
    write_block_to_file(true);
}

void cmd_block_read(CommandContext& /*context*/) {
    Engine& e = engine();
    if (!column_allowed(cursor_column())) return;
    std::string name;
    ask_file("File to insert", name, 0, e.values.list);
    if (name.empty()) {
        show_message(nullptr);
        return;
    }
    insert_file_at_cursor(name);
}

void cmd_copy_clip(CommandContext& /*context*/) {
    copy_to_clipboard();
}

void cmd_cut_clip(CommandContext& /*context*/) {
    if (!copy_to_clipboard()) return;
    delete_block(true, false);
}

void cmd_paste_clip(CommandContext& /*context*/) {
    if (!column_allowed(cursor_column())) return;
    // The clipboard is looked at before the block goes: a failed paste changes nothing.
    std::string text;
    const ClipboardStatus status = clipboard_text(text);
    if (status == ClipboardStatus::Busy) {
        show_error("Unable to open clipboard (already open)");
        return;
    }
    if (status == ClipboardStatus::NoText) {
        show_message("No text data in clipboard available");
        return;
    }
    const files::ReadWriteSettings settings = read_write_settings();
    std::string bytes;
    if (settings.binary_mode) {
        bytes = utf8_to_utf16le(text);
    } else if (utf8_text()) {
        // A big paste keeps at most two copies of its text at a time.
        bytes = well_formed_utf8(with_line_ends(text, settings.eol_string));
    } else {
        // An 8-bit text takes nothing it cannot hold: the whole paste is refused.
        if (const std::size_t missing = characters_without_byte(text); missing > 0) {
            show_message(no_byte_paste_message(missing).c_str());
            beep();
            return;
        }
        text = with_line_ends(text, settings.eol_string);
        bool all_ansi = true;
        bytes = utf8_to_cp1252_bytes(text, all_ansi);
    }
    std::string().swap(text);
    insert_text_at_cursor(bytes.data(), bytes.size());
}

} // namespace ko::engine
