#pragma once
// File status queries: existence, write permission, identity and the changed-on-disk test.

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "files/read_settings.hpp"

namespace ko::files {

// The stamp of a file the caller already has the status of.
FileStamp stamp_of(const struct stat& st);

// The stamp of `path` (symbolic links followed), or none when stat fails.
std::optional<FileStamp> query_file(const std::string& path);

// Whether the current user may write `path` (owner, groups and ACLs counted).
bool is_writable(const std::string& path);

// The absolute, lexically normalised form of `path`; symbolic links are not resolved, so
// names stay as the user entered them.
std::string full_path_name(std::string_view path);

// Whether two names denote the same file: equal full path names (compared exactly), or,
// when both exist, the same device and inode.
bool same_file(const std::string& a, const std::string& b);

// Whether the file changed on disk since `stored` was taken: the full modification time,
// the size or the inode differ, or the file is gone. No stored stamp: never "changed".
bool file_time_changed(const std::optional<FileStamp>& stored, const std::string& path);

// Whether saving under `target` would replace an existing file other than the text's own
// file `own` (empty: the text has none), so that "File already exists!" must be asked.
// Disk drive names are never asked about.
bool would_overwrite(const std::string& target, const std::string& own);

} // namespace ko::files
