#include "hex/held_save.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

#include "files/file_messages.hpp"
#include "hex/device_byte_io.hpp"
#include "hex/part_target.hpp"
#include "platform/atomic_file.hpp"
#include "platform/fd_io.hpp"

namespace ko::hex {

namespace {

bool pwrite_all(int fd, const unsigned char* bytes, std::uint64_t count, std::uint64_t at) {
    while (count > 0) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(count, 1u << 30));
        const ssize_t n = ::pwrite(fd, bytes, chunk, off_t(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        count -= std::uint64_t(n);
        at += std::uint64_t(n);
    }
    return true;
}

// Where bytes go when the kernel cannot copy between two files.
struct Bounce {
    unsigned char* bytes = nullptr;
    std::size_t size = 0;
    std::vector<unsigned char> own; // taken only when the caller gave no buffer
    std::size_t usable() {
        if (bytes == nullptr) {
            own.resize(std::size_t(1) << 20);
            bytes = own.data();
            size = own.size();
        }
        return size;
    }
};

// Copies by reading and writing when the kernel cannot copy between these files.
int copy_by_buffer(int from, std::uint64_t in, int to, std::uint64_t out, std::uint64_t count,
                   Bounce& bounce) {
    const std::size_t size = bounce.usable();
    while (count > 0) {
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(count, size));
        const ssize_t n = ::pread(from, bounce.bytes, chunk, off_t(in));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO; // the file is shorter than its pieces: it changed meanwhile
        if (!pwrite_all(to, bounce.bytes, std::uint64_t(n), out)) return errno;
        in += std::uint64_t(n);
        out += std::uint64_t(n);
        count -= std::uint64_t(n);
    }
    return 0;
}

int copy_range(int from, std::uint64_t in, int to, std::uint64_t out, std::uint64_t count,
               Bounce& bounce) {
    while (count > 0) {
        auto in_off = loff_t(in);
        auto out_off = loff_t(out);
        const std::size_t chunk = std::size_t(std::min<std::uint64_t>(count, 1u << 30));
        const ssize_t n = ::copy_file_range(from, &in_off, to, &out_off, chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            if (errno == ENOSYS || errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP ||
                errno == EBADF)
                return copy_by_buffer(from, in, to, out, count, bounce);
            return errno;
        }
        if (n == 0) return EIO;
        in += std::uint64_t(n);
        out += std::uint64_t(n);
        count -= std::uint64_t(n);
    }
    return 0;
}

// Copies the data of [start, start + count) of the file to `out`; its holes are skipped, so
// they stay holes in the copy (the copy is cut to length at the end).
int copy_file_piece(int from, std::uint64_t start, std::uint64_t count, int to, std::uint64_t out,
                    Bounce& bounce) {
    const std::uint64_t end = start + count;
    // A file cut short since the pieces were made has lost their bytes: past its end there
    // is no hole to keep, and nothing may be written in their place.
    struct stat st {};
    if (::fstat(from, &st) == 0 && S_ISREG(st.st_mode) && std::uint64_t(st.st_size) < end)
        return EIO;
    std::uint64_t at = start;
    while (at < end) {
        off_t data = ::lseek(from, off_t(at), SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) return 0; // a hole up to the end of the file
            data = off_t(at);             // no hole information: copy everything
        }
        if (std::uint64_t(data) >= end) return 0;
        off_t hole = ::lseek(from, data, SEEK_HOLE);
        const std::uint64_t stop =
            hole < 0 ? end : std::min(end, std::max(std::uint64_t(hole), std::uint64_t(data) + 1));
        const int error =
            copy_range(from, std::uint64_t(data), to, out + (std::uint64_t(data) - start),
                       stop - std::uint64_t(data), bounce);
        if (error != 0) return error;
        at = stop;
    }
    return 0;
}

// Writes the run of added pieces from `first` on (at most kRunPieces) at `out` in one
// system call: how many pieces it wrote, 0 when the write failed (errno says why).
std::size_t write_added_run(const PieceTable& table, std::size_t first, int fd, std::uint64_t out) {
    constexpr std::size_t kRunPieces = 64;
    const std::vector<Piece>& pieces = table.pieces();
    constexpr std::uint64_t kLongest = 1u << 30;
    iovec parts[kRunPieces];
    std::size_t count = 0;
    std::uint64_t wanted = 0;
    while (count < kRunPieces && first + count < pieces.size() && pieces[first + count].added) {
        const Piece& p = pieces[first + count];
        // A piece too long for one call goes alone; the loop below writes its rest.
        if (count > 0 && p.length > kLongest) break;
        parts[count].iov_base = const_cast<unsigned char*>(table.added_bytes().data() + p.start);
        parts[count].iov_len = std::size_t(std::min(p.length, kLongest));
        wanted += p.length;
        ++count;
        if (p.length > kLongest) break;
    }
    ssize_t n = 0;
    do {
        n = ::pwritev(fd, parts, int(count), off_t(out));
    } while (n < 0 && errno == EINTR);
    if (n < 0) return 0;
    if (std::uint64_t(n) == wanted) return count;
    // A short write (or a piece too long for one call): the rest one piece at a time.
    std::uint64_t done = std::uint64_t(n);
    std::uint64_t at = out;
    for (std::size_t i = 0; i < count; ++i) {
        const Piece& p = pieces[first + i];
        const std::uint64_t skip = std::min(done, p.length);
        done -= skip;
        if (skip < p.length && !pwrite_all(fd, table.added_bytes().data() + p.start + skip,
                                           p.length - skip, at + skip))
            return 0;
        at += p.length;
    }
    return count;
}

// Writes the added pieces where they lie: the edits replaced bytes only.
int write_in_place(const PieceTable& table, int fd) {
    std::uint64_t at = 0;
    for (const Piece& p : table.pieces()) {
        if (p.added && !pwrite_all(fd, table.added_bytes().data() + p.start, p.length, at))
            return errno;
        at += p.length;
    }
    return 0;
}

std::string directory_of(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file the name leads to (a symbolic link is followed), or the name itself.
std::string real_path(const std::string& name) {
    char resolved[PATH_MAX];
    return ::realpath(name.c_str(), resolved) ? std::string(resolved) : name;
}

// Writes the pieces to a new file beside `path` and renames it over `path`; 0 or an errno.
int replace_through_temporary(const PieceTable& table, int file_fd, const std::string& path) {
    struct stat st {};
    if (::fstat(file_fd, &st) != 0) return errno;
    const std::string directory = directory_of(path);
    std::string name = directory + "/.ko-save-XXXXXX";
    const int out = ::mkstemp(name.data());
    if (out < 0) return errno;
    int error = 0;
    // The new file is the old one's: owner and group (as far as allowed), then its mode.
    if (::fchown(out, st.st_uid, st.st_gid) != 0 && ::fchown(out, uid_t(-1), st.st_gid) != 0) {
        // Not allowed to give it away: it stays the user's, as any file the user writes.
    }
    if (::fchmod(out, st.st_mode & 07777) != 0) error = errno;
    if (error == 0) error = write_pieces(table, file_fd, out);
    if (error == 0 && ::fsync(out) != 0) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(name.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        platform::remove_quietly(name.c_str());
        return error;
    }
    platform::sync_directory(directory);
    return 0;
}

} // namespace

int write_pieces(const PieceTable& table, int file_fd, int out_fd, unsigned char* buffer,
                 std::size_t size) {
    Bounce bounce;
    if (buffer != nullptr && size > 0) {
        bounce.bytes = buffer;
        bounce.size = size;
    }
    std::uint64_t out = 0;
    const std::vector<Piece>& pieces = table.pieces();
    for (std::size_t i = 0; i < pieces.size();) {
        const Piece& p = pieces[i];
        if (p.added) {
            // Typed bytes lie apart in the added buffer (a hex pair's first digit is a step
            // of its own): a run of added pieces goes out in one write.
            std::size_t n = write_added_run(table, i, out_fd, out);
            if (n == 0) return errno;
            for (; n > 0; --n, ++i)
                out += pieces[i].length;
            continue;
        }
        if (const int error = copy_file_piece(file_fd, p.start, p.length, out_fd, out, bounce))
            return error;
        out += p.length;
        ++i;
    }
    if (::ftruncate(out_fd, off_t(out)) != 0) return errno;
    return 0;
}

bool hex_save_held(HexEditor& hex) {
    // Another program replaced, cut or wrote the file since: nothing is written unless the
    // user says so, and then never in place: the file under the name may be another one, and
    // one cut short must not get holes where its bytes were.
    const bool changed_on_disk = hex.disk_changed || disk_stamp_now(hex) != hex.stamp;
    if (!disk_write_allowed(hex)) {
        hex_status(hex, nullptr);
        return false;
    }
    hex.ui->progress("Saving file ...");
    PieceTable& table = hex.pieces;
    // In place only while the file is the one the pieces read: after a save that renamed a
    // new file over it, the pieces name the old file's bytes, not the ones on disk.
    const bool in_place =
        !changed_on_disk && !platform::is_open(hex.pieces_file) && table.only_overwrites();
    // The bytes about to be overwritten are kept for the undo history; when they cannot be
    // read the history ends with this save.
    const bool keep_history =
        !in_place || table.keep_bytes_under_added(device_byte_source(hex.handle));
    const std::string path = real_path(hex.file_name);
    const int error = in_place ? write_in_place(table, hex.handle.fd)
                               : replace_through_temporary(table, piece_source(hex).fd, path);
    if (error != 0) {
        hex.ui->message(files::write_error_message("writing", hex.file_name, error));
        hex.ui->beep();
        return false;
    }
    if (!in_place) {
        // The name now leads to the new file; the old handle still reads the old one.
        platform::DevHandle reopened = platform::dev_open(path.c_str(), O_RDWR);
        if (!platform::is_open(reopened)) {
            hex.ui->message("File saved, but it could not be opened again: the edits are kept");
            hex.ui->beep();
            return false;
        }
        // The pieces go on reading the file they were made over, which the open handle keeps.
        if (platform::is_open(hex.pieces_file))
            platform::dev_close(hex.handle);
        else
            hex.pieces_file = hex.handle;
        hex.handle = reopened;
    }
    // The history stays for an undo after the save; the parts are read from the file again
    // and typing over them is overwriting as before.
    hex.pieces_held = false;
    if (keep_history) {
        hex.pieces.mark_clean();
        hex.history_kept = true;
    } else {
        hex.pieces.reset(0);
    }
    const std::uint64_t at = cursor_offset(hex);
    retake_size(hex);
    read_part(hex, at / kPartSize);
    clamp_cursor(hex);
    disk_written(hex);
    hex.ui->message("File saved");
    hex.ui->redraw();
    return true;
}

} // namespace ko::hex
