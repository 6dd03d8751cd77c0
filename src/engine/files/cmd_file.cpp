// Saving texts: FILE_S, FILE_W, FILE_A and FILE_E with their questions, the close question of
// FILE_Q, and FILE_D. A save goes through the files core, which never leaves a damaged file;
// a save that fails or is declined leaves the text changed and stops the command that
// needed it.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "files/charset_conversion.hpp"
#include "files/file_identity.hpp"
#include "files/file_messages.hpp"
#include "files/file_saving.hpp"
#include "files/item_list_lines.hpp"
#include "platform/device_names.hpp"
#include "platform/text_fit.hpp"
#include "platform/unicode_text.hpp"

namespace ko::engine {

namespace {

enum class SaveKind { Save, Write, Append };

constexpr const char* kFileTimeChanged = "Date/time of file has changed!\nOverwrite ?";
constexpr const char* kOverwriteInPlace =
    "No room on the disk for a safe copy!\nOverwrite the file in place ?\n"
    "(Stopped during the write, the file is damaged)";

// A question or message with the name shortened in the middle to the format's precision.
std::string with_name(const char* format, const std::string& name) {
    return platform::format_name(format, name);
}

// An error that stops a file command: the command could not do its work, so a running
// execution of the learn buffer (and a script's command) ends there.
void show_error(const std::string& message) {
    show_message(message.c_str());
    beep();
    stop_execution(false);
}

// Whether two existing files are one and the same (device and inode).
bool same_identity(const std::string& a, const std::string& b) {
    const auto sa = files::query_file(a);
    const auto sb = files::query_file(b);
    return sa && sb && sa->device != 0 && sa->inode != 0 && sa->device == sb->device &&
           sa->inode == sb->inode;
}

bool is_device(const std::string& name) {
    return platform::is_device_name(name);
}

// The questions before a file is written; true when the save may go on. `agreed` is the
// stamp of the text's own file as the user saw it: it must not change until it is replaced.
bool may_overwrite(const std::string& target, bool own_file, const files::TextFlags& flags,
                   std::optional<files::FileStamp>& agreed) {
    agreed.reset();
    if (is_device(target)) return true;
    const std::optional<files::FileStamp> now = files::query_file(target);
    const bool exists = now.has_value();
    if (own_file) {
        agreed = now;
        if (flags.read_only && !flags.stamp && exists) {
            // The file was never read completely: writing would put a part over the whole.
            show_error(with_name("\"%-.67s\" Read only", target));
            return false;
        }
        if (files::file_time_changed(flags.stamp, target) &&
            ask_yes_no(kFileTimeChanged, true, 0) != kAnswerYes) {
            show_message(nullptr);
            return false;
        }
        // A new text whose file was made by somebody else in the meantime.
        if (!flags.stamp && exists &&
            ask_yes_no("File already exists!\nOverwrite ?", true, 0) != kAnswerYes) {
            show_message(nullptr);
            return false;
        }
    } else if (exists && ask_yes_no("File already exists!\nOverwrite ?", true, 0) != kAnswerYes) {
        show_message(nullptr);
        return false;
    }
    // A save replaces the file by a new one; a file the user may not write stays as it is.
    if (files::query_file(target) && !files::is_writable(target)) {
        show_error(own_file ? with_name("\"%-.67s\" Read only", target)
                            : files::write_error_message("writing", target, EACCES));
        return false;
    }
    return true;
}

// After the window's own file (or its new name) was written.
void saved_as(WindowRecord& rec, const std::string& name, const files::SaveResult& result,
              bool renamed) {
    Engine& e = engine();
    if (renamed) {
        set_window(current_record(), rec.origin_column, rec.origin_row, rec.columns, rec.rows,
                   rec.list, name);
        e.current_name = name;
        enter_file_in_list_keeping_view(name);
    }
    files::TextFlags flags = text_flags(rec);
    flags.stamp = result.stamp;
    flags.read_only = false;
    store_text_flags(rec, flags, name);
    mark_file_on_disk(name);
}

// A text in another character set is saved only when the set holds every character: else the
// message names the first that it lacks, and nothing is written.
bool refuse_unencodable(files::TextLines& lines, const files::TextFlags& flags) {
    if (flags.charset.empty() || !flags.utf8_text || flags.unicode_file) return true;
    std::int32_t line = 0;
    std::size_t index = 0;
    if (!files::find_unencodable(lines, flags.charset, line, index)) return true;
    const std::string_view text = lines.line(line);
    std::size_t length = 0;
    const char32_t ch = platform::code_point_at(text, index, length);
    const std::string message =
        "Line " + std::to_string(line) + ", column " +
        std::to_string(display_column_in(text, static_cast<int>(index) + 1)) + ": " +
        platform::code_point_name(ch) + " has no byte in " + flags.charset +
        "; the file is not saved";
    show_message(message.c_str());
    beep();
    return false;
}

bool save_command(SaveKind kind) {
    Engine& e = engine();
    EngineValues& v = e.values;
    if (!v.list || e.current_window < 0 || current_record() < 1) return false;
    FileCommands& fc = file_commands();
    WindowRecord& rec = current_window_record();
    const files::ReadWriteSettings settings = read_write_settings();
    const std::string own = rec.name;
    if (kind == SaveKind::Save && own.empty()) kind = SaveKind::Write;
    std::string target = own;
    if (kind != SaveKind::Save) {
        ask_file(kind == SaveKind::Write ? "Save file as" : "Append file to", target, kAskFileSave,
                 v.list);
        if (target.empty()) {
            show_message(nullptr);
            return false;
        }
        if (!settings.edit_allowed && !own.empty() && !is_device(target) && !is_device(own) &&
            same_identity(target, own)) {
            show_message("You must enter a different name from the original !");
            return false;
        }
    }
    if (!rec.all_ansi &&
        ask_yes_no("File contained non-Ansi Unicode characters!\nResult file will probably be "
                   "corrupted\nAre you sure ?",
                   true, 0) != kAnswerYes) {
        show_message("");
        return false;
    }
    files::ItemListLines lines(v.list);
    files::TextFlags flags = text_flags(rec);
    if (!refuse_unencodable(lines, flags)) return false;

    if (kind == SaveKind::Append) {
        show_progressf("%s", with_name("Appending \"%-.62s\" ...", target).c_str());
        const files::SaveResult result = files::append_lines(
            target, lines, settings, files::whole_text(), files::whole_text_options(flags));
        if (result.error != 0) {
            show_error(result.message);
            return false;
        }
        // The window's own file was not written: its changed state stays.
        files::forget_backup(fc.backups, target);
        show_message(with_name("Appended to \"%-.65s\"", target).c_str());
        return true;
    }

    const bool own_file = !own.empty() && (target == own || files::same_file(target, own));
    files::SaveGuard guard;
    if (!may_overwrite(target, own_file, flags, guard.expected)) return false;
    show_progressf("%s", with_name("Saving \"%-.65s\" ...", target).c_str());
    files::SaveResult result;
    for (;;) {
        result = files::save_text(target, lines, settings, flags, std::nullopt, guard);
        if (result.changed_on_disk) {
            // Another program saved the file after the questions were asked.
            if (ask_yes_no(kFileTimeChanged, true, 0) != kAnswerYes) {
                show_message(nullptr);
                return false;
            }
            guard.expected = files::query_file(target);
            continue;
        }
        if (result.error != 0 && result.fits_in_place && !guard.overwrite_in_place &&
            ask_yes_no(kOverwriteInPlace, true, kDefaultButton2) == kAnswerYes) {
            guard.overwrite_in_place = true;
            continue;
        }
        break;
    }
    if (result.error != 0) {
        // The text stays changed, so the user can retry or save elsewhere. A save in place
        // put the old bytes back: the file is still the one the user saw.
        if (own_file && result.stamp) {
            files::TextFlags restored = text_flags(rec);
            restored.stamp = result.stamp;
            store_text_flags(rec, restored, own);
        }
        show_error(result.message);
        return false;
    }
    const bool renamed = kind == SaveKind::Write && settings.edit_allowed && !own_file;
    if (own_file || renamed) saved_as(rec, renamed ? target : own, result, renamed);
    set_change_flags(v.change_flags,
                     static_cast<std::uint8_t>(rec.change_flags & ~kChangedSinceSaved));
    files::forget_backup(fc.backups, target);
    if (fc.remember_recent_file) fc.remember_recent_file(target);
    if (own_file && fc.own_file_saved) fc.own_file_saved();
    set_title(current_record());
    show_message(with_name("\"%-.71s\" saved", target).c_str());
    return true;
}

} // namespace

bool save_current_file() {
    return save_command(SaveKind::Save);
}

void cmd_file_save_charset(CommandContext& /*context*/) {
    Engine& e = engine();
    if (!e.values.list || e.current_window < 0 || current_record() < 1) return;
    WindowRecord& rec = current_window_record();
    if (!rec.utf8_text || rec.unicode_file) {
        show_message("Only a UTF-8 text is saved in another character set");
        beep();
        return;
    }
    std::string known;
    if (!ask_charset("Save with character set", rec.charset, known)) return;
    const std::string before = rec.charset;
    storage::ItemList* list = rec.list;
    const auto set_charset = [&e, list](const std::string& charset) {
        for (int i = 1; i <= kMaxWindows; ++i)
            if (e.windows[i].list == list) e.windows[i].charset = charset;
    };
    set_charset(known);
    // Not saved: the text is still in the set its file has.
    if (!save_command(SaveKind::Save)) set_charset(before);
}

void cmd_file_save(CommandContext& /*context*/) {
    save_command(SaveKind::Save);
}

void cmd_file_write(CommandContext& /*context*/) {
    save_command(SaveKind::Write);
}

void cmd_file_append(CommandContext& /*context*/) {
    save_command(SaveKind::Append);
}

void cmd_file_save_exit(CommandContext& context) {
    if (save_command(SaveKind::Save)) context.follow_up = FILE_Q;
}

namespace {

bool may_close() {
    const WindowRecord& rec = current_window_record();
    if (!rec.list || !(rec.change_flags & kChangedSinceSaved) || list_shared(current_record())) {
        return true;
    }
    const int answer = ask_yes_no(changed_text_subject(rec) +
                                      " has been changed.\n\nDo you want to save the changes?",
                                  true, 0);
    if (answer == kAnswerYes) return save_current_file();
    return answer == kAnswerNo;
}

} // namespace

bool confirm_close_changed() {
    if (current_record() < 1) return true;
    if (!may_close()) return false;
    // The file list keeps where the user was, for the next opening of the file.
    const EngineValues& v = engine().values;
    if (engine().current_window > 0 && v.list) save_view(1, v.top, v.row, v.left, v.col);
    return true;
}

void cmd_file_delete(CommandContext& /*context*/) {
    Engine& e = engine();
    std::string name = e.current_name;
    ask_file("Delete file", name, 0, e.values.list);
    if (name.empty()) {
        show_message(nullptr);
        return;
    }
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) {
        show_error(with_name("File \"%-.55s\" does not exist !", name));
        return;
    }
    if (ask_yes_no(with_name("Delete file \"%-.53s\".\nOk?", name), true, kDefaultButton2) !=
        kAnswerYes) {
        show_message(nullptr);
        return;
    }
    if (::unlink(name.c_str()) != 0) {
        show_error(files::write_error_message("deleting", name, errno));
        return;
    }
    show_message(with_name("File \"%-.64s\" deleted", name).c_str());
}

} // namespace ko::engine
