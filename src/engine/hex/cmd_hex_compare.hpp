#pragma once
// The hex editor's compare with a second file (hex/hex_compare.hpp) in the engine: HEX_COMPARE
// opens and closes it, HEX_NEXT_DIFF and HEX_PREV_DIFF go to the differing bytes, HEX_REALIGN
// finds where the files agree again after bytes were inserted or deleted in one of them (rows
// of the command table, handlers in cmd_hex_session.hpp); and its second view in the window's
// cells.

#include <cstddef>
#include <vector>

#include "engine/hex/hex_session.hpp"
#include "hex/hex_view.hpp"

namespace ko::engine {

// The window's cells of `count` cells of a layout line from layout column `from` on
// (hex_session.cpp).
std::vector<Cell> window_cells(const std::vector<hex::HexCell>& line, std::size_t from,
                               std::size_t count);

// Adds the compared file's view to the cells of a window `width` × `rows` cells (0: as many
// rows as it takes) that shows `shown` layout columns of the first view: beside it when the
// window holds both with a column between them, else in the lines below it, scrolled as the
// first view is; where fewer than its 18 lines fit below, its name and the byte rows around
// the cursor's row.
void add_compare_view(HexWindowCells& cells, const hex::HexView& second, int width, int rows,
                      int shown);

} // namespace ko::engine
