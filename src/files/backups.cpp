/*
 * Chooses a name for the backup of a source file, writes the text there through save_text and
 * records it in a BackupList that the exit empties. Candidate names come from backup_name, then
 * the source with ".bak" appended. name_is_free accepts a candidate only if no open window shows
 * it and it is either listed for the same source or absent on disk. Entries are matched by full
 * path name throughout, so two spellings of one path find the same entry.
 */
#include "files/backups.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "files/file_identity.hpp"
#include "files/file_messages.hpp"
#include "files/file_saving.hpp"

namespace ko::files {
namespace {

// Returns the first entry whose name has the same full path name, or null.
const BackupEntry* find_entry(const BackupList& list, const std::string& name) {
    const std::string full = full_path_name(name);
    for (const auto& entry : list.entries)
        if (full_path_name(entry.name) == full) return &entry;
    return nullptr;
}

bool name_is_free(const BackupList& list, const std::string& name, const std::string& source,
                  const std::vector<std::string>& open_files) {
    for (const auto& file : open_files)
        if (same_file(name, file)) return false;
    // A name this run already wrote is reusable only for the same source, whose full path the
    // caller passes; the disk is then not asked.
    if (const BackupEntry* entry = find_entry(list, name)) return entry->source == source;
    return !query_file(name).has_value();
}

} // namespace

std::string backup_name(std::string_view path) {
    const auto slash = path.rfind('/');
    const std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    std::string name(path);
    // No dot, or none after the last slash: "dir.d/file" gives "dir.d/file.bak" and ".profile"
    // gives ".profile.bak".
    if (dot == std::string_view::npos || dot <= base) return name + ".bak";
    // "notes.bak" gives "notes.ba~", so the backup of a backup does not overwrite itself.
    if (path.substr(dot) == ".bak") return name.substr(0, dot) + ".ba~";
    return name.substr(0, dot) + ".bak";
}

std::string choose_backup_name(const BackupList& list, const std::string& source,
                               const std::vector<std::string>& open_files) {
    const std::string full_source = full_path_name(source);
    // For "a.txt" the candidates are "a.bak" then "a.txt.bak"; for "a" both are "a.bak".
    for (const std::string& candidate : {backup_name(source), source + ".bak"})
        if (name_is_free(list, candidate, full_source, open_files)) return candidate;
    return {};
}

BackupResult make_backup(BackupList& list, const std::string& source, TextLines& lines,
                         const ReadWriteSettings& settings, const TextFlags& flags,
                         const std::vector<std::string>& open_files) {
    BackupResult result;
    result.name = choose_backup_name(list, source, open_files);
    if (result.name.empty()) {
        result.error = EEXIST;
        result.name = source + ".bak";
        result.message = write_error_message("writing", result.name, result.error);
        return result;
    }
    // A backup is as private as the file it backs up.
    std::optional<mode_t> mode;
    // Keeps only the permission bits; a source that cannot be queried leaves the mode unset.
    if (auto stamp = query_file(source)) mode = stamp->mode & 0777;
    SaveResult saved = save_text(result.name, lines, settings, flags, mode);
    if (saved.error != 0) {
        result.error = saved.error;
        result.message = saved.message;
        return result;
    }
    // A reused name is already listed, so each backup appears once.
    if (!find_entry(list, result.name))
        list.entries.push_back({result.name, full_path_name(source)});
    return result;
}

std::string backup_message(std::string_view name) {
    if (name.size() > 71) return "Backup \"..." + std::string(name.substr(name.size() - 68)) + "\"";
    return "Backup \"" + std::string(name) + "\"";
}

void forget_backup(BackupList& list, const std::string& path) {
    const std::string full = full_path_name(path);
    std::erase_if(list.entries,
                  [&](const BackupEntry& entry) { return full_path_name(entry.name) == full; });
}

std::vector<std::string> delete_backups(BackupList& list, bool keep) {
    std::vector<std::string> messages;
    if (!keep) {
        // A backup that is already gone (ENOENT) is no error.
        for (const auto& entry : list.entries)
            if (::unlink(entry.name.c_str()) != 0 && errno != ENOENT)
                messages.push_back(write_error_message("deleting", entry.name, errno));
    }
    // Cleared when keep is set too, so the files stay but leave the list.
    list.entries.clear();
    return messages;
}

} // namespace ko::files
