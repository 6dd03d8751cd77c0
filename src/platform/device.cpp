#include "platform/device.hpp"

#include "platform/device_names.hpp"
#include "platform/fd_io.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/fd.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ko::platform {

namespace {

DevHandle failed_open(int fd, int error) {
    if (fd >= 0) platform::close_quietly(fd);
    errno = error;
    return DevHandle{};
}

// Cylinders and sectors per track of a disk, found from the floppy driver when the device
// has one, else from its size (block devices and image files).
struct Geometry {
    int cylinders = 0;
    int sectors_per_track = 0;
};

Geometry geometry_from_size(std::uint64_t size) {
    for (const FloppyFormat& f : kFloppyFormats)
        if (format_disk_size(f) == size) return {f.cylinders, f.sectors_per_track};
    return {};
}

Geometry read_geometry(int fd, const struct stat& st) {
    if (S_ISREG(st.st_mode)) return geometry_from_size(std::uint64_t(st.st_size));
    struct floppy_struct floppy {};
    if (::ioctl(fd, FDGETPRM, &floppy) == 0) {
        if (floppy.head != unsigned(kHeads)) return {};
        return {int(floppy.track), int(floppy.sect)};
    }
    int sector_size = 0;
    std::uint64_t size = 0;
    if (::ioctl(fd, BLKSSZGET, &sector_size) != 0 || sector_size != kSectorBytes) return {};
    if (::ioctl(fd, BLKGETSIZE64, &size) != 0) return {};
    return geometry_from_size(size);
}

// Moves `count` whole sectors starting at sector `first`; `move` does one pread or pwrite of
// `size` bytes at a disk offset, `done` bytes into the caller's buffer. The byte offset is
// worked out from cylinder, head and sector, as the disk addresses them.
template <typename Move>
bool transfer_sectors(const DevHandle& h, std::uint64_t first, std::size_t count, int short_error,
                      Move move) {
    SectorAddress address = sector_address(first * kSectorBytes, h.sectors_per_track);
    std::uint64_t offset = sector_offset(address, h.sectors_per_track);
    std::size_t total = count * kSectorBytes;
    std::size_t done = 0;
    while (done < total) {
        ssize_t n = move(done, off_t(offset + done), total - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            // The image ended early (it shrank while open) or the device took nothing.
            errno = short_error;
            return false;
        }
        done += std::size_t(n);
    }
    return true;
}

bool read_sectors(const DevHandle& h, unsigned char* buffer, std::uint64_t first,
                  std::size_t count) {
    return transfer_sectors(h, first, count, EIO,
                            [&](std::size_t done, off_t at, std::size_t size) {
                                return ::pread(h.fd, buffer + done, size, at);
                            });
}

bool write_sectors(const DevHandle& h, const unsigned char* buffer, std::uint64_t first,
                   std::size_t count) {
    return transfer_sectors(h, first, count, ENOSPC,
                            [&](std::size_t done, off_t at, std::size_t size) {
                                return ::pwrite(h.fd, buffer + done, size, at);
                            });
}

// The whole sectors of `remaining` bytes that fit from `sector` up to the end of its track:
// one transfer never crosses a track.
std::size_t whole_sectors_in_track(const DevHandle& h, std::uint64_t sector,
                                   std::size_t remaining) {
    const std::uint64_t to_track_end =
        std::uint64_t(h.sectors_per_track) - sector % std::uint64_t(h.sectors_per_track);
    return std::size_t(std::min<std::uint64_t>(remaining / kSectorBytes, to_track_end));
}

std::int64_t device_read(DevHandle& h, unsigned char* out, std::size_t count) {
    std::size_t done = 0;
    bool failed = false;
    while (done < count && h.position < h.disk_size) {
        std::uint64_t sector = h.position / kSectorBytes;
        std::size_t offset = std::size_t(h.position % kSectorBytes);
        std::size_t remaining = count - done;
        if (offset == 0 && remaining >= std::size_t(kSectorBytes)) {
            const std::size_t sectors = whole_sectors_in_track(h, sector, remaining);
            if (!read_sectors(h, out + done, sector, sectors)) {
                failed = true;
                break;
            }
            done += sectors * kSectorBytes;
            h.position += sectors * kSectorBytes;
        } else {
            unsigned char sector_buffer[kSectorBytes];
            if (!read_sectors(h, sector_buffer, sector, 1)) {
                failed = true;
                break;
            }
            std::size_t take = std::min(std::size_t(kSectorBytes) - offset, remaining);
            std::memcpy(out + done, sector_buffer + offset, take);
            done += take;
            h.position += take;
        }
    }
    if (done < count && errno == 0) errno = EIO;
    if (failed && done == 0) return -1;
    return std::int64_t(done);
}

std::int64_t device_write(DevHandle& h, const unsigned char* in, std::size_t count) {
    if (h.read_only) {
        errno = EACCES;
        return -1;
    }
    std::size_t done = 0;
    while (done < count && h.position < h.disk_size) {
        std::uint64_t sector = h.position / kSectorBytes;
        std::size_t offset = std::size_t(h.position % kSectorBytes);
        std::size_t remaining = count - done;
        if (offset == 0 && remaining >= std::size_t(kSectorBytes)) {
            const std::size_t sectors = whole_sectors_in_track(h, sector, remaining);
            if (!write_sectors(h, in + done, sector, sectors)) break;
            done += sectors * kSectorBytes;
            h.position += sectors * kSectorBytes;
        } else {
            // Part of a sector: the rest of it must come from the disk. When that read fails
            // the sector is not written, so its other bytes are never overwritten with junk.
            unsigned char sector_buffer[kSectorBytes];
            if (!read_sectors(h, sector_buffer, sector, 1)) break;
            std::size_t take = std::min(std::size_t(kSectorBytes) - offset, remaining);
            std::memcpy(sector_buffer + offset, in + done, take);
            if (!write_sectors(h, sector_buffer, sector, 1)) break;
            done += take;
            h.position += take;
        }
    }
    if (done < count && errno == 0) errno = ENOSPC;
    // Nothing written is reported as -1 rather than 0, so no caller loops on a full disk.
    if (done == 0 && count > 0) return -1;
    return std::int64_t(done);
}

DevHandle open_drive(const DeviceName& device, int flags) {
    std::string path = drive_path(device.drive);

    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return failed_open(-1, errno);
    if (S_ISDIR(st.st_mode)) return failed_open(-1, EISDIR);
    // A pipe or a character device would hang or stream forever: not a disk.
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return failed_open(-1, ENODEV);

    // O_EXCL on a block device refuses a mounted disk or a second open (EBUSY); image files
    // get an flock below. O_NONBLOCK keeps a name swapped for a FIFO from hanging the open.
    int base = O_CLOEXEC | O_NONBLOCK | (S_ISBLK(st.st_mode) ? O_EXCL : 0);
    bool read_only = false;
    int fd = ::open(path.c_str(), base | O_RDWR);
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM) &&
        (flags & O_ACCMODE) == O_RDONLY) {
        fd = ::open(path.c_str(), base | O_RDONLY);
        read_only = true;
    }
    if (fd < 0) return failed_open(-1, errno);

    if (::fstat(fd, &st) != 0) return failed_open(fd, errno);
    if (!S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode)) return failed_open(fd, ENODEV);
    int fd_flags = ::fcntl(fd, F_GETFL);
    if (fd_flags < 0 || ::fcntl(fd, F_SETFL, fd_flags & ~O_NONBLOCK) != 0)
        return failed_open(fd, errno);
    if (S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return failed_open(fd, errno == EWOULDBLOCK ? EBUSY : errno);

    Geometry geometry = read_geometry(fd, st);
    const FloppyFormat& wanted = kFloppyFormats[std::size_t(device.format)];
    if (media_type_of(geometry.cylinders, geometry.sectors_per_track) != wanted.media_type)
        return failed_open(fd, EMEDIUMTYPE);

    DevHandle h;
    h.kind = HandleKind::device;
    h.fd = fd;
    h.drive = device.drive;
    h.format = device.format;
    h.sectors_per_track = geometry.sectors_per_track;
    h.disk_size = std::uint64_t(geometry.cylinders) * std::uint64_t(geometry.sectors_per_track) *
                  kHeads * kSectorBytes;
    h.position = 0;
    h.read_only = read_only;
    return h;
}

} // namespace

int device_code(const DevHandle& h) {
    if (!is_device(h)) return 0;
    return h.format | (h.drive == 0 ? 0x4000 : 0x2000);
}

std::string drive_path(int drive) {
    const char* configured = std::getenv(drive == 0 ? "KO_DRIVE_A" : "KO_DRIVE_B");
    if (configured && *configured) return configured;
    return drive == 0 ? "/dev/fd0" : "/dev/fd1";
}

DevHandle dev_open(const char* name, int flags, mode_t mode) {
    if (!name) return failed_open(-1, EINVAL);
    if (std::optional<DeviceName> device = parse_device_name(name))
        return open_drive(*device, flags);
    int fd = ::open(name, flags | O_CLOEXEC, mode);
    if (fd < 0) return DevHandle{};
    DevHandle h;
    h.kind = HandleKind::file;
    h.fd = fd;
    return h;
}

DevHandle dev_sopen(const char* name, int flags, int /*share*/, mode_t mode) {
    return dev_open(name, flags, mode);
}

int dev_close(DevHandle& h) {
    if (!is_open(h)) {
        errno = EBADF;
        return -1;
    }
    int result = 0;
    int error = 0;
    if (is_device(h) && !h.read_only) {
        // Written sectors may still sit in the page cache; only a successful flush means the
        // disk has them.
        if (::fsync(h.fd) != 0) {
            result = -1;
            error = errno;
        }
        struct stat st {};
        if (::fstat(h.fd, &st) == 0 && S_ISBLK(st.st_mode))
            // Drops cached sectors for the next disk; without the privilege it needs, the next
            // read may see the cache, which is all that is lost.
            static_cast<void>(::ioctl(h.fd, BLKFLSBUF, 0));
    }
    if (::close(h.fd) != 0 && result == 0) {
        result = -1;
        error = errno;
    }
    h = DevHandle{};
    if (result != 0) errno = error;
    return result;
}

std::int64_t dev_seek(DevHandle& h, std::int64_t offset, int origin) {
    if (!is_open(h)) {
        errno = EBADF;
        return -1;
    }
    if (!is_device(h)) return ::lseek(h.fd, off_t(offset), origin);
    std::int64_t base = 0;
    switch (origin) {
    case SEEK_SET:
        base = 0;
        break;
    case SEEK_CUR:
        base = std::int64_t(h.position);
        break;
    case SEEK_END:
        base = std::int64_t(h.disk_size);
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    std::int64_t target = 0;
    if (__builtin_add_overflow(base, offset, &target) || target < 0) {
        errno = EINVAL;
        return -1;
    }
    h.position = std::uint64_t(target);
    return target;
}

std::int64_t dev_read(DevHandle& h, void* buffer, std::size_t count) {
    if (!is_open(h)) {
        errno = EBADF;
        return -1;
    }
    // A short read is told apart from a failing one by errno, so no older code may linger.
    errno = 0;
    if (is_device(h)) return device_read(h, static_cast<unsigned char*>(buffer), count);
    for (;;) {
        ssize_t n = ::read(h.fd, buffer, count);
        if (n >= 0 || errno != EINTR) return n;
    }
}

std::int64_t dev_write(DevHandle& h, const void* buffer, std::size_t count) {
    if (!is_open(h)) {
        errno = EBADF;
        return -1;
    }
    errno = 0;
    const auto* in = static_cast<const unsigned char*>(buffer);
    if (is_device(h)) return device_write(h, in, count);
    std::size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(h.fd, in + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (n == 0) {
            errno = ENOSPC;
            break;
        }
        done += std::size_t(n);
    }
    if (done == 0 && count > 0) return -1;
    return std::int64_t(done);
}

std::uint64_t file_length(DevHandle& h) {
    if (!is_open(h)) return 0;
    if (is_device(h)) return h.disk_size;
    off_t here = ::lseek(h.fd, 0, SEEK_CUR);
    off_t end = ::lseek(h.fd, 0, SEEK_END);
    // Back to an offset lseek itself gave: it cannot fail on the same descriptor.
    if (here >= 0) static_cast<void>(::lseek(h.fd, here, SEEK_SET));
    return end < 0 ? 0 : std::uint64_t(end);
}

std::string error_text(int error) {
    char buffer[256];
    return ::strerror_r(error, buffer, sizeof buffer);
}

} // namespace ko::platform
