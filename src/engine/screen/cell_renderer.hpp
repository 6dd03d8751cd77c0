#pragma once
// Turns the lines of a text window into character cells as the child window paints them:
// one character and one attribute per cell. In an 8-bit text a cell shows one byte; in a
// UTF-8 text it shows one grapheme cluster, and a wide one takes two cells. The Qt child window,
// the console and the headless back end all paint from here.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/screen/view.hpp"

namespace ko::engine {

// Attribute bits of a cell.
constexpr std::uint8_t kCellNormal = 0;
constexpr std::uint8_t kCellBlock = 1;   // inside the marked block: colours swapped
constexpr std::uint8_t kCellControl = 2; // a control character drawn as its letter, inverted
constexpr std::uint8_t kCellChanged = 4; // hex view: a byte typed and not yet saved (red text)
constexpr std::uint8_t kCellDiffers = 8; // hex compare: the byte differs from the other file's

// Longest cluster a cell keeps; a longer one (a pile of combining marks) is cut at a code
// point, for the screen only.
constexpr std::size_t kCellTextSize = 28;

struct Cell {
    std::uint8_t byte = ' '; // the byte shown (Windows-1252), when `length` is 0
    std::uint8_t attribute = kCellNormal;
    std::uint8_t width = 1;  // 2: first cell of a wide character; 0: the cell behind it
    std::uint8_t length = 0; // bytes of `text`: the cell shows this UTF-8 cluster instead
    char text[kCellTextSize] = {};
    bool operator==(const Cell& other) const {
        return byte == other.byte && attribute == other.attribute && width == other.width &&
               length == other.length && std::memcmp(text, other.text, length) == 0;
    }
};

// A cell showing a byte (Windows-1252).
constexpr Cell byte_cell(std::uint8_t byte, std::uint8_t attribute = kCellNormal) {
    Cell cell;
    cell.byte = byte;
    cell.attribute = attribute;
    return cell;
}
// A cell showing the UTF-8 cluster `text` (cut at a code point when too long).
Cell cluster_cell(std::string_view text, int width, std::uint8_t attribute = kCellNormal);
// The cell's character as UTF-8 (a byte through Windows-1252).
std::string cell_utf8(const Cell& cell);

// How bytes are shown.
struct RowDisplay {
    std::uint8_t escape_display = 2;  // 1: ESC as "^", other control characters as "."
    std::uint8_t keep_tabs = 1;       // a TAB byte shows as a blank
    std::uint8_t show_high_chars = 1; // 0: bytes from 80h up show as "."
    std::uint8_t hard_return = 0;     // shown just past the line's end; 0 = blank
    bool utf8 = false;                // the line holds UTF-8 characters
};

RowDisplay row_display_from_options();

// Fills `width` cells for one row: the line's bytes from column left + 1 on, the hard-return
// character behind the end, blanks after; `spans` tells which cells lie in the block.
void render_row(const char* line, std::int32_t length, int left, int width, const BlockSpans& spans,
                const RowDisplay& display, Cell* cells);
// The same for a line of a UTF-8 text, `left` counted in display columns: clusters of the
// whole line `line` from display column left + 1 on. A wide character cut by either edge
// shows as a placeholder ("<" at the left, ">" at the right).
void render_utf8_row(std::string_view line, int left, int width, const BlockSpans& spans,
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
// bytes below 20h, from 7Fh up and "\" written as \xHH or \\; a cluster cell as its UTF-8
// text, the cell behind a wide character as nothing), followed, when any cell of the
// row is not normal, by a row "#" and one letter per cell: " " normal, "B" block, "c" control,
// "C" control inside the block, "r" changed byte of the hex view, "R" changed byte swapped
// (trailing blanks cut).
std::string dump_cells(const std::vector<std::vector<Cell>>& rows);

} // namespace ko::engine
