#pragma once
// Paints rows of text cells on a fixed grid. A byte shows its Windows-1252 character; a
// cluster of a UTF-8 text shows as Unicode through Qt's font fallback (a font that has the
// glyph draws it), a wide character over its two cells. Every cell is drawn at its own
// place: a glyph wider than its cells is squeezed into them and a narrower one centred, so
// no glyph moves the cells after it.

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QString>
#include <optional>

#include "frontend/qt/engine_link.hpp"

namespace ko::frontend {

struct CellGrid {
    QFont font;
    int cell_width = 8;
    int cell_height = 16;
    // Draws a run of Windows-1252 characters in one go, each on its cell (see grid_run_font);
    // none: every cell is drawn on its own.
    std::optional<QFont> run_font;
    QColor text; // the colours of a normal cell
    QColor base;
};

// `font` spaced so that each character of a run advances by exactly `cell_width` pixels: a
// fixed-pitch font whose advance is a fraction of a pixel (Liberation Mono at 10 points:
// 7.8) then draws a whole run with one shaping and still keeps every character on its cell.
// None when the characters advance by different amounts (a proportional font) or the
// spacing cannot make them meet the grid exactly.
std::optional<QFont> grid_run_font(const QFont& font, int cell_width);

// The character a cell shows, as text.
QString cell_text(const Cell& cell);

// Paints `columns` cells of `row` at pixel row `y` (the top of the cells), from x = 0.
void paint_cell_row(QPainter& painter, const CellGrid& grid, const Cell* row, int columns, int y);

} // namespace ko::frontend
