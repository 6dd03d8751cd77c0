#pragma once
// Backup copies of changed texts (".bak", ".ba~") and the list of backups this run made,
// which are deleted at exit unless option k keeps them.

#include <string>
#include <string_view>
#include <vector>

#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "platform/outcome.hpp"

namespace ko::files {

// The documented backup name: the extension (from the last dot of the base name, a leading
// dot not counting) replaced by ".bak", or ".ba~" when it already is ".bak"; ".bak" appended
// when there is none.
std::string backup_name(std::string_view path);

struct BackupEntry {
    std::string name;   // the backup file
    std::string source; // full path name of the file it backs up
};

// The backups written by this run. Only files that did not exist before are entered, so the
// exit deletes nothing it did not create.
struct BackupList {
    std::vector<BackupEntry> entries;
};

// The name the backup of `source` gets: the documented name, unless that is the file of an
// open window, an existing file this run did not create, or the backup of another file in
// this run; then "<source>.bak". Empty when that one is taken too.
std::string choose_backup_name(const BackupList& list, const std::string& source,
                               const std::vector<std::string>& open_files);

// On failure the message is "Error writing file ...".
struct [[nodiscard]] BackupResult : platform::Outcome {
    std::string name; // the backup written (or tried)
};

// Writes the whole text to the backup of `source`, with the permission bits of the source
// file; on success enters the name in the list. On failure nothing is entered, so the
// caller keeps the backup due.
BackupResult make_backup(BackupList& list, const std::string& source, TextLines& lines,
                         const ReadWriteSettings& settings, const TextFlags& flags,
                         const std::vector<std::string>& open_files);

// "Backup \"%s%s\"": the whole name, or "..." and its last 68 characters when it is longer
// than 71.
std::string backup_message(std::string_view name);

// Takes `path` off the list: it was saved or opened as a file of its own.
void forget_backup(BackupList& list, const std::string& path);

// At exit: deletes the listed backups unless `keep`; returns "Error deleting file ..."
// messages of the deletions that failed.
std::vector<std::string> delete_backups(BackupList& list, bool keep);

} // namespace ko::files
