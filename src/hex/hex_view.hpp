#pragma once
// What a hex window shows, as rows of character cells: one function turns the editor's model
// into the header, the 16 rows of displacement, hex field and ASCII field, their attributes
// and the caret. Every front end paints from it: the headless screen of the tests, the
// terminal and the window's hex child. Nothing here knows how cells are drawn.
//
// The layout is 80 columns wide and 18 lines high:
//   line 0       the header ("Displacement … Hex codes … ASCII value")
//   line 1       empty; a horizontal rule runs through its middle (1.5 line heights down)
//   lines 2..17  row r of the part: displacement field (32 − 16/group columns), hex field
//                (two digits per byte, a blank after every group but the last), one blank,
//                and the ASCII field in columns 64..79
// A vertical rule runs at column 63.5 from 1.5 line heights down to the bottom of line 17.
// A window narrower than 80 columns shows a slice of it (hex_scroll_offset).

#include <cstdint>
#include <vector>

#include "hex/hex_editor.hpp"

namespace ko::hex {

constexpr int kHexViewColumns = 80;
constexpr int kHexViewLines = 18;
constexpr int kHexFirstByteLine = 2; // the line of row 0 of the part
constexpr int kAsciiColumn = 64;     // the first column of the ASCII field
// The rules, in half cells: the horizontal one at 1.5 lines, the vertical one at 63.5.
constexpr int kHorizontalRuleHalfLines = 3;
constexpr int kVerticalRuleHalfColumns = 127;

// Attribute bits of a cell.
constexpr std::uint8_t kHexCellNormal = 0;
constexpr std::uint8_t kHexCellSwapped = 1; // text and background swapped (block, shadow cursor)
constexpr std::uint8_t kHexCellChanged = 4; // a byte typed since the part was read: red text
constexpr std::uint8_t kHexCellDiffers = 8; // compare: the byte differs from the other file's

struct HexCell {
    std::uint8_t byte = ' ';
    std::uint8_t attribute = kHexCellNormal;
    bool operator==(const HexCell&) const = default;
};

struct HexView {
    std::vector<std::vector<HexCell>> lines; // kHexViewLines lines of kHexViewColumns cells
    int caret_column = 0; // layout column of the caret (hex digit or ASCII character)
    int caret_line = 0;   // layout line of the caret: cursor row + 2
};

// The whole view of the shown part.
HexView render_hex_view(const HexEditor& hex);

// Width of the displacement field for a group size (16, 24, 28 or 30 columns).
int displacement_width(int group_size);
// Layout column of the high digit of byte column c in the hex field.
int hex_digit_column(int c, int group_size);

// The first layout column a window `width` columns wide shows so that the caret stays in
// view, starting from its present offset `current`; 0 when the window is 80 columns or wider.
int hex_scroll_offset(int caret_column, int width, int current);

} // namespace ko::hex
