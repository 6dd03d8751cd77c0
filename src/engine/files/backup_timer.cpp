// Backups of changed texts: after every so many changes of a window (option sl#), every so
// many seconds (option st#; the timer only marks the backup as due and the key reader makes
// it when idle at the top level, never inside a running command), and their deletion at exit.

#include <algorithm>
#include <cstdio>

#include "engine/core/engine_state.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/screen/message_line.hpp"
#include "files/item_list_lines.hpp"

namespace ko::engine {

namespace {

constexpr std::uint8_t kChangedSinceBackup = 2;

bool backup_pending() {
    const Engine& e = engine();
    for (int i = 1; i <= kMaxWindows; ++i) {
        const WindowRecord& rec = e.windows[i];
        if (rec.list && !rec.name.empty() && (rec.change_flags & kChangedSinceBackup)) return true;
    }
    return false;
}

} // namespace

bool make_backups(const std::string* name) {
    Engine& e = engine();
    if (e.learn.executing) return false;
    FileCommands& fc = file_commands();
    const files::ReadWriteSettings settings = read_write_settings();
    std::vector<std::string> open_files;
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (e.windows[i].list && !e.windows[i].name.empty())
            open_files.push_back(e.windows[i].name);
    }
    std::vector<storage::ItemList*> done;
    bool written = false;
    // Every record is looked at directly, so the current window never changes under a
    // command that is still running.
    for (int i = kMaxWindows; i >= 1; --i) {
        WindowRecord& rec = e.windows[i];
        if (!rec.list || rec.name.empty()) continue;
        if (name ? rec.name != *name : !(rec.change_flags & kChangedSinceBackup)) continue;
        if (std::find(done.begin(), done.end(), rec.list) != done.end()) continue;
        done.push_back(rec.list);
        files::ItemListLines lines(rec.list);
        const files::BackupResult result =
            files::make_backup(fc.backups, rec.name, lines, settings, text_flags(rec), open_files);
        if (result.error != 0) {
            // The backup stays due.
            show_message(result.message.c_str());
            continue;
        }
        show_message(files::backup_message(result.name).c_str());
        for (int j = 1; j <= kMaxWindows; ++j) {
            WindowRecord& other = e.windows[j];
            if (other.list == rec.list)
                other.change_flags &= static_cast<std::uint8_t>(~kChangedSinceBackup);
        }
        written = true;
    }
    if (written) fc.last_backup = std::time(nullptr);
    return written;
}

void backup_current_file() {
    if (current_record() < 1 || engine().current_window < 0) return;
    const std::string name = current_window_record().name;
    if (!name.empty()) make_backups(&name);
}

void mark_backup_due() {
    file_commands().backup_timer_fired = true;
}

bool backup_due(std::time_t now) {
    FileCommands& fc = file_commands();
    const Engine& e = engine();
    if (fc.backup_seconds <= 0 || !e.options.edit_allowed || e.current_window < 0) return false;
    if (!backup_pending()) {
        // Nothing waits for a backup: the next interval starts now.
        fc.last_backup = now;
        fc.backup_timer_fired = false;
        return false;
    }
    return fc.backup_timer_fired || now - fc.last_backup >= fc.backup_seconds;
}

void perform_due_backups(std::time_t now) {
    if (!backup_due(now)) return;
    make_backups(nullptr);
    FileCommands& fc = file_commands();
    // A failed backup is tried again one interval later, not at every idle moment.
    fc.last_backup = now;
    fc.backup_timer_fired = false;
}

int seconds_to_next_backup(std::time_t now) {
    const FileCommands& fc = file_commands();
    if (fc.backup_seconds <= 0 || !backup_pending()) return -1;
    return static_cast<int>(std::max<std::time_t>(fc.last_backup + fc.backup_seconds - now, 0));
}

std::vector<std::string> delete_backups_at_exit() {
    FileCommands& fc = file_commands();
    std::vector<std::string> messages = files::delete_backups(fc.backups, fc.keep_backups);
    // The windows are gone by now: the failures go to standard error.
    for (const std::string& message : messages)
        std::fprintf(stderr, "%s\n", message.c_str());
    return messages;
}

} // namespace ko::engine
