/*
 * Implements the hex block commands: the block's marks, copying it over the file at the cursor,
 * saving or appending it to another file, and reading a file in at the cursor. Block marks are
 * part-and-field pairs whose fields count bytes from 1; hex_block_range turns them into a file
 * offset and a byte count. Bytes move between handles through copy_bytes in 2048-byte chunks. When
 * the source may be the file being written, or edits are held in the piece table, the bytes are
 * first staged in an unlinked temporary file from open_hex_temp_file. With pieces held or insert
 * mode on, copy and read go to the held variants instead. Each path that writes the file ends in
 * reread_shown_part, and failures show a message with a beep through report_copy_failure.
 */
#include "hex/hex_blocks.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include "files/file_messages.hpp"
#include "files/temp_copy.hpp"
#include "hex/hex_edits.hpp"
#include "platform/device_names.hpp"
#include "platform/fd_io.hpp"
#include "platform/outcome.hpp"
#include "platform/text_fit.hpp"

namespace ko::hex {

namespace {

// Both the transfer size and the alignment unit of copy_bytes.
constexpr std::uint64_t kChunk = 2048;

// How a copy between two handles ended.
struct [[nodiscard]] CopyResult : platform::Outcome {
    std::uint64_t written = 0;
    bool read_failed = false;  // the source gave an error or ended before `count` bytes
    bool write_failed = false; // the target took fewer bytes than it was given
};

// Copies `count` bytes from `from` at `from_offset` to `to` at `to_offset` (or at its end
// when `to_offset` is negative: a file opened for appending). Chunks end at multiples of
// 2048 of `align_offset`'s side so that a disk is read and written by whole sectors.
CopyResult copy_bytes(platform::DevHandle& from, std::uint64_t from_offset, platform::DevHandle& to,
                      std::int64_t to_offset, std::uint64_t count, bool align_on_target) {
    CopyResult result;
    // A failed seek on either handle is reported through read_failed, with errno, before any byte
    // moves.
    if (platform::dev_seek(from, std::int64_t(from_offset), SEEK_SET) !=
            std::int64_t(from_offset) ||
        (to_offset >= 0 && platform::dev_seek(to, to_offset, SEEK_SET) != to_offset)) {
        result.read_failed = true;
        result.error = errno;
        return result;
    }
    std::vector<unsigned char> buffer(kChunk);
    // Which side decides the chunk boundaries; appending (negative `to_offset`) always aligns on
    // the source.
    std::uint64_t align =
        align_on_target && to_offset >= 0 ? std::uint64_t(to_offset) : from_offset;
    while (result.written < count) {
        // Worked example: with align at 5000, 5000 % 2048 is 904, so the first chunk is 1144
        // bytes. That brings align to 6144, a multiple of 2048, so every later chunk is a whole
        // 2048 until the count runs out.
        std::uint64_t chunk = kChunk - align % kChunk;
        if (chunk > count - result.written) chunk = count - result.written;
        std::uint64_t got = 0;
        // Short reads are retried until the chunk is full. A zero or negative read ends the loop,
        // and the chunk is then treated as failed.
        while (got < chunk) {
            const std::int64_t n = platform::dev_read(from, buffer.data() + got, chunk - got);
            if (n <= 0) break;
            got += std::uint64_t(n);
        }
        if (got < chunk) {
            result.read_failed = true;
            result.error = errno;
            return result; // nothing of an incomplete chunk reaches the target
        }
        // A single write per chunk: any short write ends the copy as a write failure, with no
        // retry.
        const std::int64_t put = platform::dev_write(to, buffer.data(), chunk);
        if (put != std::int64_t(chunk)) {
            result.write_failed = true;
            result.error = errno;
            // Bytes a short write did take still count in `written`, so the caller can mark
            // exactly what reached the target.
            if (put > 0) result.written += std::uint64_t(put);
            return result;
        }
        result.written += chunk;
        align += chunk;
    }
    return result;
}

// Copies the block's bytes as the editor holds them to the start of `to`.
CopyResult copy_held(HexEditor& hex, const HexByteRange& range, platform::DevHandle& to) {
    CopyResult result;
    // Reads go through the editor's byte source, so the bytes include held edits that are not yet
    // in the file.
    const ByteSource source = hex_byte_source(hex);
    std::vector<unsigned char> buffer(kChunk);
    while (result.written < range.count) {
        const std::size_t chunk =
            std::size_t(std::min<std::uint64_t>(kChunk, range.count - result.written));
        const std::int64_t n =
            source.read(std::int64_t(range.offset + result.written), buffer.data(), chunk);
        // A zero read means the held bytes ended before `range.count`; the error stays 0, which
        // read_error_message shows as "File read error".
        if (n <= 0) {
            result.read_failed = true;
            result.error = n < 0 ? errno : 0;
            return result;
        }
        // pwrite places the bytes at their offset in the target without moving its file offset. A
        // partial write is not counted.
        if (::pwrite(to.fd, buffer.data(), std::size_t(n), off_t(result.written)) != n) {
            result.write_failed = true;
            result.error = errno;
            return result;
        }
        result.written += std::uint64_t(n);
    }
    return result;
}

// Wraps a bare descriptor as a file-kind handle so copy_bytes, same_file and dev_close accept it.
platform::DevHandle temp_handle(int fd) {
    platform::DevHandle h;
    h.kind = platform::HandleKind::file;
    h.fd = fd;
    return h;
}

// Closes a handle this file opened; the temporary files were unlinked when made.
void close_quietly(platform::DevHandle& h) {
    // The is_open check lets callers close a default handle that was never opened, such as an
    // unused `staged`.
    if (platform::is_open(h)) platform::dev_close(h);
}

std::string read_error_message(const std::string& name, int error) {
    // Error 0 comes from a source that ended early without an errno.
    if (error == 0) return "File read error";
    return files::open_error_message(name, error);
}

void report_copy_failure(HexEditor& hex, const CopyResult& r, const std::string& source,
                         const std::string& target) {
    // Read failures name the source, write failures the target. A write failure without errno is
    // reported as EIO.
    if (r.read_failed)
        hex.ui->message(read_error_message(source, r.error));
    else
        hex.ui->message(files::write_error_message("writing", target, r.error ? r.error : EIO));
    hex.ui->beep();
}

bool same_file(const platform::DevHandle& a, const platform::DevHandle& b) {
    struct stat sa {
    }, sb{};
    // Equal only for two plain files with the same device and inode. A device handle, or a failed
    // fstat, never matches.
    return a.kind == platform::HandleKind::file && b.kind == platform::HandleKind::file &&
           ::fstat(a.fd, &sa) == 0 && ::fstat(b.fd, &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// After a block command, whatever it did: the part again from the file, the size again.
void reread_shown_part(HexEditor& hex) {
    // The cursor is kept across the re-read and then clamped, because the part may now hold fewer
    // bytes.
    const int row = hex.row, col = hex.col, digit = hex.digit;
    retake_size(hex);
    read_part(hex, hex.part_index);
    hex.row = row;
    hex.col = col;
    hex.digit = digit;
    clamp_cursor(hex);
    hex.ui->redraw();
}

// Copies everything `source` holds (`length` bytes, taken once) over the current file from
// the cursor on and marks what was written as the block. A source that is the current file
// itself is copied through a temporary file first, so that its growth is never read back.
CopyResult write_over_file(HexEditor& hex, platform::DevHandle& source, std::uint64_t length,
                           const std::string& source_name) {
    CopyResult result;
    // The copy lands at the cursor; the block begins there, as a 1-based field.
    const std::uint64_t start = cursor_offset(hex);
    hex.block_begin = {hex.part_index, cursor_byte(hex) + 1};
    platform::DevHandle staged;
    platform::DevHandle* from = &source;
    // Without staging, writing the file from the cursor could overwrite bytes of the source not
    // yet read, or grow the file into them.
    if (same_file(source, hex.handle)) {
        const int fd = open_hex_temp_file();
        if (fd < 0) {
            hex.ui->message(std::string(files::kTempFileFailed));
            hex.ui->beep();
            result.write_failed = true;
            return result;
        }
        staged = temp_handle(fd);
        const CopyResult staging = copy_bytes(source, 0, staged, 0, length, false);
        if (staging.read_failed || staging.write_failed) {
            report_copy_failure(hex, staging, source_name, "temporary file");
            close_quietly(staged);
            return staging;
        }
        from = &staged;
    }
    // Chunk boundaries follow the target's offsets, so the edited disk is written in whole
    // 2048-byte sectors.
    result = copy_bytes(*from, 0, hex.handle, std::int64_t(start), length, true);
    close_quietly(staged);
    if (result.read_failed || result.write_failed)
        report_copy_failure(hex, result, source_name, hex.file_name);
    // The block covers only what was written, even after a failure. End fields are one past the
    // last byte plus 1. Example: start 10 with 5 bytes written gives last 14, end field 16 and
    // begin field 11, so hex_block_range yields offset 10 with count 5.
    if (result.written > 0) {
        const std::uint64_t last = start + result.written - 1;
        hex.block_end = {last / kPartSize, int(last % kPartSize) + 2};
        hex.last_change = {true, last / kPartSize, int(last % kPartSize)};
    }
    return result;
}

// The bytes of a file put in at the cursor through the piece table: they are held in memory
// until the save, so a file larger than kMaxHeldFile is refused.
constexpr std::uint64_t kMaxHeldFile = std::uint64_t{256} << 20;

void insert_file_held(HexEditor& hex, platform::DevHandle& source, const std::string& name) {
    // The length is taken before reading, and exactly that many bytes are read.
    const std::uint64_t length = platform::file_length(source);
    if (length > kMaxHeldFile) {
        hex.ui->message(
            platform::format_name("File too large to insert (256 MiB at most): \"%-.40s\"", name));
        hex.ui->beep();
        return;
    }
    // The whole file is read into memory before anything is inserted, so a read failure inserts
    // nothing.
    std::string bytes(std::size_t(length), '\0');
    const CopyResult r = [&] {
        CopyResult result;
        std::size_t got = 0;
        while (got < bytes.size()) {
            const std::int64_t n =
                platform::dev_read(source, bytes.data() + got, bytes.size() - got);
            if (n <= 0) {
                result.read_failed = true;
                result.error = n < 0 ? errno : 0;
                return result;
            }
            got += std::size_t(n);
        }
        return result;
    }();
    if (r.read_failed) {
        report_copy_failure(hex, r, name, hex.file_name);
        return;
    }
    // The bytes join the piece table at the cursor; the file itself is only written by the save.
    hex_put_bytes_held(hex, bytes);
    hex.ui->message(platform::format_name("File \"%-.63s\" inserted", name));
}

} // namespace

int open_hex_temp_file() {
    std::string dir = files::temp_directory();
    // Ensures a separator before the file-name pattern; an empty directory name becomes "/".
    if (dir.empty() || dir.back() != '/') dir += '/';
    for (const std::string& pattern :
         {dir + "koXXXXXX", std::string("/usr/tmp/koXXXXXX"), std::string("koXXXXXX")}) {
        // mkstemp rewrites the X's in place, so it needs a writable, NUL-ended copy of the
        // pattern.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = ::mkstemp(name.data());
        if (fd < 0) continue;
        // Nobody needs the name: the file lives as long as the descriptor.
        platform::remove_quietly(name.data());
        return fd;
    }
    return -1;
}

void hex_block_begin(HexEditor& hex) {
    // Fields are 1-based: field 0 means not marked, and hex_block_range subtracts 1 again.
    hex.block_begin = {hex.part_index, cursor_byte(hex) + 1};
    hex.ui->redraw();
}

void hex_block_end(HexEditor& hex) {
    // The end field is exclusive. On the high digit the cursor's byte is left out of the block; on
    // the low digit it is included. Example: begin at byte 3 (field 4) and cursor on byte 7 gives
    // field 8, covering bytes 3–6; on the low digit it gives field 9, covering bytes 3–7.
    const int low_digit = (hex.hex_field && hex.digit == 1) ? 1 : 0;
    hex.block_end = {hex.part_index, cursor_byte(hex) + 1 + low_digit};
    hex.ui->redraw();
}

void hex_block_unset(HexEditor& hex) {
    hex.block_begin = {};
    hex.block_end = {};
    hex.ui->redraw();
}

HexByteRange hex_block_range(const HexEditor& hex) {
    if (!hex_block_marked(hex)) return {};
    // Example: begin {0, 4} and end {0, 9} give offset 3 and count 5. Across parts, each part adds
    // kPartSize.
    const std::uint64_t begin =
        hex.block_begin.part * kPartSize + std::uint64_t(hex.block_begin.field);
    const std::uint64_t end = hex.block_end.part * kPartSize + std::uint64_t(hex.block_end.field);
    return {begin - 1, end - begin};
}

void hex_copy_block(HexEditor& hex) {
    if (hex.pieces_held || hex.insert_mode) {
        hex_copy_block_held(hex);
        return;
    }
    if (!hex_block_marked(hex)) {
        hex_status(hex, nullptr);
        return;
    }
    hex.ui->progress("Copying block ...");
    const HexByteRange range = hex_block_range(hex);
    const int fd = open_hex_temp_file();
    if (fd < 0) {
        hex.ui->message(std::string(files::kTempFileFailed));
        hex.ui->beep();
        return;
    }
    platform::DevHandle temp = temp_handle(fd);
    // The block is staged first, so copying it to a cursor inside or near the block never reads
    // bytes already overwritten.
    const CopyResult staged = copy_bytes(hex.handle, range.offset, temp, 0, range.count, false);
    if (staged.read_failed || staged.write_failed) {
        report_copy_failure(hex, staged, hex.file_name, "temporary file");
    } else {
        const CopyResult r = write_over_file(hex, temp, range.count, "temporary file");
        // The status is refreshed only on success, so an error message stays visible.
        if (!r.read_failed && !r.write_failed) hex_status(hex, nullptr);
    }
    close_quietly(temp);
    reread_shown_part(hex);
}

void hex_read_file(HexEditor& hex) {
    std::string name;
    if (!hex.ui->ask_file_name("File to insert", name) || name.empty()) return;
    hex.ui->progress(platform::format_name("Inserting file \"%-.58s\" ...", name));
    platform::DevHandle source = platform::dev_open(name.c_str(), O_RDONLY);
    if (!platform::is_open(source)) {
        hex.ui->message(read_error_message(name, errno));
        hex.ui->beep();
        return;
    }
    if (hex.pieces_held || hex.insert_mode) {
        insert_file_held(hex, source, name);
        close_quietly(source);
        return;
    }
    // The listener holding this file as text is told before the file is overwritten.
    if (hex.held_as_text) hex.ui->text_changed();
    const std::uint64_t length = platform::file_length(source);
    const CopyResult r = write_over_file(hex, source, length, name);
    close_quietly(source);
    reread_shown_part(hex);
    if (!r.read_failed && !r.write_failed) {
        hex.ui->message(platform::format_name("File \"%-.63s\" inserted", name));
    }
}

void hex_save_block(HexEditor& hex, bool append) {
    if (!hex_block_marked(hex)) {
        hex.ui->message("First mark a block !");
        hex.ui->beep();
        return;
    }
    std::string name;
    if (!hex.ui->ask_file_name(append ? "File to append to" : "File to save", name) || name.empty())
        return;
    struct stat st {};
    // Only a new, non-device target that already exists asks before overwriting; appending never
    // asks.
    if (!append && !platform::is_device_name(name) && ::stat(name.c_str(), &st) == 0 &&
        hex.ui->ask_yes_no_escape("File already exists!\nOverwrite ?") != kHexYes)
        return;
    hex.ui->progress(platform::format_name(append ? "Appending block to file \"%-.50s\" ..."
                                                  : "Saving block in file \"%-.53s\" ...",
                                           name));
    const HexByteRange range = hex_block_range(hex);
    // The target may be the file being edited: the block goes through a temporary file
    // before the target is truncated or grows.
    platform::DevHandle staged;
    platform::DevHandle* from = &hex.handle;
    std::uint64_t from_offset = range.offset;
    {
        // A trial open tells whether the target is the edited file; if it cannot be opened, it is
        // taken to be another file.
        platform::DevHandle probe = platform::dev_open(name.c_str(), O_RDONLY);
        const bool same = platform::is_open(probe) && same_file(probe, hex.handle);
        close_quietly(probe);
        // Held edits are not in the file: the block is read through them.
        if (same || hex.pieces_held) {
            const int fd = open_hex_temp_file();
            if (fd < 0) {
                hex.ui->message(std::string(files::kTempFileFailed));
                hex.ui->beep();
                return;
            }
            staged = temp_handle(fd);
            const CopyResult r = hex.pieces_held ? copy_held(hex, range, staged)
                                                 : copy_bytes(hex.handle, range.offset, staged, 0,
                                                              range.count, false);
            if (r.read_failed || r.write_failed) {
                report_copy_failure(hex, r, hex.file_name, "temporary file");
                close_quietly(staged);
                return;
            }
            from = &staged;
            from_offset = 0;
        }
    }
    // Appending writes at the end through O_APPEND, which is why copy_bytes gets −1 as the target
    // offset.
    const int flags = O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC);
    platform::DevHandle target = platform::dev_open(name.c_str(), flags, 0666);
    if (!platform::is_open(target)) {
        hex.ui->message("Unable to open file");
        hex.ui->beep();
        close_quietly(staged);
        return;
    }
    const CopyResult r =
        copy_bytes(*from, from_offset, target, append ? -1 : 0, range.count, false);
    close_quietly(staged);
    // The close result is checked because a write error can first show at close.
    const bool closed_ok = platform::dev_close(target) == 0;
    if (r.read_failed || r.write_failed) {
        // The source named is the file actually read from: the edited file, or the staging file.
        report_copy_failure(hex, r, from == &hex.handle ? hex.file_name : "temporary file", name);
    } else if (!closed_ok) {
        hex.ui->message(files::write_error_message("writing", name, errno));
        hex.ui->beep();
    } else {
        hex.ui->message(platform::format_name(
            append ? "Block appended to file \"%-.55s\"" : "Block saved in file \"%-.58s\"", name));
    }
    reread_shown_part(hex);
}

} // namespace ko::hex
