#pragma once
// Replacing a whole file so that another program, or a crash, sees either the old file or the
// new one, never half of one: a temporary file beside it, written and synced, renamed over
// it, and the directory synced so that the rename itself is kept.

#include <sys/types.h>

#include <string>
#include <string_view>

namespace ko::platform {

// Replaces `path` (a symbolic link is followed: the file it leads to is replaced) with
// `data`, created with `mode`. False with errno set when it could not; the old file is then
// untouched and no temporary file is left.
bool replace_file_atomically(const std::string& path, std::string_view data, mode_t mode);

// Syncs the directory `directory`, so that a rename or creation in it is kept. False on an
// error other than a file system that cannot sync directories.
bool sync_directory(const std::string& directory);
// The same without allocating: the emergency save calls it from a signal handler.
bool sync_directory(const char* directory);

} // namespace ko::platform
