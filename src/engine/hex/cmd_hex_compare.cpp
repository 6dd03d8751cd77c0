/*
 * Places the compared file's hex view in the window's cells next to the first one, and handles the
 * three compare commands by passing them to the hex compare functions.
 */
#include "engine/hex/cmd_hex_compare.hpp"

#include <algorithm>

#include "engine/core/command_codes.hpp"
#include "engine/hex/cmd_hex_session.hpp"
#include "hex/hex_compare.hpp"

namespace ko::engine {

void hex_cmd_compare(hex::HexEditor& hex, int) {
    hex::hex_compare_command(hex);
}

void hex_cmd_difference(hex::HexEditor& hex, int code) {
    // Any code other than HEX_NEXT_DIFF, which is HEX_PREV_DIFF, searches backward.
    hex::hex_goto_difference(hex, code == HEX_NEXT_DIFF);
}

void hex_cmd_realign(hex::HexEditor& hex, int) {
    hex::hex_realign(hex);
}

void add_compare_view(HexWindowCells& cells, const hex::HexView& second, int width, int rows,
                      int shown) {
    const auto left = std::size_t(cells.left);
    if (width >= 2 * hex::kHexViewColumns + 1) {
        for (std::size_t i = 0; i < second.lines.size(); ++i) {
            std::vector<Cell>& line = cells.lines[i];
            // Padding or cutting each first-view line to one column more than a full view leaves
            // one blank cell before the second view's cells.
            line.resize(std::size_t(hex::kHexViewColumns + 1));
            const std::vector<Cell> added =
                window_cells(second.lines[i], 0, std::size_t(hex::kHexViewColumns));
            line.insert(line.end(), added.begin(), added.end());
        }
        return;
    }
    const int room = rows - hex::kHexViewLines;
    // Everything goes below when rows is unlimited (0), when all lines fit, or when there is no
    // room for the name plus one byte row.
    if (rows <= 0 || room >= hex::kHexViewLines || room < 2) {
        for (const auto& line : second.lines)
            cells.lines.push_back(window_cells(line, left, std::size_t(shown)));
        return;
    }
    // Too few lines for both views: the second file's name, then as many of its byte rows as
    // fit, the cursor's row among them.
    cells.lines.push_back(window_cells(second.lines[1], left, std::size_t(shown)));
    const int count = room - 1;
    const int cursor_row = cells.caret_line - hex::kHexFirstByteLine;
    // For example, with 24 rows, room is 6 and count is 5, so a cursor on row 7 shows rows 5 to 9.
    const int first = std::clamp(cursor_row - count / 2, 0, hex::kRowBytes - count);
    for (int r = first; r < first + count; ++r)
        cells.lines.push_back(window_cells(second.lines[std::size_t(hex::kHexFirstByteLine + r)],
                                           left, std::size_t(shown)));
}

} // namespace ko::engine
