/*
 * Reads and rewrites the settings store on disk and leaves its byte layout to parse_settings_store
 * and build_settings_store. Each reader loads the whole file through load_store, which opens only
 * regular files and reads from offset zero, and then parses the bytes. Phase 1 fills the header
 * settings; phase 2 and the single look-up copy the first record of a name into file-list entries
 * through take_record. The writer resolves a symbolic link, locks the store, checks that the
 * locked file is still the one under that name, reads it again and replaces it atomically,
 * releasing the lock only after the rename.
 */
#include "files/settings_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/atomic_file.hpp"
#include "platform/fd_io.hpp"
#include "platform/file_lock.hpp"
#include "platform/paths.hpp"

namespace ko::files {

namespace {

// A descriptor closed on every way out.
struct Descriptor {
    // The owned descriptor, or -1 for none; copying is deleted so that only one object ever closes
    // it.
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) {
            platform::close_quietly(fd);
        }
    }
    // Closes now and tells whether the close succeeded.
    bool close_checked() {
        // The field is cleared before the close, so the destructor does not close the same number
        // again, even when close fails.
        const int value = fd;
        fd = -1;
        return value < 0 || ::close(value) == 0;
    }
};

// Reads the whole of `fd` from its start: a record left unread would be lost by the next
// rewrite. False on a read error.
bool read_all(int fd, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    struct stat status {};
    // The size only sets the reservation; the loop still reads up to end of file, so a file that
    // changes size meanwhile is read as it is.
    if (::fstat(fd, &status) == 0 && status.st_size > 0) {
        bytes.reserve(static_cast<std::size_t>(status.st_size));
    }
    std::uint8_t buffer[65536];
    off_t offset = 0;
    for (;;) {
        // pread at an explicit offset ignores the descriptor's position. Example: a 100000-byte
        // file comes in as 65536 and then 34464 bytes, and a read of 0 ends the loop.
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
        if (got < 0) {
            // An interrupted read is retried at the same offset; any other error fails the whole
            // read.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            return true;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
        offset += got;
    }
}

// Opens a regular file without blocking on a FIFO; -1 for anything else.
int open_regular(const std::string& path, int flags, mode_t mode = 0) {
    // O_NONBLOCK keeps open from waiting for a writer on a FIFO. The type is checked on the
    // descriptor itself, so a name swapped after the open cannot get past the check.
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
    if (fd < 0) {
        return -1;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        platform::close_quietly(fd);
        return -1;
    }
    // Read and written blocking: a descriptor that stays non-blocking is not used.
    const int current = ::fcntl(fd, F_GETFL);
    // Clears O_NONBLOCK and keeps the other flags; if either fcntl call fails, the descriptor is
    // closed.
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) {
        platform::close_quietly(fd);
        return -1;
    }
    return fd;
}

// The bytes of the store, or absent when there is none or it cannot be read.
StoreStatus load_store(const std::string& store_path, std::vector<std::uint8_t>& bytes) {
    if (store_path.empty()) {
        return StoreStatus::absent;
    }
    Descriptor file(open_regular(store_path, O_RDONLY));
    // A store that cannot be opened, is not a regular file or fails mid-read counts as absent.
    if (file.fd < 0 || !read_all(file.fd, bytes)) {
        return StoreStatus::absent;
    }
    return StoreStatus::ok;
}

void take_record(const StoreRecord& record, FilePositions& positions) {
    // The record's last change is not taken: the entry's own value is put back after the copy.
    const Position last_change = positions.last_change;
    positions = record.positions;
    positions.last_change = last_change;
    // Clearing the stored bits means build_settings_store writes this entry back only if they are
    // set again.
    positions.state.flags &= static_cast<std::uint8_t>(~kStateStored);
}

const StoreRecord* first_record(const ParsedStore& parsed, std::string_view name) {
    // The first record of a name wins, the same one build_settings_store keeps on a rewrite.
    for (const StoreRecord& record : parsed.records) {
        if (record.name == name) {
            return &record;
        }
    }
    return nullptr;
}

} // namespace

std::string settings_store_path(const char* ko_cfg) {
    if (ko_cfg == nullptr || *ko_cfg == '\0') {
        return std::string("./") + kStoreFileName;
    }
    std::string path(ko_cfg);
    // A slash is added only when it is missing: "/a/b" and "/a/b/" both give "/a/b/ko.cfg".
    if (path.back() != '/') {
        path += '/';
    }
    return path + kStoreFileName;
}

std::string settings_store_path_from_environment() {
    return settings_store_path(std::getenv("KO_CFG"));
}

bool settings_store_used(bool edit_allowed, bool view_with_store, bool hex_mode) {
    return !hex_mode && (edit_allowed || view_with_store);
}

StoreStatus read_settings_phase1(const std::string& store_path, StoreSettings& settings,
                                 bool* damaged) {
    std::vector<std::uint8_t> bytes;
    if (load_store(store_path, bytes) != StoreStatus::ok) {
        return StoreStatus::absent;
    }
    // `settings` serves as the defaults, so fields the store lacks keep the caller's values.
    ParsedStore parsed = parse_settings_store(bytes, settings);
    settings = std::move(parsed.settings);
    // Damage is reported only with a valid header; a store with a bad header is absent instead.
    if (damaged != nullptr) {
        *damaged = parsed.header_valid && parsed.damaged_bytes != 0;
    }
    return parsed.header_valid ? StoreStatus::ok : StoreStatus::absent;
}

std::string damaged_store_notice(const std::string& store_path) {
    return "Settings store " + store_path + " was damaged: its good records are kept";
}

StoreStatus read_settings_phase2(const std::string& store_path, FileList& list) {
    std::vector<std::uint8_t> bytes;
    if (load_store(store_path, bytes) != StoreStatus::ok) {
        return StoreStatus::absent;
    }
    const ParsedStore parsed = parse_settings_store(bytes, StoreSettings{});
    if (!parsed.header_valid) {
        return StoreStatus::absent;
    }
    for (FileEntry& entry : list.entries) {
        if (const StoreRecord* record = first_record(parsed, entry.name)) {
            take_record(*record, entry.positions);
        }
    }
    return StoreStatus::ok;
}

StoreStatus read_file_settings(const std::string& store_path, FileEntry& entry) {
    std::vector<std::uint8_t> bytes;
    if (load_store(store_path, bytes) != StoreStatus::ok) {
        return StoreStatus::absent;
    }
    const ParsedStore parsed = parse_settings_store(bytes, StoreSettings{});
    // No header check is needed here: a bad header leaves no records parsed, so the look-up finds
    // none.
    const StoreRecord* record = first_record(parsed, entry.name);
    if (record == nullptr) {
        return StoreStatus::absent;
    }
    take_record(*record, entry.positions);
    return StoreStatus::ok;
}

bool enter_name_with_settings(const std::string& store_path, FileList& list, std::string_view name,
                              const FilePositions& current) {
    if (!enter_name(list, name, current, true)) {
        return false;
    }
    // The code takes the entered name to be the list's first entry.
    FileEntry& entry = list.entries.front();
    // Reading clears the opened bit; this entry was opened, so it comes back afterwards.
    const bool restored = read_file_settings(store_path, entry) == StoreStatus::ok;
    // Set whichever way the look-up went.
    entry.positions.state.flags |= kStateOpened;
    return restored;
}

StoreStatus write_settings_store(const std::string& store_path, const StoreSettings& settings,
                                 const FileList& list, std::uint32_t now, int lock_wait_ms) {
    if (store_path.empty()) {
        return StoreStatus::failed;
    }
    // The link's target is locked and replaced, so the symbolic link itself survives the rename.
    const std::string path = platform::link_target(store_path);
    // Another writer may replace the store while this one waits for the lock; the lock then
    // sits on the old file, so open the new one and lock again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // O_CREAT makes an empty store when there is none; zero bytes parse as no valid header,
        // and the build starts from a fresh one.
        Descriptor store(open_regular(path, O_RDWR | O_CREAT, 0666));
        if (store.fd < 0) {
            return StoreStatus::failed;
        }
        if (!platform::lock_exclusive(store.fd, lock_wait_ms)) {
            return StoreStatus::failed;
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(store.fd, &held) != 0) {
            return StoreStatus::failed;
        }
        // A device or inode that differs from the locked descriptor's, or a name that is gone,
        // means another writer renamed over it during the wait, so the loop opens the file again.
        if (::stat(path.c_str(), &named) != 0 || named.st_dev != held.st_dev ||
            named.st_ino != held.st_ino) {
            continue;
        }
        std::vector<std::uint8_t> existing;
        // Read again under the lock, so records that another editor wrote since start-up are
        // merged and not lost.
        if (!read_all(store.fd, existing)) {
            return StoreStatus::failed;
        }
        const std::vector<std::uint8_t> image = build_settings_store(existing, settings, list, now);
        if (!platform::replace_file_atomically(
                path, std::string_view(reinterpret_cast<const char*>(image.data()), image.size()),
                held.st_mode & 07777)) {
            return StoreStatus::failed;
        }
        // Closing releases the lock for the next writer, which finds the new file.
        return store.close_checked() ? StoreStatus::ok : StoreStatus::failed;
    }
    // Reached only after 100 replacements in a row were seen during the waits.
    return StoreStatus::failed;
}

} // namespace ko::files
