#pragma once
// The caret of the child windows: a block drawn by the program over a cell, sized in
// percent of the cell for insert and replace typing ("Cursor" registry values).

#include <QRect>

#include "frontend/qt/settings_port.hpp"

namespace ko::frontend {

struct CaretSizes {
    int insert_width = 99; // percent of the cell width
    int insert_height = 15;
    int replace_width = 99;
    int replace_height = 99;
};

CaretSizes read_caret_sizes(SettingsPort& settings);
// Writes the four values in the order InsertWidth, InsertHeight, ReplaceWidth, ReplaceHeight.
void write_caret_sizes(SettingsPort& settings, const CaretSizes& sizes);

// The caret's rectangle on cell (column0, row0) of the view. Percentages are taken as
// 0..99 and the caret is never thinner or lower than one pixel, so it stays visible. The
// replace caret covers the whole character under it: `cells` (2 for a wide character).
QRect caret_rect(int column0, int row0, int cell_width, int cell_height, bool insert_mode,
                 const CaretSizes& sizes, int cells = 1);

} // namespace ko::frontend
