#include "files/file_saving.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "files/file_identity.hpp"
#include "files/file_messages.hpp"
#include "files/replaced_files.hpp"
#include "files/save_temporaries.hpp"
#include "files/temp_copy.hpp"
#include "platform/atomic_file.hpp"
#include "platform/device.hpp"
#include "platform/device_names.hpp"
#include "platform/fd_io.hpp"
#include "platform/file_lock.hpp"
#include "platform/paths.hpp"

namespace ko::files {
namespace {

mode_t default_file_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Gives the new file the owner and group of the one it replaces; false when that is not
// allowed (only root may give a file away, and others only to a group they belong to).
// The new file's own ids count, not the process's: a set-group-ID directory hands its group
// to the files made in it.
bool owner_kept(int fd, const struct stat& original) {
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_uid == original.st_uid && made.st_gid == original.st_gid)
        return true;
    return ::fchown(fd, original.st_uid, original.st_gid) == 0;
}

bool writable_in_place(const std::string& target) {
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

int close_checked(int fd) {
    return ::close(fd) == 0 ? 0 : errno;
}

SaveResult failure(const std::string& path, int error) {
    SaveResult result;
    result.error = error ? error : EIO;
    result.message = write_error_message("writing", path, result.error);
    return result;
}

constexpr std::size_t kWritebackStep = std::size_t{8} << 20;

// Encodes, then flushes to the disk; returns 0 or the errno.
int write_all(int fd, TextLines& lines, const ReadWriteSettings& settings, const WriteRange& range,
              const WriteOptions& options, WriteStats& stats, bool sync) {
    // A synced write hands its bytes to the disk while it goes on making the next ones.
    FdSink sink(fd, sync ? kWritebackStep : 0);
    if (encode_lines(lines, range, settings, options, sink, &stats) != 0)
        return sink.error() ? sink.error() : EIO;
    if (sync && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return errno;
    return 0;
}

bool copy_descriptor(int from, int to) {
    std::vector<char> buffer(65536);
    if (::lseek(from, 0, SEEK_SET) < 0) return false;
    for (;;) {
        ssize_t got = ::read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        FdSink sink(to);
        if (!sink.put(buffer.data(), static_cast<std::size_t>(got))) return false;
    }
}

// Writes over the file itself: for devices, special files, hard-linked files and files in
// directories the program may not write.
SaveResult save_in_place(const std::string& path, const std::string& target, bool regular,
                         TextLines& lines, const ReadWriteSettings& settings,
                         const WriteRange& range, const WriteOptions& options) {
    SaveResult result;
    int copy_fd = -1;
    std::string copy_name;
    struct stat old_status {};
    if (regular) {
        // Keep the old bytes until the new ones are safely written.
        int source = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
        if (source < 0) return failure(path, errno);
        if (::fstat(source, &old_status) != 0) {
            const int error = errno;
            platform::close_quietly(source);
            return failure(path, error);
        }
        copy_name = temp_directory() + "/koXXXXXX";
        copy_fd = ::mkstemp(copy_name.data());
        bool copied = copy_fd >= 0 && copy_descriptor(source, copy_fd) && ::fsync(copy_fd) == 0;
        int copy_error = errno;
        platform::close_quietly(source);
        if (!copied) {
            if (copy_fd >= 0) {
                platform::close_quietly(copy_fd);
                platform::remove_quietly(copy_name.c_str());
            }
            return failure(path, copy_error);
        }
    }
    int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | (regular ? O_TRUNC : 0);
    int fd = ::open(target.c_str(), flags);
    int error = fd < 0 ? errno : 0;
    WriteStats stats;
    if (fd >= 0) {
        // Opened without blocking (a FIFO without a reader), written blocking: a descriptor
        // that stays non-blocking would fail writes half-way.
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
            error = errno;
        else
            error = write_all(fd, lines, settings, range, options, stats, regular);
        int close_error = close_checked(fd);
        if (error == 0) error = close_error;
    }
    if (regular) {
        if (error != 0) {
            // Put the old bytes back; when even that fails, the copy stays for the user.
            int back = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
            bool restored = back >= 0 && copy_descriptor(copy_fd, back);
            // With its old time too: the file is as it was, not one another program changed.
            // When that fails the file keeps the time of the write: the caller takes the stamp
            // the file has (query_file below), so it is not taken for one changed elsewhere.
            if (restored) {
                const timespec times[2] = {old_status.st_atim, old_status.st_mtim};
                static_cast<void>(::futimens(back, times));
            }
            if (back >= 0 && close_checked(back) != 0) restored = false;
            if (!restored) result.kept_copy = copy_name;
        }
        platform::close_quietly(copy_fd);
        if (result.kept_copy.empty()) platform::remove_quietly(copy_name.c_str());
    }
    if (error != 0) {
        SaveResult failed = failure(path, error);
        failed.kept_copy = result.kept_copy;
        // The old bytes are back, but a file of another owner keeps the time of the write:
        // the caller learns it, so that the file is not taken for one another program changed.
        if (regular && failed.kept_copy.empty()) failed.stamp = query_file(target);
        return failed;
    }
    result.stamp = query_file(target);
    result.position_counter = stats.position_counter;
    return result;
}

// Counts the bytes a range gives without writing them.
class CountingSink final : public ByteSink {
  public:
    bool put(const char* /*bytes*/, std::size_t length) override {
        m_count += length;
        return true;
    }
    std::size_t count() const { return m_count; }

  private:
    std::size_t m_count = 0;
};

bool no_room(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// An advisory lock on the file a save replaces, held from the last look at its stamp to the
// rename: another program of ours saving the same file waits, then sees the new file.
class TargetLock {
  public:
    // Locks the file now at `target` (none is there: nothing to lock). Waits a while for
    // another program's lock; when it stays held, goes on without.
    explicit TargetLock(const std::string& target) {
        for (int tries = 0; tries < 10; ++tries) {
            m_fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (m_fd < 0) return;
            if (!platform::lock_exclusive(m_fd, platform::kFileLockWaitMs)) return;
            // The one locked must still be the file under that name: another save may have
            // put a new file there while this one waited.
            struct stat locked {};
            struct stat now {};
            if (::fstat(m_fd, &locked) == 0 && ::stat(target.c_str(), &now) == 0 &&
                locked.st_ino == now.st_ino && locked.st_dev == now.st_dev)
                return;
            platform::close_quietly(m_fd);
            m_fd = -1;
        }
    }
    ~TargetLock() {
        if (m_fd >= 0) platform::close_quietly(m_fd);
    }
    // The file locked was replaced: unlocked now, so that another save waiting for it sees
    // the new file; its descriptor, the last one open, is let go when the front end is idle
    // (hold_replaced_file).
    void replaced() {
        if (m_fd < 0) return;
        // Should the unlock fail, the lock goes with the descriptor, a little later.
        static_cast<void>(::flock(m_fd, LOCK_UN));
        hold_replaced_file(m_fd);
        m_fd = -1;
    }
    TargetLock(const TargetLock&) = delete;
    TargetLock& operator=(const TargetLock&) = delete;

  private:
    int m_fd = -1;
};

SaveResult changed_on_disk() {
    SaveResult result;
    result.error = ESTALE;
    result.changed_on_disk = true;
    return result;
}

// Writes the range over the regular file `target` itself: from its start, synced, then cut
// to the new length. For a disk with no room for a new copy.
SaveResult overwrite_in_place(const std::string& path, const std::string& target, TextLines& lines,
                              const ReadWriteSettings& settings, const WriteRange& range,
                              const WriteOptions& options, const SaveGuard& guard) {
    TargetLock lock(target);
    if (file_time_changed(guard.expected, target)) return changed_on_disk();
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return failure(path, errno);
    WriteStats stats;
    int error = write_all(fd, lines, settings, range, options, stats, true);
    if (error == 0 && ::ftruncate(fd, static_cast<off_t>(stats.bytes)) != 0) error = errno;
    if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    const int close_error = close_checked(fd);
    if (error == 0) error = close_error;
    if (error != 0) return failure(path, error);
    SaveResult result;
    result.stamp = query_file(target);
    result.position_counter = stats.position_counter;
    return result;
}

// Writes to a disk drive.
class DeviceSink final : public ByteSink {
  public:
    explicit DeviceSink(ko::platform::DevHandle& device) : m_device(device) {}
    bool put(const char* bytes, std::size_t length) override {
        if (m_error != 0) return false;
        errno = 0;
        const std::int64_t done = ko::platform::dev_write(m_device, bytes, length);
        if (done != static_cast<std::int64_t>(length)) {
            m_error = errno ? errno : ENOSPC;
            return false;
        }
        return true;
    }
    int error() const { return m_error; }

  private:
    ko::platform::DevHandle& m_device;
    int m_error = 0;
};

// Writes the range to a disk drive, from its start or (append) at its end.
SaveResult save_to_device(const std::string& path, TextLines& lines,
                          const ReadWriteSettings& settings, const WriteRange& range,
                          const WriteOptions& options, bool append) {
    ko::platform::DevHandle device = ko::platform::dev_open(path.c_str(), O_RDWR);
    if (!ko::platform::is_open(device)) return failure(path, errno);
    int error = 0;
    if (append && ko::platform::dev_seek(device, 0, SEEK_END) < 0) error = errno;
    WriteStats stats;
    if (error == 0) {
        DeviceSink sink(device);
        WriteOptions device_options = options;
        device_options.byte_order_mark = options.byte_order_mark && !append;
        if (encode_lines(lines, range, settings, device_options, sink, &stats) != 0)
            error = sink.error() ? sink.error() : EIO;
    }
    if (ko::platform::dev_close(device) != 0 && error == 0) error = errno ? errno : EIO;
    if (error != 0) return failure(path, error);
    SaveResult result;
    result.position_counter = stats.position_counter;
    return result;
}

} // namespace

bool FdSink::put(const char* bytes, std::size_t length) {
    if (m_error != 0) return false;
    while (length > 0) {
        ssize_t done = ::write(m_fd, bytes, length);
        if (done < 0) {
            if (errno == EINTR) continue;
            m_error = errno;
            return false;
        }
        if (done == 0) {
            m_error = ENOSPC;
            return false;
        }
        bytes += done;
        length -= static_cast<std::size_t>(done);
        m_unsubmitted += static_cast<std::size_t>(done);
    }
    if (m_writeback_step > 0 && m_unsubmitted >= m_writeback_step) {
        platform::start_writeback(m_fd);
        m_unsubmitted = 0;
    }
    return true;
}

SaveResult save_lines(const std::string& path, TextLines& lines, const ReadWriteSettings& settings,
                      const WriteRange& range, const WriteOptions& options,
                      std::optional<mode_t> new_file_mode, const SaveGuard& guard) {
    if (ko::platform::is_device_name(path))
        return save_to_device(path, lines, settings, range, options, false);
    const std::string target = platform::link_target(path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode))
        return save_in_place(path, target, false, lines, settings, range, options);
    if (exists && guard.overwrite_in_place)
        return overwrite_in_place(path, target, lines, settings, range, options, guard);
    if (exists && st.st_nlink > 1)
        return save_in_place(path, target, true, lines, settings, range, options);

    remove_stale_save_temporaries(target);
    std::string temp = save_temporary_template(target);
    int fd = open_save_temporary(temp);
    if (fd < 0 && errno == ENAMETOOLONG) {
        temp = short_save_temporary_template(target);
        fd = open_save_temporary(temp);
    }
    // A failed save; when it found no room, whether the new text fits over the old file.
    const auto failed = [&](int error) {
        SaveResult result = failure(path, error);
        if (no_room(error) && exists) {
            CountingSink counter;
            result.fits_in_place = encode_lines(lines, range, settings, options, counter) == 0 &&
                                   counter.count() <= static_cast<std::size_t>(st.st_size);
        }
        return result;
    };
    if (fd < 0) {
        const int error = errno;
        if (exists && (error == EACCES || error == EPERM || error == EROFS))
            return save_in_place(path, target, true, lines, settings, range, options);
        return failed(error);
    }
    if (exists && !owner_kept(fd, st) && writable_in_place(target)) {
        // A new file would change hands (another user's file, a group the user is not in):
        // write over the old one instead, as for hard-linked files.
        platform::close_quietly(fd);
        platform::remove_quietly(temp.c_str());
        return save_in_place(path, target, true, lines, settings, range, options);
    }
    WriteStats stats;
    int error = write_all(fd, lines, settings, range, options, stats, true);
    // After the owner: a change of owner may clear the set-user-ID and set-group-ID bits.
    const mode_t mode = exists ? (st.st_mode & 07777) : new_file_mode.value_or(default_file_mode());
    if (error == 0 && ::fchmod(fd, mode) != 0) error = errno;
    const int close_error = close_checked(fd);
    if (error == 0) error = close_error;
    if (error != 0) {
        platform::remove_quietly(temp.c_str());
        return failed(error);
    }
    {
        // The last look at the file, and the rename, under the lock of the file replaced.
        TargetLock lock(target);
        if (file_time_changed(guard.expected, target)) {
            platform::remove_quietly(temp.c_str());
            return changed_on_disk();
        }
        if (::rename(temp.c_str(), target.c_str()) != 0)
            error = errno;
        else
            lock.replaced();
    }
    if (error != 0) {
        platform::remove_quietly(temp.c_str());
        return failure(path, error);
    }
    // The new name must reach the disk too, or a crash can bring the old file back.
    platform::sync_directory(platform::directory_of(target));
    SaveResult result;
    result.stamp = query_file(target);
    result.position_counter = stats.position_counter;
    return result;
}

SaveResult append_lines(const std::string& path, TextLines& lines,
                        const ReadWriteSettings& settings, const WriteRange& range,
                        const WriteOptions& options) {
    if (ko::platform::is_device_name(path))
        return save_to_device(path, lines, settings, range, options, true);
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, default_file_mode());
    if (fd < 0) return failure(path, errno);
    // Written blocking, as above.
    if (const int status = ::fcntl(fd, F_GETFL);
        status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) {
        const int error = errno;
        platform::close_quietly(fd);
        return failure(path, error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        int error = errno;
        platform::close_quietly(fd);
        return failure(path, error);
    }
    const bool regular = S_ISREG(st.st_mode);
    off_t end = regular ? ::lseek(fd, 0, SEEK_END) : 0;
    if (end < 0) {
        int error = errno;
        platform::close_quietly(fd);
        return failure(path, error);
    }
    // Walk back over the Ctrl-Z bytes that end the file; a failed read appends behind them.
    off_t start = end;
    if (regular && !settings.binary_mode) {
        const off_t step = options.utf16 ? 2 : 1;
        while (start >= step) {
            unsigned char tail[2] = {0, 0};
            if (::pread(fd, tail, static_cast<std::size_t>(step), start - step) != step) {
                start = end;
                break;
            }
            if (tail[0] != 0x1A || (step == 2 && tail[1] != 0)) break;
            start -= step;
        }
    }
    std::string removed(static_cast<std::size_t>(end - start), '\x1A');
    if (start != end && (::pread(fd, removed.data(), removed.size(), start) !=
                             static_cast<ssize_t>(removed.size()) ||
                         ::ftruncate(fd, start) != 0)) {
        start = end;
        removed.clear();
    }
    if (regular && ::lseek(fd, start, SEEK_SET) < 0) {
        int error = errno;
        platform::close_quietly(fd);
        return failure(path, error);
    }
    WriteOptions append_options = options;
    append_options.byte_order_mark = options.byte_order_mark && start == 0;
    WriteStats stats;
    int error = write_all(fd, lines, settings, range, append_options, stats, regular);
    if (error != 0 && regular) {
        // Leave the file as it was: cut the new bytes and put the Ctrl-Z bytes back.
        if (::ftruncate(fd, start) == 0 && !removed.empty()) [[maybe_unused]]
            ssize_t ignored = ::pwrite(fd, removed.data(), removed.size(), start);
    }
    int close_error = close_checked(fd);
    if (error == 0) error = close_error;
    if (error != 0) return failure(path, error);
    SaveResult result;
    result.stamp = query_file(path);
    result.position_counter = stats.position_counter;
    return result;
}

SaveResult save_text(const std::string& path, TextLines& lines, const ReadWriteSettings& settings,
                     const TextFlags& flags, std::optional<mode_t> new_file_mode,
                     const SaveGuard& guard) {
    return save_lines(path, lines, settings, whole_text(), whole_text_options(flags), new_file_mode,
                      guard);
}

} // namespace ko::files
