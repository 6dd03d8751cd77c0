#include "hex/hex_file_copy.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "files/file_messages.hpp"
#include "hex/held_save.hpp"
#include "hex/hex_edits.hpp"
#include "platform/device_names.hpp"
#include "platform/fd_io.hpp"
#include "platform/text_fit.hpp"

namespace ko::hex {

namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

// How a copy ended: the failing side and its error number.
struct [[nodiscard]] CopyOutcome {
    bool read_failed = false;
    bool write_failed = false;
    bool interrupted = false; // the user stopped it (Esc)
    int error = 0;
    bool failed() const { return read_failed || write_failed || interrupted; }
};

bool write_all(int fd, const unsigned char* bytes, std::size_t count, int& error) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = ENOSPC;
            return false;
        }
        bytes += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

// Copies the first `length` bytes of `from` (the bytes the editor holds) to `fd` at its position.
// The length is taken once by the caller, so a file that grows meanwhile is not chased. A long copy
// can be stopped by the user between two chunks.
CopyOutcome copy_from_source(HexUi& ui, const ByteSource& from, std::uint64_t length, int fd) {
    CopyOutcome outcome;
    std::vector<unsigned char> buffer(kCopyChunk);
    std::uint64_t done = 0;
    while (done < length) {
        if (done > 0 && ui.interrupt_requested()) {
            outcome.interrupted = true;
            return outcome;
        }
        const std::size_t chunk =
            length - done < kCopyChunk ? static_cast<std::size_t>(length - done) : kCopyChunk;
        std::size_t got = 0;
        std::int64_t n = 0;
        while (got < chunk) {
            errno = 0;
            n = from.read(std::int64_t(done + got), buffer.data() + got, chunk - got);
            if (n <= 0) break;
            got += static_cast<std::size_t>(n);
        }
        if (got < chunk) {
            // The file ended early or the read failed: the copy would not be the file.
            outcome.read_failed = true;
            outcome.error = n < 0 ? errno : 0;
            return outcome;
        }
        if (!write_all(fd, buffer.data(), chunk, outcome.error)) {
            outcome.write_failed = true;
            return outcome;
        }
        done += chunk;
    }
    return outcome;
}

// Shows why the target was refused or the copy failed, and says it as the copy's outcome.
void refuse(HexEditor& hex, HexFileCopyResult& result, int error, std::string message) {
    hex.ui->message(message);
    hex.ui->beep();
    result.error = error;
    result.message = std::move(message);
}

void report_failure(HexEditor& hex, HexFileCopyResult& result, const CopyOutcome& outcome,
                    const std::string& target) {
    if (outcome.interrupted)
        refuse(hex, result, EINTR,
               platform::format_name("Copy interrupted: \"%-.50s\" left as it was", target));
    else if (outcome.read_failed)
        refuse(hex, result, outcome.error ? outcome.error : EIO,
               outcome.error ? files::open_error_message(hex.file_name, outcome.error)
                             : std::string("File read error"));
    else
        refuse(hex, result, outcome.error ? outcome.error : EIO,
               files::write_error_message("writing", target, outcome.error ? outcome.error : EIO));
}

bool is_shown_file(const HexEditor& hex, const struct stat& target) {
    struct stat shown {};
    return hex.handle.kind == platform::HandleKind::file && ::fstat(hex.handle.fd, &shown) == 0 &&
           shown.st_dev == target.st_dev && shown.st_ino == target.st_ino;
}

// A message with the name shortened in the middle to the format's room.
void show_formatted(HexEditor& hex, const char* format, const std::string& name) {
    hex.ui->message(platform::format_name(format, name));
}

// The permission a file created by the user gets: what creation with 0666 would give.
mode_t creation_mode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// The directory part of `path` ("." when it has none).
std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Writes the whole file to `target` through a temporary file in the target's directory,
// which replaces the target only once it holds every byte. A symbolic link keeps pointing
// where it did: the file it points to is the one replaced.
CopyOutcome save_copy(HexEditor& hex, std::uint64_t length, const std::string& target,
                      const struct stat* existing) {
    CopyOutcome outcome;
    std::string path = target;
    if (existing) {
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved)) path = resolved;
    }
    std::string pattern = directory_of(path) + "/.koXXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        outcome.write_failed = true;
        outcome.error = errno;
        return outcome;
    }
    outcome = copy_from_source(*hex.ui, hex_byte_source(hex), length, fd);
    const mode_t mode = existing ? (existing->st_mode & 07777) : creation_mode();
    if (!outcome.failed() && (::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)) {
        outcome.write_failed = true;
        outcome.error = errno;
    }
    if (::close(fd) != 0 && !outcome.failed()) {
        outcome.write_failed = true;
        outcome.error = errno;
    }
    if (!outcome.failed() && ::rename(temp.data(), path.c_str()) != 0) {
        outcome.write_failed = true;
        outcome.error = errno;
    }
    if (outcome.failed()) platform::remove_quietly(temp.data());
    return outcome;
}

// Appends the whole file to `target`; on failure the target is cut back to its old length
// (or removed again when this command created it).
CopyOutcome append_copy(HexEditor& hex, std::uint64_t length, const std::string& target,
                        bool existed) {
    CopyOutcome outcome;
    const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        outcome.write_failed = true;
        outcome.error = errno;
        return outcome;
    }
    struct stat before {};
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        outcome.write_failed = true;
        outcome.error = errno ? errno : EINVAL;
        platform::close_quietly(fd);
        return outcome;
    }
    outcome = copy_from_source(*hex.ui, hex_byte_source(hex), length, fd);
    if (!outcome.failed() && ::fsync(fd) != 0) {
        outcome.write_failed = true;
        outcome.error = errno;
    }
    if (::close(fd) != 0 && !outcome.failed()) {
        outcome.write_failed = true;
        outcome.error = errno;
    }
    if (outcome.failed()) {
        if (existed) {
            if (::truncate(target.c_str(), before.st_size) != 0) {
                // The message names the write failure; the target keeps the partial tail.
            }
        } else {
            platform::remove_quietly(target.c_str());
        }
    }
    return outcome;
}

} // namespace

HexFileCopyResult hex_copy_file(HexEditor& hex, bool append) {
    HexFileCopyResult result;
    std::string name = hex.file_name;
    if (!hex.ui->ask_file_name(append ? "Append file to" : "Save file as", name) || name.empty())
        return result;
    result.target = name;
    struct stat st {};
    const bool exists = ::stat(name.c_str(), &st) == 0;
    // A drive or another special file cannot be replaced or grown as a file is.
    if (platform::is_device_name(name) || (exists && !S_ISREG(st.st_mode))) {
        const int error = exists && S_ISDIR(st.st_mode) ? EISDIR : files::kNotRegularError;
        refuse(hex, result, error, files::open_error_message(name, error));
        return result;
    }
    if (exists && is_shown_file(hex, st)) {
        result.same_file = true;
        if (append) {
            // Appending a file to itself would read what it has just written.
            refuse(hex, result, EINVAL, "You must enter a different name from the original !");
            return result;
        }
        // Held insertions and deletions are saved as the save command does; the shown part
        // was offered for saving already: the file holds its bytes.
        if (hex.pieces_held) {
            result.written = hex_save_held(hex);
            return result;
        }
        result.written = true;
        show_formatted(hex, "\"%-.71s\" saved", name);
        return result;
    }
    if (!append && exists &&
        hex.ui->ask_yes_no_escape("File already exists!\nOverwrite ?") != kHexYes)
        return result;
    hex.ui->progress(
        platform::format_name(append ? "Appending \"%-.62s\" ..." : "Saving \"%-.65s\" ...", name));
    const std::uint64_t length = held_size(hex);
    const CopyOutcome outcome = append ? append_copy(hex, length, name, exists)
                                       : save_copy(hex, length, name, exists ? &st : nullptr);
    if (outcome.failed()) {
        report_failure(hex, result, outcome, name);
        return result;
    }
    result.written = true;
    show_formatted(hex, append ? "Appended to \"%-.65s\"" : "\"%-.71s\" saved", name);
    return result;
}

} // namespace ko::hex
