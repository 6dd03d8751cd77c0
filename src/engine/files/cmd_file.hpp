#pragma once
// The window-level file commands: opening a file into a window (FILE_P, FILE_N, FILE_R and
// the read of open_window), saving (FILE_S, FILE_W, FILE_A, FILE_E), the close question of
// FILE_Q, deleting a file (FILE_D), inserting a file at the cursor, the backups and the link
// to the file list of the settings store. Their state lives in one record, FileCommands,
// which start-up fills and then installs with install_file_commands().

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/dispatch_table.hpp"
#include "files/backups.hpp"
#include "files/file_list.hpp"
#include "files/read_settings.hpp"
#include "platform/directory_watch.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

// What the file system said about the file of one item list when it was last read or saved.
// Kept per list, since every window of a list shows the same file.
struct ListStamp {
    storage::ItemList* list = nullptr;
    std::string name; // the file the stamp belongs to
    std::optional<files::FileStamp> stamp;
};

struct FileCommands {
    // Read and write settings of the command line; the fields the engine's options also hold
    // (tabs, escapes, trailing blanks, view mode, unicode default) are taken from those.
    files::ReadWriteSettings settings;
    files::FileList file_list; // every file asked for in this run, most recent first
    // The files named on the command line (and in argument files), in their order: the file
    // prompts offer those no window shows.
    std::vector<std::string> named_files;
    std::string store_path;          // the settings store "ko.cfg"; empty = none is used
    files::BackupList backups;       // backups written in this run
    int backup_lines = 0;            // option sl#: back up after this many changes; 0 = off
    int backup_seconds = 0;          // option st#: back up every so many seconds; 0 = off
    bool keep_backups = false;       // option k: the backups stay after exit
    std::time_t last_backup = 0;     // the seconds trigger counts from here
    bool backup_timer_fired = false; // set by the platform timer; performed when idle
    std::vector<ListStamp> stamps;
    // The folders of the open files, watched while a front end waits for keys (never in
    // batch mode); null when nothing is watched.
    std::unique_ptr<platform::DirectoryWatch> disk_watch;
    // Changed texts whose file changed on disk and whose user chose to keep editing: the
    // state of the file then, so that the question is not asked again for it.
    std::vector<ListStamp> disk_changes_kept;
    // Start-up's services (null: not installed). The store writer is called by the
    // emergency save; the recent-file list is told of every file read or saved.
    void (*write_store)() = nullptr;
    void (*remember_recent_file)(const std::string& name) = nullptr;
    // Told each time a window's text was written to the window's own file (batch mode
    // reports what happened on disk).
    void (*own_file_saved)() = nullptr;
    // Set where nobody can be asked (batch mode): a newer emergency copy of a file being
    // opened is named through it instead of the recovery question.
    void (*name_newer_copy)(const std::string& message) = nullptr;
};

FileCommands& file_commands();
// Puts every value back to its start value (tests).
void reset_file_commands();
// Installs the engine hooks (read_file, confirm_close, settings_enter_name,
// settings_store_position), the line-count backup service (with backup_lines) and the
// emergency save of the fatal path. Call after filling file_commands().
void install_file_commands();

// The read/write settings in force: the record's, with the engine's options over them.
files::ReadWriteSettings read_write_settings();
// The key of a file in the file list: its full path name; device names stay as they are.
std::string file_list_key(const std::string& name);

// Command handlers.
void cmd_file_save(CommandContext& context);      // FILE_S
void cmd_file_write(CommandContext& context);     // FILE_W
void cmd_file_append(CommandContext& context);    // FILE_A
void cmd_file_save_exit(CommandContext& context); // FILE_E: continues as FILE_Q on success
void cmd_file_pick(CommandContext& context);      // FILE_P, FILE_N
void cmd_file_reload(CommandContext& context);    // FILE_R
// The file read again in a character set the user names (FILE_CHARSET_R), and the text
// saved to its file in one (FILE_CHARSET_S): refused, with the set unchanged, when a
// character has no bytes in it.
void cmd_file_reopen_charset(CommandContext& context);
void cmd_file_save_charset(CommandContext& context);
void cmd_file_delete(CommandContext& context); // FILE_D

// The read_file hook of open_window: loads `name` into the current window's (empty) list and
// sets the window's flags. 0 on success (also for a file that does not exist yet: a new
// text); 1 when the file exists but could not be read, so the window is closed again.
int read_file_into_window(const std::string& name);

// The close question of FILE_Q: true when the window may close (unchanged, shown by another
// window too, saved, or the user said no); false on escape or a failed save.
bool confirm_close_changed();

// Saves the current window's text to its own file as FILE_S does (with the changed-on-disk
// and non-ANSI questions); true when it was saved.
bool save_current_file();

// BLOCK_R's file half: inserts file `name` at the cursor (the block of a non-persistent
// marking is replaced), with undo; the inserted text becomes the block and the cursor goes
// behind it. Returns false (with the message shown) when nothing was inserted.
bool insert_file_at_cursor(const std::string& name);
// PASTECLIP's half: the same for text from memory (the clipboard text, already narrowed);
// a final line end leaves the cursor at the start of a line. Check that there is text before
// calling: the block is deleted first.
bool insert_text_at_cursor(const char* bytes, std::size_t length);

// The text side of FORMAT_H. create_hex_copy writes the current text to a temporary file
// ("Creating temporary file") and gives its name (empty on failure, with the message shown)
// and the byte offset of the cursor in it. reread_after_hex reads the copy back after the
// hex editor returned with changes, the cursor on the byte at `offset`, and deletes it:
// 0 on success; 6 when it cannot be opened, 5 when it cannot be read (the window keeps its
// text and the copy stays, its name shown).
struct HexCopy {
    std::string name;
    std::int64_t cursor_offset = 0;
};
HexCopy create_hex_copy();
int reread_after_hex(const std::string& temp_name, std::int64_t offset);

// Backups. make_backups writes the backup of every window of file `name` (null: of every
// window changed since its last backup); returns whether one was written.
bool make_backups(const std::string* name);
// The line-count trigger's service: the backup of the current window's file.
void backup_current_file();
// The seconds trigger: the platform timer calls mark_backup_due; the key reader asks
// backup_due when it is idle at the top level and then calls perform_due_backups.
void mark_backup_due();
bool backup_due(std::time_t now);
void perform_due_backups(std::time_t now);
// Seconds the key reader may wait before the next timed backup is due; −1 = no deadline.
int seconds_to_next_backup(std::time_t now);
// At exit: deletes this run's backups unless option k keeps them; the failures are written
// to standard error and returned.
std::vector<std::string> delete_backups_at_exit();

} // namespace ko::engine
