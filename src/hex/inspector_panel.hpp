#pragma once
// The data inspector's panel in the hex editor: the values of the bytes at the cursor
// (data_inspector.hpp), laid out beside the 80-column view when the window is wide enough,
// else in the rows below it, and the operations its keys carry out. It reads only the bytes
// it shows: those of the part in memory, and at the part's end the few that follow it.

#include <cstdint>
#include <string>
#include <vector>

#include "hex/hex_editor.hpp"
#include "hex/hex_view.hpp"

namespace ko::hex {

constexpr int kInspectorWidth = 38; // columns of one entry: its label and its value
constexpr int kInspectorGap = 2;    // blank columns before the panel and between its columns
// The window width from which the panel stands beside the view.
constexpr int kInspectorBesideWidth = kHexViewColumns + kInspectorGap + kInspectorWidth;

// Up to kInspectorMaxBytes bytes at the cursor as the editor holds them, into `into`: the
// count (fewer near the end of the file, none on the extra position).
int inspector_bytes(HexEditor& hex, std::uint8_t* into);

// The panel's entries: its title (naming the byte order), then one line per field, each
// kInspectorWidth columns wide at most.
std::vector<std::string> inspector_entries(HexEditor& hex);

// The panel's cells in a window `width` × `rows` cells whose view starts at layout column
// `left`: beside the view (rows 0 … 17) when the whole view and the panel fit side by side,
// else in the rows below the view, as many entries as fit, the chosen field among them.
// The chosen field is drawn swapped while the panel has the focus. Empty when hidden.
struct InspectorPanel {
    std::vector<std::vector<HexCell>> lines; // the panel's rows
    int column = 0;                          // window cell (0-based) of the rows' first cells
    int line = 0;                            // window line of the first row
};
InspectorPanel layout_inspector(const std::vector<std::string>& entries,
                                const HexInspector& inspector, int width, int rows, int left);

// HEX_INSPECTOR: the panel is shown or hidden (hiding it takes the focus back to the view).
void toggle_inspector(HexEditor& hex);
// The focus goes to the panel or back to the hex field or the ASCII field.
void focus_inspector(HexEditor& hex, bool focused, bool hex_field);
// The chosen field moves by `step` fields (round the list).
void choose_inspector_field(HexEditor& hex, int step);
// The panel reads its values in the other byte order.
void switch_inspector_order(HexEditor& hex);
// Asks for a value of the chosen field and writes its bytes at the cursor as one change.
// Refused with a message where the file may not change, where the bytes left at the cursor
// cannot hold the value, and for a text that is no value of the field or one out of its range.
void type_inspector_value(HexEditor& hex);

} // namespace ko::hex
