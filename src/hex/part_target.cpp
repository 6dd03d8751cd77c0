/*
 * Guards a part's write against a file changed under the editor. disk_stamp_now reads the named
 * file's device, inode, size and modification time. take_disk_stamp and disk_written store that
 * stamp in hex.stamp, and watch_disk_stamp compares it between commands to set hex.disk_changed.
 * disk_write_allowed asks the user when that flag, part_target_changed or a fresh stamp shows a
 * difference. renew_part_target rebuilds the named file from the held descriptor's bytes when the
 * name no longer leads to the held inode, then reopens it.
 */
#include "hex/part_target.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/device.hpp"

namespace ko::hex {

namespace {

// A file the editor shows under its own name: a text's temporary copy is the program's own
// and carries the text's name, not its own.
bool plain_file(const HexEditor& hex) {
    // The descriptor check matters because part_target_changed and renew_part_target fstat and
    // pread hex.handle.fd directly.
    return platform::is_open(hex.handle) && !platform::is_device(hex.handle) &&
           hex.handle.fd >= 0 && !hex.file_name.empty() && !hex.held_as_text;
}

// Where the part's bytes that the file held (not those appended by typing) end.
std::uint64_t part_end_on_disk(const HexEditor& hex) {
    // disk_valid is below valid when typing appended bytes past those read. For example,
    // part_offset 4096, valid 600 and disk_valid 512 give 4608, so only a file shorter than 4608
    // bytes counts as cut.
    return hex.part_offset + static_cast<std::uint64_t>(std::min(hex.disk_valid, hex.valid));
}

// Loops over short writes and retries on EINTR; a write of zero bytes counts as failure, so the
// loop cannot spin.
bool write_all(int fd, const char* bytes, std::size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, bytes, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

DiskStamp disk_stamp_now(const HexEditor& hex) {
    DiskStamp stamp;
    struct stat st {};
    // A stamp left unknown makes watch_disk_stamp and disk_write_allowed skip the stamp comparison
    // for this file.
    if (!plain_file(hex) || ::stat(hex.file_name.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return stamp;
    stamp.known = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.seconds = st.st_mtim.tv_sec;
    stamp.nanoseconds = st.st_mtim.tv_nsec;
    return stamp;
}

void take_disk_stamp(HexEditor& hex) {
    hex.stamp = disk_stamp_now(hex);
}

void watch_disk_stamp(HexEditor& hex, bool after_command) {
    // Once disk_changed is set, this returns early, so neither the flag nor the stamp changes
    // here; disk_written clears it.
    if (!hex.stamp.known || hex.disk_changed) return;
    if (after_command) {
        take_disk_stamp(hex);
        return;
    }
    hex.disk_changed = disk_stamp_now(hex) != hex.stamp;
}

bool disk_write_allowed(HexEditor& hex) {
    // Held pieces count bytes the file does not hold yet: only the stamp tells then.
    const bool changed = hex.disk_changed || (!hex.pieces_held && part_target_changed(hex)) ||
                         (hex.stamp.known && disk_stamp_now(hex) != hex.stamp);
    // Any of the three differences leads to the question, and only kHexYes allows the write, so
    // escape counts as no.
    return !changed || hex.ui->ask_yes_no_escape(kDiskChangedQuestion) == kHexYes;
}

void disk_written(HexEditor& hex) {
    hex.disk_changed = false;
    take_disk_stamp(hex);
}

bool part_target_changed(const HexEditor& hex) {
    if (!plain_file(hex)) return false;
    struct stat held {};
    // A held descriptor that cannot be stat'ed or is not a regular file is treated as unchanged.
    if (::fstat(hex.handle.fd, &held) != 0 || !S_ISREG(held.st_mode)) return false;
    struct stat named {};
    // A name that leads nowhere counts as changed.
    if (::stat(hex.file_name.c_str(), &named) != 0) return true;
    if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return true;
    // A file that grew is fine; only one shorter than the part's on-disk end would leave stale
    // bytes.
    return static_cast<std::uint64_t>(named.st_size) < part_end_on_disk(hex);
}

bool renew_part_target(HexEditor& hex) {
    if (!plain_file(hex)) return true;
    struct stat held {};
    if (::fstat(hex.handle.fd, &held) != 0) return false;
    struct stat named {};
    const bool same = ::stat(hex.file_name.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
                      named.st_ino == held.st_ino;
    // A file cut short is still the file: the part goes back to its place in it.
    if (same) return true;
    // O_TRUNC empties whatever now sits at the name, keeping the held file's permission bits. The
    // bytes are copied in 64 KiB chunks with pread from offset 0, which leaves the held
    // descriptor's position untouched.
    const int fd = ::open(hex.file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          held.st_mode & 07777);
    if (fd < 0) return false;
    std::vector<char> buffer(1 << 16);
    off_t at = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::pread(hex.handle.fd, buffer.data(), buffer.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!write_all(fd, buffer.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
        at += n;
    }
    // close may overwrite errno, so the copy's failure errno is restored; a close failure after a
    // good copy returns with close's errno.
    const int saved_errno = errno;
    if (::close(fd) != 0 && ok) return false;
    if (!ok) {
        errno = saved_errno;
        return false;
    }
    platform::DevHandle renewed = platform::dev_open(hex.file_name.c_str(), O_RDWR);
    if (!platform::is_open(renewed)) return false;
    // The old handle is closed only after the new one opened, so a failed reopen leaves the editor
    // on its old file.
    platform::dev_close(hex.handle);
    hex.handle = renewed;
    return true;
}

} // namespace ko::hex
