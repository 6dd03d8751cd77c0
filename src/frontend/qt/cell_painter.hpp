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

#include "frontend/qt/engine_link.hpp"

namespace ko::frontend {

struct CellGrid {
    QFont font;
    int cell_width = 8;
    int cell_height = 16;
    bool uniform_advance = false; // every Windows-1252 character advances by one cell
    QColor text;                  // the colours of a normal cell
    QColor base;
};

// The character a cell shows, as text.
QString cell_text(const Cell& cell);

// Paints `columns` cells of `row` at pixel row `y` (the top of the cells), from x = 0.
void paint_cell_row(QPainter& painter, const CellGrid& grid, const Cell* row, int columns, int y);

} // namespace ko::frontend
