#pragma once
// Turns the lines of a text window into character cells as the child window paints them:
// one byte and one attribute per cell. The Qt child window, the console and the headless
// back end all paint from here.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/view.hpp"

namespace ko::engine {

// Attribute bits of a cell.
constexpr std::uint8_t kCellNormal = 0;
constexpr std::uint8_t kCellBlock = 1;   // inside the marked block: colours swapped
constexpr std::uint8_t kCellControl = 2; // a control character drawn as its letter, inverted
constexpr std::uint8_t kCellChanged = 4; // hex view: a byte typed and not yet saved (red text)

struct Cell {
    std::uint8_t byte = ' ';
    std::uint8_t attribute = kCellNormal;
    bool operator==(const Cell&) const = default;
};

// How bytes are shown.
struct RowDisplay {
    std::uint8_t escape_display = 2;  // 1: ESC as "^", other control characters as "."
    std::uint8_t keep_tabs = 1;       // a TAB byte shows as a blank
    std::uint8_t show_high_chars = 1; // 0: bytes from 80h up show as "."
    std::uint8_t hard_return = 0;     // shown just past the line's end; 0 = blank
};

RowDisplay row_display_from_options();

// Fills `width` cells for one row: the line's bytes from column left + 1 on, the hard-return
// character behind the end, blanks after; `spans` tells which cells lie in the block.
void render_row(const char* line, std::int32_t length, int left, int width, const BlockSpans& spans,
                const RowDisplay& display, Cell* cells);

// The visible rows of the current window (rows × (columns − 1) cells); rows below the last
// line are blank. Empty when no text window is current.
std::vector<std::vector<Cell>> render_window();
// The visible rows of window record `number`, current or not: the current one from the
// engine's values, another from its record. When both child values of the record are set,
// the block is the single position (first, second) for this paint (the window compare
// marks a difference that way).
std::vector<std::vector<Cell>> render_record(int number);

// A text dump of rendered rows for tests: each row as "|" and its bytes (trailing blanks cut;
// bytes below 20h, from 7Fh up and "\" written as \xHH or \\), followed, when any cell of the
// row is not normal, by a row "#" and one letter per cell: " " normal, "B" block, "c" control,
// "C" control inside the block, "r" changed byte of the hex view, "R" changed byte swapped
// (trailing blanks cut).
std::string dump_cells(const std::vector<std::vector<Cell>>& rows);

} // namespace ko::engine
