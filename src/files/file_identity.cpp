/*
 * Answers questions about files on disk through stat and faccessat. query_file turns a stat result
 * into a FileStamp through stamp_of, and same_file, file_time_changed and would_overwrite build on
 * it and on full_path_name. No state is kept between calls, so each answer reflects the disk at
 * the moment of the call.
 */
#include "files/file_identity.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/device_names.hpp"

namespace ko::files {

FileStamp stamp_of(const struct stat& st) {
    FileStamp stamp;
    stamp.mtime = st.st_mtim;
    stamp.size = st.st_size;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.mode = st.st_mode;
    stamp.links = st.st_nlink;
    return stamp;
}

std::optional<FileStamp> query_file(const std::string& path) {
    struct stat st {};
    // Any stat failure gives none, not only a missing file.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return stamp_of(st);
}

bool is_writable(const std::string& path) {
    // AT_EACCESS makes the check use the effective user and group IDs rather than the real ones.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string full_path_name(std::string_view path) {
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(std::filesystem::path(path), error);
    // On failure the name comes back exactly as given, neither made absolute nor normalised.
    if (error) return std::string(path);
    return absolute.lexically_normal().string();
}

bool same_file(const std::string& a, const std::string& b) {
    // Equal full names answer true without touching the disk, even when neither file exists.
    // Otherwise both must stat and share device and inode, as a hard link does.
    if (full_path_name(a) == full_path_name(b)) return true;
    auto sa = query_file(a);
    auto sb = query_file(b);
    return sa && sb && sa->device == sb->device && sa->inode == sb->inode;
}

bool file_time_changed(const std::optional<FileStamp>& stored, const std::string& path) {
    if (!stored) return false;
    auto now = query_file(path);
    // A file that was stamped but now fails stat counts as changed.
    if (!now) return true;
    return now->mtime.tv_sec != stored->mtime.tv_sec ||
           now->mtime.tv_nsec != stored->mtime.tv_nsec || now->size != stored->size ||
           now->inode != stored->inode || now->device != stored->device;
}

bool would_overwrite(const std::string& target, const std::string& own) {
    if (ko::platform::is_device_name(target) || !query_file(target)) return false;
    // With `own` empty, any existing target would be replaced.
    return own.empty() || !same_file(target, own);
}

} // namespace ko::files
