#include "hex/hex_edits.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "hex/device_byte_io.hpp"
#include "hex/hex_blocks.hpp"
#include "hex/hex_cursor.hpp"

namespace ko::hex {

namespace {

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void refuse(HexEditor& hex, const char* message) {
    hex.ui->message(message);
    hex.ui->beep();
}

// The byte at `offset` as the editor holds it; 0 past the end.
int held_byte(HexEditor& hex, std::uint64_t offset) {
    unsigned char b = 0;
    return hex.pieces.read(device_byte_source(piece_source(hex)), offset, &b, 1) == 1 ? b : 0;
}

void note_change(HexEditor& hex, std::uint64_t offset) {
    hex.last_change = {true, offset / kPartSize, int(offset % kPartSize)};
}

// The markers and the block stay on their bytes when bytes before them go in or out (by an
// edit of the pieces, its undo or its redo), as the text editor's markers follow its lines.
void follow_moved_bytes(HexEditor& hex) {
    const PieceTable::Change c = hex.pieces.take_last_change();
    if (c.removed == c.inserted) return;
    // A place behind the change moves with its byte; one inside the removed bytes goes to
    // the end of what came in their place. A block's end (just past its last byte) at the
    // change stays, so that bytes put in behind the block do not join it.
    const auto moved = [&c](std::uint64_t at, bool end) {
        if (at < c.offset || (end && at == c.offset)) return at;
        if (at >= c.offset + c.removed) return at - c.removed + c.inserted;
        return c.offset + std::min(at - c.offset, c.inserted);
    };
    for (HexMark& mark : hex.markers) {
        if (!mark.set) continue;
        const std::uint64_t at = moved(mark.part * kPartSize + std::uint64_t(mark.byte), false);
        mark.part = at / kPartSize;
        mark.byte = int(at % kPartSize);
    }
    // A block end's field is its byte number + 1.
    for (HexBlockEnd* end : {&hex.block_begin, &hex.block_end}) {
        if (end->field == 0) continue;
        const std::uint64_t at = end->part * kPartSize + std::uint64_t(end->field) - 1;
        const std::uint64_t to = moved(at, end == &hex.block_end);
        if (to != at) *end = {to / kPartSize, int(to % kPartSize) + 1};
    }
}

} // namespace

ByteSource hex_byte_source(HexEditor& hex) {
    if (!hex.pieces_held) return device_byte_source(hex.handle);
    return {[&hex](std::int64_t offset, unsigned char* into, std::size_t count) {
        return hex.pieces.read(device_byte_source(piece_source(hex)), std::uint64_t(offset), into,
                               count);
    }};
}

PositionedWrite hex_byte_writer(HexEditor& hex) {
    if (!hex.pieces_held) return device_byte_writer(hex.handle);
    return [&hex](std::int64_t offset, std::string_view bytes) {
        hex.pieces.overwrite(std::uint64_t(offset), bytes);
        return true;
    };
}

std::uint64_t held_size(HexEditor& hex) {
    return hex.pieces_held ? hex.pieces.size() : platform::file_length(hex.handle);
}

namespace {

bool is_own_regular_file(const HexEditor& hex) {
    struct stat st {};
    return hex.handle.kind == platform::HandleKind::file && ::fstat(hex.handle.fd, &st) == 0 &&
           S_ISREG(st.st_mode);
}

} // namespace

bool insertion_allowed(HexEditor& hex) {
    if (!hex.edit_allowed) {
        refuse(hex, "Unknown command !");
        return false;
    }
    if (hex.held_as_text) {
        refuse(hex, kTextCopyMessage);
        return false;
    }
    if (!is_own_regular_file(hex)) {
        refuse(hex, kFixedSizeMessage);
        return false;
    }
    return true;
}

bool hold_pieces(HexEditor& hex) {
    if (hex.pieces_held) return true;
    if (!insertion_allowed(hex)) return false;
    // The history kept past the last save goes on: the file holds its bytes.
    if (!hex.history_kept) hex.pieces.reset(platform::file_length(hex.handle));
    hex.history_kept = false;
    // The part's typed bytes become steps of the history, in typing order: one per byte, one
    // for the bytes of a value written at once.
    for (std::size_t i = 0; i < hex.typed.size();) {
        std::string bytes(1, static_cast<char>(hex.typed[i].value));
        std::size_t j = i + 1;
        for (; j < hex.typed.size() && hex.typed[j].joined; ++j)
            bytes += static_cast<char>(hex.typed[j].value);
        hex.pieces.overwrite(hex.typed[i].offset, bytes);
        i = j;
    }
    hex.pieces_held = true;
    const int row = hex.row, col = hex.col, digit = hex.digit;
    read_part(hex, hex.part_index);
    retake_size(hex);
    hex.row = row;
    hex.col = col;
    hex.digit = digit;
    clamp_cursor(hex);
    return true;
}

void show_edited(HexEditor& hex, std::uint64_t offset, int digit) {
    retake_size(hex);
    const std::uint64_t last = hex.file_size > 0 ? hex.file_size - 1 : 0;
    offset = std::min(offset, last);
    read_part(hex, offset / kPartSize);
    const int byte = int(offset % kPartSize);
    hex.row = byte / kRowBytes;
    hex.col = byte % kRowBytes;
    hex.digit = hex.hex_field ? digit : 0;
    clamp_cursor(hex);
    hex.ui->redraw();
}

void hex_toggle_insert(HexEditor& hex) {
    if (!hex.insert_mode && !insertion_allowed(hex)) return;
    hex.insert_mode = !hex.insert_mode;
    hex_status(hex, nullptr);
}

void hex_type_held(HexEditor& hex, int character) {
    if (character <= 0 || character > 255 || !hex.edit_allowed) {
        refuse(hex, "Unknown command !");
        return;
    }
    int digit_value = -1;
    if (hex.hex_field) {
        digit_value = hex_value(character);
        if (digit_value < 0) {
            refuse(hex, "Only hex digits are valid here !");
            return;
        }
    }
    if (!hold_pieces(hex)) return;
    const std::uint64_t offset = cursor_offset(hex);
    // A new byte starts at the high digit (or in the character field); the low digit
    // finishes the byte just begun.
    const bool inserting = hex.insert_mode && (!hex.hex_field || hex.digit == 0);
    const int old_value = inserting ? 0 : held_byte(hex, offset);
    int value = character;
    if (hex.hex_field)
        value = hex.digit == 0 ? (digit_value << 4) | (old_value & 0x0F)
                               : (old_value & 0xF0) | digit_value;
    const char b = static_cast<char>(value);
    if (inserting)
        hex.pieces.insert(offset, std::string_view(&b, 1));
    else
        hex.pieces.overwrite(offset, std::string_view(&b, 1));
    follow_moved_bytes(hex);
    note_change(hex, offset);
    if (hex.hex_field && hex.digit == 0)
        show_edited(hex, offset, 1);
    else
        show_edited(hex, offset + 1, 0);
}

void hex_delete_byte(HexEditor& hex, bool before_cursor) {
    if (!hold_pieces(hex)) return;
    std::uint64_t offset = cursor_offset(hex);
    if (before_cursor) {
        if (offset == 0) return;
        --offset;
    }
    if (offset >= hex.pieces.size()) return;
    hex.pieces.erase(offset, 1);
    follow_moved_bytes(hex);
    note_change(hex, offset);
    show_edited(hex, offset, 0);
}

void hex_delete_block(HexEditor& hex) {
    if (!hex_block_marked(hex)) {
        refuse(hex, "First mark a block !");
        return;
    }
    if (!hold_pieces(hex)) return;
    const HexByteRange range = hex_block_range(hex);
    hex.pieces.erase(range.offset, range.count);
    follow_moved_bytes(hex);
    hex.block_begin = {};
    hex.block_end = {};
    note_change(hex, range.offset);
    show_edited(hex, range.offset, 0);
}

void hex_copy_block_held(HexEditor& hex) {
    if (!hex_block_marked(hex)) {
        hex_status(hex, nullptr);
        return;
    }
    if (!hold_pieces(hex)) return;
    const HexByteRange range = hex_block_range(hex);
    const std::uint64_t at = cursor_offset(hex);
    const std::uint64_t size = hex.pieces.size();
    const std::uint64_t replaced =
        hex.insert_mode || at >= size ? 0 : std::min(range.count, size - at);
    hex.pieces.copy_range(at, replaced, range.offset, range.count);
    follow_moved_bytes(hex);
    if (range.count > 0) {
        const std::uint64_t last = at + range.count - 1;
        hex.block_begin = {at / kPartSize, int(at % kPartSize) + 1};
        hex.block_end = {last / kPartSize, int(last % kPartSize) + 2};
        note_change(hex, last);
    }
    show_edited(hex, at, 0);
}

void hex_put_bytes_held(HexEditor& hex, std::string_view bytes) {
    if (!hold_pieces(hex)) return;
    const std::uint64_t at = cursor_offset(hex);
    if (hex.insert_mode)
        hex.pieces.insert(at, bytes);
    else
        hex.pieces.overwrite(at, bytes);
    follow_moved_bytes(hex);
    if (!bytes.empty()) {
        const std::uint64_t last = at + bytes.size() - 1;
        hex.block_begin = {at / kPartSize, int(at % kPartSize) + 1};
        hex.block_end = {last / kPartSize, int(last % kPartSize) + 2};
        note_change(hex, last);
    }
    show_edited(hex, at, 0);
}

bool hex_overwrite_bytes(HexEditor& hex, std::uint64_t offset, std::string_view bytes) {
    if (bytes.empty()) return true;
    if (hex.pieces_held) {
        hex.pieces.overwrite(offset, bytes);
        follow_moved_bytes(hex);
        note_change(hex, offset + bytes.size() - 1);
        const int row = hex.row, col = hex.col, digit = hex.digit;
        show_edited(hex, offset, 0);
        hex.row = row;
        hex.col = col;
        hex.digit = digit;
        hex.ui->redraw();
        return true;
    }
    if (offset < hex.part_offset ||
        offset + bytes.size() > hex.part_offset + std::uint64_t(hex.valid)) {
        // The part buffer holds only the shown part: bytes that go on into the next one are
        // written through the pieces, where a file of its own may hold its edits.
        if (hex.held_as_text || !is_own_regular_file(hex)) {
            refuse(hex, kPartEndMessage);
            return false;
        }
        return hold_pieces(hex) && hex_overwrite_bytes(hex, offset, bytes);
    }
    hex.untyped.clear();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = std::size_t(offset - hex.part_offset + i);
        hex.typed.push_back({offset + i, static_cast<std::uint8_t>(bytes[i]), hex.part[byte],
                             hex.changed[byte], hex.valid, i > 0});
        hex.part[byte] = static_cast<std::uint8_t>(bytes[i]);
        hex.changed[byte] = true;
    }
    note_change(hex, offset + bytes.size() - 1);
    hex.sector_modified = true;
    if (hex.held_as_text) hex.ui->text_changed();
    hex.ui->redraw();
    return true;
}

namespace {

// Puts the cursor on byte `offset` of the shown part, high digit.
void cursor_to(HexEditor& hex, std::uint64_t offset) {
    const int byte = int(offset - hex.part_offset);
    hex.row = byte / kRowBytes;
    hex.col = byte % kRowBytes;
    hex.digit = 0;
}

// Overwrite mode keeps its parts: an undo takes back a byte typed over the shown part, in the
// part buffer, and the part is saved or left as before.
void undo_typed(HexEditor& hex) {
    // The bytes of a value written at once go back together.
    while (hex.typed.back().joined) {
        const TypedByte t = hex.typed.back();
        hex.typed.pop_back();
        const auto byte = std::size_t(t.offset - hex.part_offset);
        hex.part[byte] = t.old_value;
        hex.changed[byte] = t.was_changed;
        hex.untyped.push_back(t);
    }
    const TypedByte t = hex.typed.back();
    hex.typed.pop_back();
    const auto byte = std::size_t(t.offset - hex.part_offset);
    hex.part[byte] = t.old_value;
    hex.changed[byte] = t.was_changed;
    if (t.old_valid < hex.valid) {
        hex.valid = t.old_valid;
        if (hex.size_known && hex.handle.kind == platform::HandleKind::file) --hex.file_size;
    }
    // Every byte typed since the part was read or saved is taken back: it is as on disk.
    hex.sector_modified = !hex.typed.empty();
    hex.untyped.push_back(t);
    cursor_to(hex, t.offset);
    if (hex.held_as_text) hex.ui->text_changed();
    hex.ui->redraw();
}

void redo_typed(HexEditor& hex) {
    const TypedByte t = hex.untyped.back();
    hex.untyped.pop_back();
    const auto byte = std::size_t(t.offset - hex.part_offset);
    hex.part[byte] = t.value;
    hex.changed[byte] = true;
    if (int(byte) >= hex.valid) {
        hex.valid = int(byte) + 1;
        if (hex.size_known && hex.handle.kind == platform::HandleKind::file) ++hex.file_size;
    }
    hex.sector_modified = true;
    hex.typed.push_back(t);
    note_change(hex, t.offset);
    while (!hex.untyped.empty() && hex.untyped.back().joined) {
        const TypedByte next = hex.untyped.back();
        hex.untyped.pop_back();
        const auto at = std::size_t(next.offset - hex.part_offset);
        hex.part[at] = next.value;
        hex.changed[at] = true;
        hex.typed.push_back(next);
        note_change(hex, next.offset);
    }
    cursor_to(hex, t.offset);
    if (hex.held_as_text) hex.ui->text_changed();
    hex.ui->redraw();
}

// An undo or redo with nothing typed over the shown part takes up the history kept past the
// last whole save, whose pieces hold the bytes the file has.
void take_up_kept_history(HexEditor& hex, bool redo) {
    if (hex.pieces_held || !hex.history_kept || hex.sector_modified || !hex.typed.empty() ||
        !hex.untyped.empty())
        return;
    if (redo ? !hex.pieces.can_redo() : !hex.pieces.can_undo()) return;
    hex.history_kept = false;
    hex.pieces_held = true;
}

} // namespace

void hex_undo(HexEditor& hex) {
    take_up_kept_history(hex, false);
    if (!hex.pieces_held) {
        if (hex.typed.empty())
            refuse(hex, "Nothing to undo");
        else
            undo_typed(hex);
        return;
    }
    if (!hex.pieces.can_undo()) {
        refuse(hex, "Nothing to undo");
        return;
    }
    const std::uint64_t at = hex.pieces.undo();
    follow_moved_bytes(hex);
    show_edited(hex, at, 0);
}

void hex_redo(HexEditor& hex) {
    take_up_kept_history(hex, true);
    if (!hex.pieces_held) {
        if (hex.untyped.empty())
            refuse(hex, "Nothing to redo");
        else
            redo_typed(hex);
        return;
    }
    if (!hex.pieces.can_redo()) {
        refuse(hex, "Nothing to redo");
        return;
    }
    const std::uint64_t at = hex.pieces.redo();
    follow_moved_bytes(hex);
    show_edited(hex, at, 0);
}

void drop_held_edits(HexEditor& hex) {
    if (!hex.pieces_held) return;
    hex.pieces.reset(0);
    hex.pieces_held = false;
    if (platform::is_open(hex.pieces_file)) platform::dev_close(hex.pieces_file);
    const std::uint64_t at = cursor_offset(hex);
    show_edited(hex, at, 0);
}

} // namespace ko::hex
