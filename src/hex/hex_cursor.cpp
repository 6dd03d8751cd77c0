/*
 * Moves the hex editor's cursor over a part laid out as kRowBytes rows of kRowBytes bytes, and
 * types bytes over the file's bytes there. The cursor is row, column and, in the hex field, which
 * digit. Moves wrap around the part and skip bytes the part cannot reach. Right moves row by row,
 * while down and up move column by column. Typing in place records an undo entry, updates the
 * part, then moves right; with pieces held or in insert mode, it goes to hex_type_held instead.
 */
#include "hex/hex_cursor.hpp"

#include "hex/hex_edits.hpp"
#include "platform/text_fit.hpp"

namespace ko::hex {

namespace {

bool reachable(const HexEditor& hex, int row, int col) {
    // The byte index row × kRowBytes + col must lie below reachable_bytes.
    return row * kRowBytes + col + 1 <= reachable_bytes(hex);
}

int hex_value(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

void hex_right(HexEditor& hex) {
    // In the hex field, the high digit first moves to the low digit of the same byte.
    if (hex.hex_field && hex.digit == 0) {
        hex.digit = 1;
        return;
    }
    hex.digit = 0;
    if (hex.col < kRowBytes - 1 && reachable(hex, hex.row, hex.col + 1)) {
        ++hex.col;
    } else if (hex.row < kRowBytes - 1 && reachable(hex, hex.row + 1, 0)) {
        ++hex.row;
        hex.col = 0;
    } else {
        hex.row = 0;
        hex.col = 0;
    }
}

void hex_left(HexEditor& hex) {
    if (hex.hex_field && hex.digit == 1) {
        hex.digit = 0;
        return;
    }
    if (hex.col > 0) {
        --hex.col;
    } else if (hex.row > 0) {
        --hex.row;
        hex.col = kRowBytes - 1;
    } else {
        hex.row = kRowBytes - 1;
        hex.col = kRowBytes - 1;
    }
    // Moving left in the hex field lands on the new byte's low digit, mirroring hex_right.
    hex.digit = hex.hex_field ? 1 : 0;
}

void hex_down(HexEditor& hex) {
    if (hex.row < kRowBytes - 1 && reachable(hex, hex.row + 1, hex.col)) {
        ++hex.row;
    } else if (hex.col < kRowBytes - 1 && reachable(hex, 0, hex.col + 1)) {
        hex.row = 0;
        ++hex.col;
    } else {
        hex.row = 0;
        hex.col = 0;
    }
}

void hex_up(HexEditor& hex) {
    if (hex.row > 0) {
        --hex.row;
        return;
    }
    if (hex.col > 0) {
        --hex.col;
        hex.row = kRowBytes - 1;
        // The cursor goes to the lowest reachable row of the previous column.
        while (hex.row > 0 && !reachable(hex, hex.row, hex.col))
            --hex.row;
        return;
    }
    hex.row = kRowBytes - 1;
    hex.col = kRowBytes - 1;
}

void hex_line_begin(HexEditor& hex) {
    hex.col = 0;
    hex.digit = 0;
}

void hex_line_end(HexEditor& hex) {
    hex.col = kRowBytes - 1;
    hex.digit = 0;
}

void hex_part_begin(HexEditor& hex) {
    hex.row = 0;
    hex.col = 0;
    hex.digit = 0;
}

void hex_part_end(HexEditor& hex) {
    hex.row = kRowBytes - 1;
    hex.col = kRowBytes - 1;
    hex.digit = 0;
}

void hex_switch_field(HexEditor& hex) {
    if (hex.hex_field) hex.digit = 0;
    hex.hex_field = !hex.hex_field;
}

void hex_type(HexEditor& hex, int character) {
    // Only byte values are refused on a read-only file; other codes still reach the command
    // handling below.
    if (character > 0 && character <= 255 && !hex.edit_allowed) {
        hex.ui->message(platform::format_name("\"%-.67s\" Read only", hex.file_name));
        hex.ui->beep();
        return;
    }
    if (hex.pieces_held || hex.insert_mode) {
        hex_type_held(hex, character);
        return;
    }
    if (character <= 0 || character > 255) {
        hex.ui->message("Unknown command !");
        hex.ui->beep();
        return;
    }
    const int byte = cursor_byte(hex);
    if (byte >= reachable_bytes(hex)) return; // the clamp keeps the cursor reachable
    const int old_value = byte < hex.valid ? hex.part[std::size_t(byte)] : 0;
    int value = character;
    if (hex.hex_field) {
        const int digit = hex_value(character);
        if (digit < 0) {
            hex.ui->message("Only hex digits are valid here !");
            hex.ui->beep();
            return;
        }
        // Example: old 0x3C; typing 'a' on the high digit gives 0xAC, on the low digit 0x3A.
        value = hex.digit == 0 ? (digit << 4) | (old_value & 0x0F) : (old_value & 0xF0) | digit;
    }
    // The undo entry keeps the old byte, its changed flag and the valid count, so undo can restore
    // all three. A new edit clears the redo list.
    hex.typed.push_back({cursor_offset(hex), static_cast<std::uint8_t>(value),
                         static_cast<std::uint8_t>(old_value), hex.changed[std::size_t(byte)],
                         hex.valid});
    hex.untyped.clear();
    hex.part[std::size_t(byte)] = static_cast<std::uint8_t>(value);
    // Typing just past the valid bytes extends the part. A plain file of known size grows by one.
    if (byte >= hex.valid) {
        hex.valid = byte + 1;
        if (hex.size_known && hex.handle.kind == platform::HandleKind::file) ++hex.file_size;
    }
    hex.changed[std::size_t(byte)] = true;
    hex.last_change = {true, hex.part_index, byte};
    hex.sector_modified = true;
    if (hex.held_as_text) hex.ui->text_changed();
    hex.ui->redraw();
    hex_right(hex);
}

} // namespace ko::hex
