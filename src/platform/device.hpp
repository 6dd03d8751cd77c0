#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace ko::platform {

// One set of file operations for regular files and the floppy drives A: and B:. A device
// name (see is_device_name) opens the whole disk as one byte stream; every other name goes
// to the ordinary POSIX calls. Errors are left in errno; error_text gives their wording.

enum class HandleKind : std::uint8_t { closed, file, device };

// An open file or drive. A device handle keeps its own byte position, so pass the handle by
// reference and do not keep copies of an open device handle.
struct DevHandle {
    HandleKind kind = HandleKind::closed;
    int fd = -1;
    int drive = -1;              // device: 0 = A:, 1 = B:
    int format = -1;             // device: index into kFloppyFormats
    int sectors_per_track = 0;   // device
    std::uint64_t disk_size = 0; // device: bytes
    std::uint64_t position = 0;  // device: byte position of the next transfer
    bool read_only = false;      // device: opened read-only because the disk is protected
};

inline bool is_open(const DevHandle& h) {
    return h.kind != HandleKind::closed;
}
inline bool is_device(const DevHandle& h) {
    return h.kind == HandleKind::device;
}

// The drive's code as the hex editor shows it: format index | 0x4000 for A:, | 0x2000 for B:;
// 0 for a file.
int device_code(const DevHandle& h);

// Device or image file behind a drive: $KO_DRIVE_A / $KO_DRIVE_B, else /dev/fd0 / /dev/fd1.
std::string drive_path(int drive);

// Opens a file with the POSIX open flags and permission, or a drive named by a device name.
// A drive is opened read-write and exclusively (busy when another handle has it), never
// created or truncated; it falls back to read-only when the caller asked for O_RDONLY and the
// disk is protected. The result is closed (kind == closed) on failure, with errno set:
// EMEDIUMTYPE when the disk does not have the format, EBUSY when the drive is already open,
// ENODEV when the drive's path is no disk or image file.
DevHandle dev_open(const char* name, int flags, mode_t mode = 0666);

// As dev_open; there are no share modes on this system, so `share` is not used.
DevHandle dev_sopen(const char* name, int flags, int share, mode_t mode = 0666);

// Releases the handle; a drive is flushed to the disk first. 0, or -1 when the flush or the
// close failed (the data may not be on the disk). The handle is closed either way.
int dev_close(DevHandle& h);

// Moves to offset from SEEK_SET, SEEK_CUR or SEEK_END; the new position, or -1 (EINVAL when
// it would be negative).
std::int64_t dev_seek(DevHandle& h, std::int64_t offset, int origin);

// Reads up to count bytes. On a drive, reading stops at the end of the disk; a read shorter
// than asked sets errno (EIO unless the failing transfer set another code). The byte count,
// 0 at the end, or -1 when a failure left no byte read.
std::int64_t dev_read(DevHandle& h, void* buffer, std::size_t count);

// Writes count bytes. A write shorter than asked sets errno (ENOSPC at the end of a disk).
// The byte count, or -1 when nothing could be written.
std::int64_t dev_write(DevHandle& h, const void* buffer, std::size_t count);

// Size of the file or disk, or 0 when it cannot be found; the position is kept.
std::uint64_t file_length(DevHandle& h);

// Wording of an errno value ("No such file or directory").
std::string error_text(int error);

} // namespace ko::platform
