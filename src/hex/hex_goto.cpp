/*
 * Moves the hex view to another part of the file for the page, file begin and end, goto, last
 * change and marker commands. Each command goes through read_part, next_part, previous_part,
 * goto_byte or goto_position, then puts the cursor back on a byte that exists, either by
 * cursor_home_if_unreachable or clamp_cursor. Moves that depend on the file's end first take the
 * size again through follow_file_end. Typed numbers are read by parse_block_number and
 * parse_byte_number into a NumberText outcome, which decides whether to move, warn or ask again.
 */
#include "hex/hex_goto.hpp"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "hex/hex_cursor.hpp"
#include "platform/ascii_text.hpp"

namespace ko::hex {

namespace {

// After the part changes, the cursor keeps its row and column only while the byte there still
// exists; otherwise it goes to the part's first byte. The half-byte digit is always reset to the
// first nibble.
void cursor_home_if_unreachable(HexEditor& hex) {
    if (cursor_byte(hex) + 1 > reachable_bytes(hex)) {
        hex.row = 0;
        hex.col = 0;
    }
    hex.digit = 0;
}

// Where a position lies, as the marker messages tell it.
struct Place {
    std::uint64_t block;
    int part;
    int byte;
};

// The block is the part's start offset divided by kBlockSize; the part is 1 when that start lies
// on a block boundary and 2 otherwise.
Place place_of(std::uint64_t part_index, int byte) {
    const std::uint64_t offset = part_index * kPartSize;
    return {offset / kBlockSize, offset % kBlockSize != 0 ? 2 : 1, byte};
}

// A file may have grown or shrunk since it was opened: its end is taken again before a move
// that depends on it. Unsaved bytes typed past the old end were saved or thrown away by the
// question before the command.
void follow_file_end(HexEditor& hex) {
    // The size is taken again only for a regular file whose size is known and whose shown part
    // holds no unsaved bytes.
    if (hex.handle.kind == platform::HandleKind::file && hex.size_known && !hex.sector_modified)
        retake_size(hex);
}

} // namespace

void hex_page_down(HexEditor& hex) {
    follow_file_end(hex);
    // A nonzero result from next_part leaves the view as it was, with no cursor fix and no redraw.
    if (next_part(hex) != 0) return;
    cursor_home_if_unreachable(hex);
    hex.ui->redraw();
}

void hex_page_up(HexEditor& hex) {
    if (previous_part(hex) != 0) return;
    cursor_home_if_unreachable(hex);
    hex.ui->redraw();
}

void hex_file_begin(HexEditor& hex, bool move_part) {
    // With `move_part` false, or when part 0 is already shown, nothing is read again, but the
    // cursor still goes to the part's first byte.
    if (move_part && hex.part_offset != 0) {
        read_part(hex, 0);
        cursor_home_if_unreachable(hex);
        hex.ui->redraw();
    }
    hex_part_begin(hex);
}

void hex_file_end(HexEditor& hex) {
    follow_file_end(hex);
    if (!hex.size_known) {
        hex.ui->message("End of device unknown !");
        hex.ui->beep();
        return;
    }
    // The last part is (size - 1) / kPartSize, so a size of exactly two parts gives index 1, not
    // an empty part 2. An empty file uses part 0, which keeps size - 1 from wrapping.
    read_part(hex, hex.file_size == 0 ? 0 : (hex.file_size - 1) / kPartSize);
    hex.digit = 0;
    hex_part_end(hex);
    clamp_cursor(hex);
    hex.ui->redraw();
}

NumberText parse_block_number(std::string_view text, std::uint64_t& value) {
    text = platform::trimmed(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return NumberText::not_number;
    std::uint64_t v = 0;
    bool overflow = false;
    for (const char c : text) {
        if (c < '0' || c > '9') return NumberText::not_number;
        const auto d = static_cast<std::uint64_t>(c - '0');
        // v * 10 + d fits only while v <= (max - d) / 10. The loop goes on after an overflow, so a
        // later non-digit still gives not_number rather than out_of_range.
        if (v > (std::numeric_limits<std::uint64_t>::max() - d) / 10) overflow = true;
        v = v * 10 + d;
    }
    // "-0" and "+0" both read as 0.
    if (overflow || (negative && v != 0)) return NumberText::out_of_range;
    value = v;
    return NumberText::number;
}

NumberText parse_byte_number(std::string_view text, std::uint64_t& value) {
    text = platform::trimmed(text);
    if (text.empty()) return NumberText::not_number;
    const bool negative = text.front() == '-';
    if (negative || text.front() == '+') text.remove_prefix(1);
    // A digit must follow the sign, so strtoull never skips blanks or reads a second sign; "- 5"
    // and "+-5" are not numbers.
    if (text.empty() || text.front() < '0' || text.front() > '9') return NumberText::not_number;
    const std::string copy(text);
    errno = 0;
    char* end = nullptr;
    // Base 0 reads "0x1F" as 31, "017" as 15 and "17" as 17.
    const unsigned long long v = std::strtoull(copy.c_str(), &end, 0);
    if (end == copy.c_str() || *end != '\0') return NumberText::not_number;
    if (errno == ERANGE || (negative && v != 0)) return NumberText::out_of_range;
    value = v;
    return NumberText::number;
}

void hex_goto_block_command(HexEditor& hex) {
    const std::uint64_t current = hex.part_offset / kBlockSize;
    std::uint64_t number = current;
    for (;;) {
        std::string answer = std::to_string(current);
        // Each prompt starts from the current block. Escape leaves `number` equal to `current`, so
        // the command ends at the check below. An illegal answer waits five seconds and asks
        // again.
        if (!hex.ui->ask_string("Give block number", nullptr, answer, 10)) break;
        const NumberText read = parse_block_number(answer, number);
        if (read == NumberText::number) break;
        if (read == NumberText::out_of_range) {
            hex.ui->message("Block out of range !");
            hex.ui->beep();
            return;
        }
        hex.ui->message("Illegal value");
        hex.ui->beep();
        hex.ui->wait_seconds(5);
    }
    if (number == current) return;
    // The block must hold a byte the cursor can reach: its first byte lies inside the size.
    const bool too_far = number > (std::numeric_limits<std::uint64_t>::max() - 1) / kBlockSize ||
                         (hex.size_known && number * kBlockSize + 1 > hex.file_size);
    // The screen row and column are restored after goto_byte, so the cursor keeps its place inside
    // the new part.
    const int row = hex.row, col = hex.col;
    if (too_far || !goto_byte(hex, number * kBlockSize)) {
        hex.ui->message("Block out of range !");
        hex.ui->beep();
        return;
    }
    hex.row = row;
    hex.col = col;
    cursor_home_if_unreachable(hex);
    hex.ui->redraw();
}

void hex_goto_byte_command(HexEditor& hex) {
    std::uint64_t offset = 0;
    for (;;) {
        // The last answer is offered again and kept even when it does not parse. An answer that is
        // not a number asks again without a message.
        std::string answer = hex.goto_byte_answer;
        if (!hex.ui->ask_string("Give byte number (dec (ddd), hex (0xhh), oct (0ooo))", nullptr,
                                answer, 13))
            return;
        hex.goto_byte_answer = answer;
        if (platform::trimmed(answer).empty()) return;
        const NumberText read = parse_byte_number(answer, offset);
        if (read == NumberText::number) break;
        if (read == NumberText::out_of_range) {
            hex.ui->message("Byte out of range !");
            hex.ui->beep();
            return;
        }
    }
    goto_byte(hex, offset);
}

void hex_last_change(HexEditor& hex) {
    if (!hex.last_change.set) {
        hex.ui->message("Nothing changed !");
        hex.ui->beep();
        return;
    }
    // The cursor is clamped to the reachable bytes of the part it lands on.
    goto_position(hex, hex.last_change.part, hex.last_change.byte);
    clamp_cursor(hex);
}

void hex_set_marker(HexEditor& hex, int n) {
    if (n < 0 || n >= kMarkerCount) return;
    // A marker records the part index and the byte within it, not an absolute offset.
    hex.markers[std::size_t(n)] = {true, hex.part_index, cursor_byte(hex)};
    const Place p = place_of(hex.part_index, cursor_byte(hex));
    char text[120];
    std::snprintf(text, sizeof text, "Marker %d set on Block %" PRIu64 "  Part %d  Byte %d", n,
                  p.block, p.part, p.byte);
    hex.ui->message(text);
}

void hex_go_marker(HexEditor& hex, int n) {
    if (n < 0 || n >= kMarkerCount) return;
    const HexMark& mark = hex.markers[std::size_t(n)];
    char text[120];
    if (!mark.set) {
        std::snprintf(text, sizeof text, "First set marker %d !", n);
        hex.ui->message(text);
        hex.ui->beep();
        return;
    }
    goto_position(hex, mark.part, mark.byte);
    clamp_cursor(hex);
    const Place p = place_of(hex.part_index, cursor_byte(hex));
    std::snprintf(text, sizeof text, "Marker %d on Block %" PRIu64 "  Part %d  Byte %d", n, p.block,
                  p.part, p.byte);
    hex.ui->message(text);
}

} // namespace ko::hex
