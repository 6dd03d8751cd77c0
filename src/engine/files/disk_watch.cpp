/*
 * Keeps the current text window in step with its file on disk. start_disk_watch makes one
 * DirectoryWatch and holds it in the file commands record. The front end waits on its descriptor,
 * calls watch_open_folders to point it at the folders of the open files, and calls
 * take_disk_events to drain its reports. check_file_on_disk compares the stamp stored for the
 * window's list with a fresh query. A file that vanished is flagged on every window of the list. A
 * changed file is read again. If the user declines, the new stamp goes into disk_changes_kept so
 * the same state is not asked about again.
 */
#include "engine/files/disk_watch.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "files/file_identity.hpp"
#include "platform/device_names.hpp"
#include "platform/text_fit.hpp"

namespace ko::engine {

namespace {

// Stamps match only when modification time (to the nanosecond), size, device and inode all agree,
// so a file replaced by a rename with the same time and size still counts as changed.
bool same_stamp(const files::FileStamp& a, const files::FileStamp& b) {
    return a.mtime.tv_sec == b.mtime.tv_sec && a.mtime.tv_nsec == b.mtime.tv_nsec &&
           a.size == b.size && a.device == b.device && a.inode == b.inode;
}

// Works on the full path, so a bare name yields its working folder; a file at the root gives "/"
// rather than an empty string.
std::string folder_of(const std::string& name) {
    const std::string full = files::full_path_name(name);
    const std::size_t slash = full.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : full.substr(0, slash);
}

// Whether the user chose to keep editing over this state of the file already.
bool kept_over(const WindowRecord& rec, const files::FileStamp& now) {
    for (const ListStamp& k : file_commands().disk_changes_kept)
        if (k.list == rec.list && k.name == rec.name && k.stamp && same_stamp(*k.stamp, now))
            return true;
    return false;
}

void remember_kept(const WindowRecord& rec, const files::FileStamp& now) {
    auto& kept = file_commands().disk_changes_kept;
    // One kept entry per list: an older decision for this list is dropped before the new stamp is
    // stored, so the vector holds at most one entry per list.
    std::erase_if(kept, [&](const ListStamp& k) { return k.list == rec.list; });
    kept.push_back({rec.list, rec.name, now});
}

// Every window showing the list gets the flag, so split views of one text agree; slots run from 1
// to kMaxWindows.
void set_gone(storage::ItemList* list, bool gone) {
    Engine& e = engine();
    for (int i = 1; i <= kMaxWindows; ++i)
        if (e.windows[i].list == list) e.windows[i].gone_from_disk = gone ? 1 : 0;
}

} // namespace

bool start_disk_watch() {
    FileCommands& fc = file_commands();
    fc.disk_watch = std::make_unique<platform::DirectoryWatch>();
    // A negative descriptor means the watch could not be set up; dropping it makes disk_watch_fd
    // return -1 and the other calls do nothing.
    if (fc.disk_watch->fd() >= 0) return true;
    fc.disk_watch.reset();
    return false;
}

int disk_watch_fd() {
    const FileCommands& fc = file_commands();
    return fc.disk_watch ? fc.disk_watch->fd() : -1;
}

void watch_open_folders() {
    FileCommands& fc = file_commands();
    if (!fc.disk_watch) return;
    std::vector<std::string> folders;
    const Engine& e = engine();
    for (int i = 1; i <= kMaxWindows; ++i) {
        const WindowRecord& r = e.windows[i];
        if (!r.list || r.name.empty() || platform::is_device_name(r.name)) continue;
        std::string folder = folder_of(r.name);
        // Files that share a folder add it once, and each call hands over the full current set of
        // folders.
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(std::move(folder));
    }
    fc.disk_watch->watch(folders);
}

bool take_disk_events() {
    FileCommands& fc = file_commands();
    return fc.disk_watch && fc.disk_watch->drain();
}

void check_file_on_disk() {
    Engine& e = engine();
    // The hex editor watches its own file; a text window only.
    if (e.current_window <= 0 || active_hex_editor() || current_record() < 1) return;
    WindowRecord& rec = current_window_record();
    if (!rec.list || rec.name.empty() || platform::is_device_name(rec.name)) return;
    const std::optional<files::FileStamp> stored = list_stamp(rec);
    // A new text that was never on disk has nothing to compare with.
    if (!stored) return;
    const std::optional<files::FileStamp> now = files::query_file(rec.name);
    if (!now) {
        // Only the first check after the file vanishes shows the message; later checks return
        // quietly until the file is back.
        if (!rec.gone_from_disk) {
            set_gone(rec.list, true);
            show_message(
                platform::format_name("File \"%-.40s\" is no longer on disk", rec.name).c_str());
        }
        return;
    }
    if (rec.gone_from_disk) {
        // Back (a file renamed away and back): the status line says so again.
        set_gone(rec.list, false);
        show_message(nullptr);
    }
    // Nothing to do when the file is unchanged, or when the user already chose to keep editing
    // over exactly this state of it.
    if (same_stamp(*stored, *now) || kept_over(rec, *now)) return;
    // Only a text with unsaved changes asks first; an unchanged text is read again straight away.
    if (rec.change_flags & kChangedSinceSaved) {
        const std::string question = platform::format_name(
            "\"%-.36s\" changed on disk!\nRead it again, losing your changes ?", rec.name);
        if (ask_yes_no(question, true, kDefaultButton2) != kAnswerYes) {
            // Kept: the save asks before it writes over the other program's version.
            remember_kept(current_window_record(), *now);
            show_message(nullptr);
            return;
        }
    }
    // A copy, so the message after the reload does not depend on the record that the reload
    // rewrites.
    const std::string name = rec.name;
    if (read_again_from_disk()) {
        show_message(
            platform::format_name("File \"%-.40s\" changed on disk: read again", name).c_str());
        return;
    }
    // Not readable now (its message is shown): this state of the file is not tried again.
    remember_kept(current_window_record(), *now);
}

} // namespace ko::engine
