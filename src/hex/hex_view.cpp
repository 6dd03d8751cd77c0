/*
 * Renders the shown part into an 80-by-18 grid of cells. The grid holds a header, then for each
 * row the displacement, the hex digit pairs and the ASCII characters with their attributes, plus
 * the caret's position. displacement_width and hex_digit_column fix the columns from the group
 * size, shared by drawing and caret. hex_scroll_offset picks the slice of the 80 columns that a
 * narrower window shows.
 */
#include "hex/hex_view.hpp"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace ko::hex {

namespace {

// Characters before column 0 or past the last column are dropped.
void put_text(std::vector<HexCell>& line, int column, const char* text) {
    for (; *text && column < kHexViewColumns; ++text, ++column)
        if (column >= 0) line[std::size_t(column)].byte = static_cast<std::uint8_t>(*text);
}

// DEL has no picture in any front end's font: it shows as "." like the control codes.
std::uint8_t ascii_shown(std::uint8_t byte, bool show_high) {
    // Bytes from 0x80 up show as themselves only when show_high is set.
    if (byte < 0x20 || byte == 0x7F || (byte >= 0x80 && !show_high)) return '.';
    return byte;
}

void put_header(std::vector<HexCell>& line, int group_size) {
    char text[128];
    // The two paddings always add up to 8. Group 1 gives 0 and 8, group 8 gives 7 and 1, so "Hex
    // codes" moves right as the displacement widens.
    std::snprintf(text, sizeof text,
                  "Displacement%*s                      Hex codes%*s               ASCII value",
                  8 - 8 / group_size, "", 8 / group_size, "");
    put_text(line, 0, text);
}

// The row's offset as "%04lu(%04lX)", or only "(%04X)" ending one column before the field's
// end when that does not fit.
void put_displacement(std::vector<HexCell>& line, std::uint64_t offset, int width) {
    char text[64];
    // For example, offset 256 gives "0256(0100)", ten characters, which fits the 16 columns of
    // group 1 (10 <= 15).
    const int length =
        std::snprintf(text, sizeof text, "%04" PRIu64 "(%04" PRIX64 ")", offset, offset);
    if (length <= width - 1) {
        put_text(line, 0, text);
        return;
    }
    const int hex_length = std::snprintf(text, sizeof text, "(%04" PRIX64 ")", offset);
    // Otherwise the hex form alone is placed so that it ends one column before the field's end.
    put_text(line, width - 1 - hex_length, text);
}

} // namespace

int displacement_width(int group_size) {
    // Group 1 gives 16, 2 gives 24, 4 gives 28, and 8 gives 30.
    return 32 - 16 / group_size;
}

int hex_digit_column(int c, int group_size) {
    // One blank is added per completed group: group 4, column 5 gives 28 + 10 + 1 = 39.
    return displacement_width(group_size) + 2 * c + c / group_size;
}

HexView render_hex_view(const HexEditor& hex) {
    // Any other group size is drawn as 1.
    const int group =
        (hex.group_size == 2 || hex.group_size == 4 || hex.group_size == 8) ? hex.group_size : 1;
    HexView view;
    view.lines.assign(kHexViewLines, std::vector<HexCell>(kHexViewColumns));
    put_header(view.lines[0], group);
    const int width = displacement_width(group);
    const int cursor = cursor_byte(hex);
    for (int r = 0; r < kRowBytes; ++r) {
        std::vector<HexCell>& line = view.lines[std::size_t(kHexFirstByteLine + r)];
        put_displacement(line, hex.part_offset + std::uint64_t(r * kRowBytes), width);
        for (int c = 0; c < kRowBytes; ++c) {
            const int n = r * kRowBytes + c;
            // Cells past hex.valid stay blank and are never marked changed.
            const bool valid = n < hex.valid;
            std::uint8_t attribute = kHexCellNormal;
            if (valid && hex.changed[std::size_t(n)]) attribute |= kHexCellChanged;
            bool swapped = in_block(hex, hex.part_index, n);
            const int x = hex_digit_column(c, group);
            char digits[3] = {' ', ' ', '\0'};
            if (valid)
                std::snprintf(digits, sizeof digits, "%02X", unsigned(hex.part[std::size_t(n)]));
            const std::uint8_t shown =
                valid ? ascii_shown(hex.part[std::size_t(n)], hex.show_high_chars) : ' ';
            // The inactive field shows the cursor's byte swapped: a shadow of the caret.
            const bool shadow = n == cursor;
            const std::uint8_t hex_attr =
                attribute | ((swapped != (shadow && !hex.hex_field)) ? kHexCellSwapped : 0);
            const std::uint8_t ascii_attr =
                attribute | ((swapped != (shadow && hex.hex_field)) ? kHexCellSwapped : 0);
            line[std::size_t(x)] = {static_cast<std::uint8_t>(digits[0]), hex_attr};
            line[std::size_t(x + 1)] = {static_cast<std::uint8_t>(digits[1]), hex_attr};
            line[std::size_t(kAsciiColumn + c)] = {shown, ascii_attr};
        }
    }
    view.caret_line = kHexFirstByteLine + hex.row;
    // In the hex field the caret sits on the high digit plus hex.digit.
    view.caret_column =
        hex.hex_field ? hex_digit_column(hex.col, group) + hex.digit : kAsciiColumn + hex.col;
    return view;
}

int hex_scroll_offset(int caret_column, int width, int current) {
    if (width >= kHexViewColumns || width <= 0) return 0;
    const int most = kHexViewColumns - width;
    // The present offset is first clamped to 0..most.
    int offset = current < 0 ? 0 : (current > most ? most : current);
    if (caret_column < offset) offset = caret_column;
    // For example, width 40, current 0 and caret 64 give offset 25, showing columns 25..64.
    if (caret_column >= offset + width) offset = caret_column - width + 1;
    return offset < 0 ? 0 : (offset > most ? most : offset);
}

} // namespace ko::hex
