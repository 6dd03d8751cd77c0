/*
 * Keeps one 256-byte part of a file or device in a buffer and moves it around the file. Parts come
 * either through the piece table, while insertions or deletions are held, or straight from the
 * handle with a seek and a read loop. take_part installs a loaded buffer and clears the per-part
 * typing state, and write_part puts the buffer back at its offset. Navigation works out the target
 * first and then loads it; when the target cannot be shown, the previous part stays. hex_open must
 * come before hex_start.
 */
#include "hex/hex_editor.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "hex/device_byte_io.hpp"
#include "hex/hex_compare.hpp"
#include "hex/part_target.hpp"

namespace ko::hex {

namespace {

// The highest part index whose offset still fits a signed 64-bit file offset.
constexpr std::uint64_t kLastPartIndex =
    static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / kPartSize - 1;

// Reads part `index` without touching the editor's view: the byte count in `count`, false
// when the seek or the read failed.
bool load_part(HexEditor& hex, std::uint64_t index, std::array<std::uint8_t, kPartSize>& buffer,
               int& count) {
    count = 0;
    // The index is checked before it is multiplied: up to kLastPartIndex, the part's last byte
    // lies below 2^63 − 256, so the offset fits a signed 64-bit value.
    if (index > kLastPartIndex) return false;
    const auto offset = static_cast<std::int64_t>(index * kPartSize);
    // With pieces held, the piece table supplies the bytes: unchanged ranges come from
    // piece_source and typed or inserted bytes from the table itself.
    if (hex.pieces_held) {
        const std::int64_t n = hex.pieces.read(device_byte_source(piece_source(hex)),
                                               std::uint64_t(offset), buffer.data(), kPartSize);
        if (n < 0) return false;
        count = static_cast<int>(n);
        return true;
    }
    // Reading goes on only when the seek landed exactly on the part's offset.
    if (platform::dev_seek(hex.handle, offset, SEEK_SET) != offset) return false;
    // A single read may return fewer bytes, so the loop keeps reading until 256 bytes arrive or a
    // read returns 0. An error after some bytes keeps them as a short part; an error before any
    // byte fails the load.
    while (count < kPartSize) {
        const std::int64_t n =
            platform::dev_read(hex.handle, buffer.data() + count, std::size_t(kPartSize - count));
        if (n < 0) return count > 0;
        if (n == 0) break;
        count += static_cast<int>(n);
    }
    return true;
}

void show_read_failure(HexEditor& hex) {
    hex.ui->message("Unable to read sector");
    hex.ui->wait_seconds(2);
}

// Bytes of the shown part that were typed or read in since the last save show as changed.
void mark_added_bytes(HexEditor& hex) {
    // `at` is each piece's start among the held bytes. Example: part_offset 256, an added piece at
    // 200 of length 100 marks changed[0] to changed[43].
    std::uint64_t at = 0;
    const std::uint64_t end = hex.part_offset + kPartSize;
    for (const Piece& p : hex.pieces.pieces()) {
        if (at >= end) break;
        const std::uint64_t p_end = at + p.length;
        if (p.added && p_end > hex.part_offset) {
            const std::uint64_t from = std::max(at, hex.part_offset);
            for (std::uint64_t n = from; n < std::min(p_end, end); ++n)
                hex.changed[std::size_t(n - hex.part_offset)] = true;
        }
        at = p_end;
    }
}

// Makes `buffer` the shown part `index`; the typed-byte records go with the old part.
void take_part(HexEditor& hex, std::uint64_t index,
               const std::array<std::uint8_t, kPartSize>& buffer, int count) {
    hex.part_index = index;
    hex.part_offset = index * kPartSize;
    hex.part = buffer;
    hex.valid = count;
    // Both counts start equal; typing past the end raises only `valid`.
    hex.disk_valid = count;
    hex.changed.fill(false);
    hex.sector_modified = false;
    // The typed and undone records hold offsets in the old part, so they cannot follow the new
    // one.
    hex.typed.clear();
    hex.untyped.clear();
    if (hex.pieces_held) mark_added_bytes(hex);
}

bool is_regular_file(const platform::DevHandle& handle) {
    struct stat st {};
    // Only a file-kind handle that fstat reports as a regular file counts; devices, pipes and a
    // failed fstat do not.
    return handle.kind == platform::HandleKind::file && ::fstat(handle.fd, &st) == 0 &&
           S_ISREG(st.st_mode);
}

} // namespace

void retake_size(HexEditor& hex) {
    if (hex.pieces_held) {
        // While pieces are held, their size is the file's size.
        hex.file_size = hex.pieces.size() + std::uint64_t(hex.extra);
        hex.size_known = true;
        return;
    }
    const std::uint64_t length = platform::file_length(hex.handle);
    // A zero length from anything but a regular file means an unknown size, so the old size stays.
    if (length > 0 || is_regular_file(hex.handle)) {
        hex.file_size = length + std::uint64_t(hex.extra);
        hex.size_known = true;
    }
}

void hex_open(HexEditor& hex, platform::DevHandle handle, const std::string& file_name, HexUi& ui,
              bool edit_allowed, bool held_as_text) {
    // The whole state is reset so that nothing from a file shown before is left.
    hex = HexEditor{};
    hex.handle = handle;
    hex.file_name = file_name;
    hex.ui = &ui;
    hex.edit_allowed = edit_allowed;
    hex.held_as_text = held_as_text;
    const bool regular = is_regular_file(hex.handle);
    // The extra position lets the cursor stand just past the data so that typing appends. Example:
    // a 10-byte editable file gets file_size 11.
    hex.extra = (regular && edit_allowed) ? 1 : 0;
    const std::uint64_t length = platform::file_length(hex.handle);
    // A regular file knows its size even when it is empty; a device or pipe that reports
    // no size has an unknown end.
    hex.size_known = regular || length > 0;
    hex.file_size = hex.size_known ? length + std::uint64_t(hex.extra) : 0;
    take_disk_stamp(hex);
}

bool hex_start(HexEditor& hex, std::uint64_t start_offset) {
    if (goto_byte(hex, start_offset)) return true;
    if (start_offset != 0 && goto_byte(hex, 0)) return true;
    // An empty file that cannot grow still shows its (empty) first part.
    std::array<std::uint8_t, kPartSize> buffer{};
    int count = 0;
    // goto_byte refuses every offset once file_size is 0, which happens for an empty file without
    // the extra position; this path still shows its empty part 0.
    if (hex.size_known && hex.file_size == 0 && load_part(hex, 0, buffer, count)) {
        take_part(hex, 0, buffer, count);
        hex.row = hex.col = hex.digit = 0;
        return true;
    }
    return false;
}

int hex_close(HexEditor& hex) {
    // The compare file, the kept history and the pieces file are closed first; only the main
    // handle's close decides the result.
    compare_close(hex);
    forget_kept_history(hex);
    if (platform::is_open(hex.pieces_file)) platform::dev_close(hex.pieces_file);
    if (!platform::is_open(hex.handle)) return 0;
    return platform::dev_close(hex.handle);
}

platform::DevHandle& piece_source(HexEditor& hex) {
    // The pieces file is open after a whole save renamed a new file over the old one; otherwise
    // the unchanged ranges come from the handle.
    return platform::is_open(hex.pieces_file) ? hex.pieces_file : hex.handle;
}

const platform::DevHandle& piece_source(const HexEditor& hex) {
    return platform::is_open(hex.pieces_file) ? hex.pieces_file : hex.handle;
}

void forget_kept_history(HexEditor& hex) {
    if (!hex.history_kept) return;
    hex.history_kept = false;
    hex.pieces.reset(0);
    if (platform::is_open(hex.pieces_file)) platform::dev_close(hex.pieces_file);
}

int read_part(HexEditor& hex, std::uint64_t index) {
    std::array<std::uint8_t, kPartSize> buffer{};
    int count = 0;
    const bool ok = load_part(hex, index, buffer, count);
    // An index too large to load keeps the current part number, so part_offset stays valid while
    // the empty part is shown.
    if (index > kLastPartIndex) index = hex.part_index;
    take_part(hex, index, buffer, ok ? count : 0);
    if (!ok) show_read_failure(hex);
    return hex.valid;
}

int write_part(HexEditor& hex, bool report) {
    bool ok = true;
    // With no valid bytes nothing is written, yet the save still counts as done and disk_valid
    // becomes 0.
    if (hex.valid > 0) {
        // Deleted, replaced, cut short or written behind the editor's back: the user decides
        // whether the part goes over it; a file that is gone or another one gets the bytes of
        // the file the editor holds first.
        if (!disk_write_allowed(hex)) {
            hex_status(hex, nullptr);
            return 1;
        }
        if (part_target_changed(hex)) ok = renew_part_target(hex);
    }
    if (ok && hex.valid > 0) {
        const auto offset = static_cast<std::int64_t>(hex.part_offset);
        // A failed seek must never turn into a write at whatever position the handle has.
        ok = platform::dev_seek(hex.handle, offset, SEEK_SET) == offset &&
             platform::dev_write(hex.handle, hex.part.data(), std::size_t(hex.valid)) == hex.valid;
    }
    // disk_valid follows what the file now holds at this part.
    if (ok) hex.disk_valid = hex.valid;
    if (ok && hex.valid > 0) disk_written(hex);
    // The file no longer holds the bytes of a history kept past a whole save.
    if (ok && hex.valid > 0) forget_kept_history(hex);
    // Without `report`, the changed map and the typed records are left for the caller.
    if (!report) return ok ? 0 : 1;
    if (!ok) {
        hex.ui->message("Sector could not be written on disk");
        hex.ui->beep();
        hex.ui->wait_seconds(1);
        return 1;
    }
    hex.changed.fill(false);
    hex.sector_modified = false;
    hex.typed.clear();
    hex.untyped.clear();
    hex.ui->message("Sector saved");
    hex.ui->wait_seconds(1);
    hex.ui->redraw();
    return 0;
}

int ask_save_part(HexEditor& hex) {
    const int answer = hex.ui->ask_yes_no_escape("Sector has been changed!\nSave it?");
    if (answer == kHexYes) {
        if (write_part(hex, true) != 0) return kHexEscape;
        return kHexYes;
    }
    if (answer == kHexNo) {
        // The declined bytes must not linger in the buffer for a later save to write.
        const int row = hex.row, col = hex.col, digit = hex.digit;
        read_part(hex, hex.part_index);
        retake_size(hex);
        hex.row = row;
        hex.col = col;
        hex.digit = digit;
        // The part read again may be shorter than one typed past its end, so the cursor is pulled
        // back onto a reachable byte.
        clamp_cursor(hex);
        hex.ui->redraw();
        return kHexNo;
    }
    hex_status(hex, nullptr);
    return kHexEscape;
}

void goto_position(HexEditor& hex, std::uint64_t index, int byte) {
    read_part(hex, index);
    // The byte is clamped to 0 … 255 before it is split into row and column.
    byte = byte < 0 ? 0 : (byte >= kPartSize ? kPartSize - 1 : byte);
    hex.row = byte / kRowBytes;
    hex.col = byte % kRowBytes;
    hex.digit = 0;
    hex.ui->redraw();
}

int advance(HexEditor& hex, std::uint64_t count) {
    // This guard keeps part_offset + count from wrapping.
    if (count > std::numeric_limits<std::uint64_t>::max() - hex.part_offset) return 1;
    const std::uint64_t target = hex.part_offset + count;
    // The target must still be a byte of the file. Example: file_size 300, part_offset 256;
    // advancing by 256 gives 512, and 513 > 300 is refused.
    if (hex.size_known && target + 1 > hex.file_size) return 1;
    if (target / kPartSize > kLastPartIndex) return 1;
    hex.part_offset = target;
    hex.part_index = target / kPartSize;
    return 0;
}

int retreat(HexEditor& hex, std::uint64_t count) {
    // A step back past offset 0 is refused.
    if (count > hex.part_offset) return 1;
    hex.part_offset -= count;
    hex.part_index = hex.part_offset / kPartSize;
    return 0;
}

namespace {

// Shows the part after a step with advance/retreat, or puts everything back.
int step_part(HexEditor& hex, std::uint64_t old_index) {
    std::array<std::uint8_t, kPartSize> buffer{};
    int count = 0;
    const std::uint64_t index = hex.part_index;
    const bool ok = load_part(hex, index, buffer, count);
    const bool regular_known = hex.size_known && hex.handle.kind == platform::HandleKind::file;
    // For a device or a file of unknown size, an empty read means past the end. A regular file of
    // known size may show an empty part: a 256-byte file (file_size 257) shows part 1 with just
    // the extra position.
    if (!ok || (!regular_known && count == 0)) {
        hex.part_index = old_index;
        hex.part_offset = old_index * kPartSize;
        if (!ok) show_read_failure(hex);
        return 1;
    }
    take_part(hex, index, buffer, count);
    return 0;
}

} // namespace

int next_part(HexEditor& hex) {
    const std::uint64_t old = hex.part_index;
    if (advance(hex, kPartSize) != 0) return 1;
    return step_part(hex, old);
}

int previous_part(HexEditor& hex) {
    const std::uint64_t old = hex.part_index;
    if (retreat(hex, kPartSize) != 0) return 1;
    return step_part(hex, old);
}

bool goto_byte(HexEditor& hex, std::uint64_t offset) {
    const std::uint64_t index = offset / kPartSize;
    const int byte = static_cast<int>(offset % kPartSize);
    std::array<std::uint8_t, kPartSize> buffer{};
    int count = 0;
    // With a known size, an offset past it is refused before anything is read.
    bool ok = !(hex.size_known && offset >= hex.file_size) && load_part(hex, index, buffer, count);
    // The byte must be reachable, counting the extra position. Example: in a 10-byte file with
    // extra 1, offset 10 gives byte 10, and 11 ≤ 11 passes.
    ok = ok && byte + 1 <= std::min(count + hex.extra, kPartSize);
    if (!ok) {
        // A failure at byte 0 stays silent, so hex_start's fall back to offset 0 shows no message.
        if (byte != 0) hex.ui->message("Byte out of range !");
        return false;
    }
    take_part(hex, index, buffer, count);
    hex.row = byte / kRowBytes;
    hex.col = byte % kRowBytes;
    hex.digit = 0;
    hex.ui->redraw();
    return true;
}

int reachable_bytes(const HexEditor& hex) {
    return std::min(hex.valid + hex.extra, kPartSize);
}

void clamp_cursor(HexEditor& hex) {
    const int reachable = reachable_bytes(hex);
    if (hex.row * kRowBytes + hex.col + 1 <= reachable) return;
    // With no reachable byte, the cursor goes to byte 0.
    const int last = std::max(reachable, 1) - 1;
    hex.row = last / kRowBytes;
    hex.col = last % kRowBytes;
}

int cursor_byte(const HexEditor& hex) {
    return hex.row * kRowBytes + hex.col;
}

std::uint64_t cursor_offset(const HexEditor& hex) {
    return hex.part_offset + std::uint64_t(cursor_byte(hex));
}

namespace {

// Block ends and bytes compared as (part, field), part first.
bool before(std::uint64_t part_a, int field_a, std::uint64_t part_b, int field_b) {
    // Positions are ordered by part first, then by field.
    return part_a < part_b || (part_a == part_b && field_a < field_b);
}

} // namespace

bool hex_block_marked(const HexEditor& hex) {
    const HexBlockEnd& b = hex.block_begin;
    const HexBlockEnd& e = hex.block_end;
    return b.field != 0 && e.field != 0 && !before(e.part, e.field, b.part, b.field);
}

bool in_block(const HexEditor& hex, std::uint64_t index, int byte) {
    if (!hex_block_marked(hex)) return false;
    const HexBlockEnd& b = hex.block_begin;
    const HexBlockEnd& e = hex.block_end;
    // The begin is inclusive and the end's field exclusive. Example: begin {0,5} and end {0,9}
    // hold bytes 4 to 7.
    return !before(index, byte + 1, b.part, b.field) && before(index, byte + 1, e.part, e.field);
}

std::string hex_status_line(const HexEditor& hex) {
    const int byte = cursor_byte(hex);
    const std::uint64_t at = hex.part_offset + std::uint64_t(byte);
    char text[160];
    std::snprintf(text, sizeof text,
                  "Block: %" PRIu64 " Part: %d Byte: %d(%02X) - %" PRIu64 "(%" PRIX64 ") ",
                  hex.part_offset / kBlockSize, hex.part_offset % kBlockSize != 0 ? 2 : 1, byte,
                  static_cast<unsigned>(byte), at, at);
    // Insert mode is named before the file, as text mode names its typing mode.
    std::string line = text + std::string(hex.insert_mode ? "insert " : "") + hex.file_name;
    if (!hex.edit_allowed) line += " (Read-Only)";
    return line + compare_status(hex);
}

void hex_status(HexEditor& hex, const char* message) {
    // The compare data is refreshed before any message, not only before the status line.
    refresh_compare(hex);
    if (message && *message)
        hex.ui->message(message);
    else
        hex.ui->message(hex_status_line(hex));
}

} // namespace ko::hex
