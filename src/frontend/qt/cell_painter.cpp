#include "frontend/qt/cell_painter.hpp"

#include <QFontMetricsF>
#include <algorithm>
#include <utility>

#include "frontend/qt/win1252.hpp"

namespace ko::frontend {
namespace {

// Foreground and background of a cell.
std::pair<QColor, QColor> cell_colours(const CellGrid& grid, const Cell& cell) {
    QColor fg = grid.text;
    QColor bg = grid.base;
    if (cell.block) std::swap(fg, bg);
    if (!cell.block) {
        // The marks over the text: the search hits in yellow, the hit at the caret brighter,
        // the matching bracket in cyan.
        switch (cell.face) {
        case Face::search_hit:
            return {Qt::black, QColor(0xE0, 0xC0, 0x40)};
        case Face::current_hit:
            return {Qt::black, QColor(0xFF, 0xE8, 0x00)};
        case Face::bracket:
            return {Qt::black, QColor(0x40, 0xC0, 0xD0)};
        case Face::line_number: // the gutter: grey numbers, the caret's line in the text colour
            return {QColor(0x90, 0x90, 0x90), bg};
        case Face::current_line_number:
            return {fg, bg};
        // The colours of a language.
        case Face::keyword:
        case Face::preprocessor:
            return {QColor(0xA0, 0x20, 0xA0), bg};
        case Face::type:
        case Face::tag:
            return {QColor(0x20, 0x80, 0x20), bg};
        case Face::string:
            return {QColor(0xC0, 0x30, 0x30), bg};
        case Face::comment:
            return {QColor(0x80, 0x80, 0x80), bg};
        case Face::number:
        case Face::constant:
        case Face::builtin:
            return {QColor(0xA0, 0x70, 0x00), bg};
        case Face::function:
        case Face::link:
            return {QColor(0x20, 0x50, 0xC0), bg};
        case Face::attribute:
        case Face::heading:
            return {QColor(0x10, 0x90, 0x90), bg};
        default:
            break;
        }
    }
    if (cell.face == Face::control) {
        const QColor run_fg = fg;
        fg = QColor::fromRgb(bg.rgb() | 0x808080u);
        bg = run_fg;
    }
    return {fg, bg};
}

// Draws `text` into the `cells` cells from x: squeezed when wider, centred when narrower and
// `centre` (a glyph of a fallback font), else at the cell's left edge.
void draw_fitted(QPainter& p, const QFontMetricsF& fm, const CellGrid& grid, const QString& text,
                 int x, int baseline, int cells, bool centre) {
    const qreal room = static_cast<qreal>(cells * grid.cell_width);
    const qreal advance = fm.horizontalAdvance(text);
    if (advance <= room) {
        p.drawText(QPointF(x + (centre ? (room - advance) / 2 : 0), baseline), text);
        return;
    }
    p.save();
    p.translate(x, baseline);
    p.scale(room / advance, 1.0);
    p.drawText(QPointF(0, 0), text);
    p.restore();
}

bool same_colours(const Cell& a, const Cell& b) {
    return a.face == b.face && a.block == b.block;
}

bool has_clusters(const Cell* cells, int count) {
    return std::any_of(cells, cells + count,
                       [](const Cell& cell) { return cell.length != 0 || cell.width != 1; });
}

} // namespace

std::optional<QFont> grid_run_font(const QFont& font, int cell_width) {
    const QFontMetricsF fm(font);
    const qreal advance = fm.horizontalAdvance(QLatin1Char('M'));
    // Narrow, wide, punctuation, accented and the euro sign: a proportional font differs
    // somewhere among them.
    for (const QChar sample : {QChar(u'i'), QChar(u'W'), QChar(u'.'), QChar(0x00E9), QChar(0x20AC)})
        if (fm.horizontalAdvance(sample) != advance) return std::nullopt;
    QFont spaced = font;
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, cell_width - advance);
    const QString probe = QStringLiteral("iMW.\u00e9");
    if (QFontMetricsF(spaced).horizontalAdvance(probe) != probe.size() * cell_width)
        return std::nullopt;
    return spaced;
}

QString cell_text(const Cell& cell) {
    if (cell.length == 0) return QString(ansi_char(cell.byte));
    return QString::fromUtf8(cell.text, static_cast<qsizetype>(cell.length));
}

void paint_cell_row(QPainter& p, const CellGrid& grid, const Cell* row, int columns, int y) {
    const QFontMetricsF fm(grid.font, p.device());
    const int baseline = y + static_cast<int>(fm.ascent());
    p.setFont(grid.font);
    // The backgrounds first: a wide character whose second cell has other colours stays
    // whole.
    for (int c = 0; c < columns;) {
        int end = c;
        while (end < columns && same_colours(row[end], row[c]))
            ++end;
        p.fillRect(QRect(c * grid.cell_width, y, (end - c) * grid.cell_width, grid.cell_height),
                   cell_colours(grid, row[c]).second);
        c = end;
    }
    const bool by_runs = grid.run_font && !has_clusters(row, columns);
    if (by_runs) p.setFont(*grid.run_font);
    for (int c = 0; c < columns;) {
        int end = c;
        while (end < columns && same_colours(row[end], row[c]))
            ++end;
        p.setPen(cell_colours(grid, row[c]).first);
        if (by_runs) {
            // With a fixed-pitch font a run of bytes is drawn in one go and stays on the grid.
            QString run;
            for (int i = c; i < end; ++i)
                run += ansi_char(row[i].byte);
            p.drawText(c * grid.cell_width, baseline, run);
            c = end;
            continue;
        }
        for (int i = c; i < end; ++i) {
            const Cell& cell = row[i];
            if (cell.width == 0) continue; // covered by the wide character before it
            if (cell.length == 0 && cell.byte == ' ') continue;
            draw_fitted(p, fm, grid, cell_text(cell), i * grid.cell_width, baseline,
                        cell.width == 2 ? 2 : 1, cell.length != 0);
        }
        c = end;
    }
}

} // namespace ko::frontend
