// Cells painted on the fixed grid: clusters of UTF-8 texts, wide characters over two cells,
// and glyphs that do not fit their cells, none of which may move the cells after them.

#include "frontend/qt/cell_painter.hpp"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <optional>
#include <string>
#include <vector>

namespace ko::frontend {
namespace {

Cell byte_cell(char byte) {
    Cell cell;
    cell.byte = static_cast<unsigned char>(byte);
    return cell;
}

Cell cluster_cell(const char* utf8, int width) {
    Cell cell = engine::cluster_cell(utf8, width);
    cell.width = static_cast<std::uint8_t>(width);
    return cell;
}

Cell behind_wide() {
    Cell cell;
    cell.width = 0;
    return cell;
}

class CellPainterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        grid.font = QFont(QStringLiteral("DejaVu Sans Mono"), 12);
        grid.font.setStyleHint(QFont::TypeWriter);
        const QFontMetrics fm(grid.font);
        grid.cell_width = fm.horizontalAdvance(QLatin1Char('M'));
        grid.cell_height = fm.height();
        grid.text = Qt::black;
        grid.base = Qt::white;
    }
    // The row painted alone on an image of its cells.
    QImage paint(const std::vector<Cell>& row, bool uniform = true) {
        QImage image(static_cast<int>(row.size()) * grid.cell_width, grid.cell_height,
                     QImage::Format_RGB32);
        image.fill(Qt::red); // anything left unpainted shows
        QPainter p(&image);
        grid.run_font = uniform ? grid_run_font(grid.font, grid.cell_width) : std::nullopt;
        paint_cell_row(p, grid, row.data(), static_cast<int>(row.size()), 0);
        return image;
    }
    // Cells [first, first + count) of an image.
    QImage cells(const QImage& image, int first, int count) const {
        return image.copy(first * grid.cell_width, 0, count * grid.cell_width, grid.cell_height);
    }
    // True when some pixel of the cells differs from the background.
    bool inked(const QImage& image, int first, int count) const {
        const QImage part = cells(image, first, count);
        for (int y = 0; y < part.height(); ++y)
            for (int x = 0; x < part.width(); ++x)
                if (part.pixel(x, y) != grid.base.rgb()) return true;
        return false;
    }

    CellGrid grid;
};

TEST_F(CellPainterTest, AWideCharacterTakesTwoCellsAndLeavesTheRestOnTheGrid) {
    // 日 (wide), α (a cluster of one cell), then bytes; beside the same bytes behind blank
    // clusters (U+3000, the wide blank).
    const std::vector<Cell> wide = {cluster_cell("\xE6\x97\xA5", 2), behind_wide(),
                                    cluster_cell("\xCE\xB1", 1), byte_cell('x'), byte_cell('\xE9')};
    const std::vector<Cell> blank = {cluster_cell("\xE3\x80\x80", 2), behind_wide(),
                                     cluster_cell(" ", 1), byte_cell('x'), byte_cell('\xE9')};
    const QImage with = paint(wide);
    const QImage without = paint(blank);
    EXPECT_TRUE(inked(with, 0, 2));
    EXPECT_TRUE(inked(with, 2, 1));
    EXPECT_FALSE(inked(without, 0, 3));
    EXPECT_TRUE(inked(without, 3, 2));
    EXPECT_EQ(cells(with, 3, 2), cells(without, 3, 2));
}

TEST_F(CellPainterTest, TheCellBehindAWideCharacterIsNotDrawnAgain) {
    Cell stray = behind_wide();
    stray.byte = 'Z'; // whatever it holds, it shows nothing of its own
    const QImage with_stray = paint({cluster_cell("\xE6\x97\xA5", 2), stray, byte_cell('q')});
    const QImage blank = paint({cluster_cell("\xE6\x97\xA5", 2), behind_wide(), byte_cell('q')});
    EXPECT_EQ(with_stray, blank);
}

TEST_F(CellPainterTest, AGlyphWiderThanItsCellsStaysInThem) {
    // A cluster much wider than one cell (here a pile of letters) is squeezed into it.
    const QImage image =
        paint({cluster_cell("WWWW", 1), byte_cell(' '), byte_cell(' '), byte_cell('x')}, false);
    EXPECT_TRUE(inked(image, 0, 1));
    EXPECT_FALSE(inked(image, 1, 2));
    const QImage plain =
        paint({byte_cell(' '), byte_cell(' '), byte_cell(' '), byte_cell('x')}, false);
    EXPECT_EQ(cells(image, 3, 1), cells(plain, 3, 1));
}

TEST_F(CellPainterTest, BlockColoursCoverBothCellsOfAWideCharacter) {
    // The wide blank marked: both its cells take the swapped colours, the next cell not.
    Cell first = cluster_cell("\xE3\x80\x80", 2);
    first.block = true;
    Cell second = behind_wide();
    second.block = true;
    const QImage image = paint({first, second, byte_cell(' ')});
    QImage marked(2 * grid.cell_width, grid.cell_height, QImage::Format_RGB32);
    marked.fill(grid.text);
    EXPECT_EQ(cells(image, 0, 2), marked);
    EXPECT_FALSE(inked(image, 2, 1));
}

// A run drawn in one go puts each character where it stands when drawn alone at its cell's
// edge,
// whether the font's advance is a whole number of pixels or a fraction of one (then the run
// font spaces it out or draws it closer); a proportional font has no run font.
TEST_F(CellPainterTest, ARunDrawnInOneGoKeepsEveryCharacterOnItsCell) {
    const struct {
        const char* family;
        qreal points;
        bool fixed_pitch;
    } fonts[] = {
        {"DejaVu Sans Mono", 12, true}, {"Liberation Mono", 10, true},
        {"Liberation Mono", 9, true},   {"Liberation Mono", 11.5, true},
        {"Liberation Mono", 13, true},  {"DejaVu Sans", 10, false},
    };
    const std::string row = "il.:|!il";
    for (const auto& font : fonts) {
        SCOPED_TRACE(std::string(font.family) + " " + std::to_string(font.points));
        grid.font = QFont(QString::fromLatin1(font.family));
        grid.font.setPointSizeF(font.points);
        const QFontMetrics fm(grid.font);
        grid.cell_width = fm.horizontalAdvance(QLatin1Char('M'));
        grid.cell_height = fm.height();
        const std::optional<QFont> run_font = grid_run_font(grid.font, grid.cell_width);
        ASSERT_EQ(run_font.has_value(), font.fixed_pitch);
        if (!run_font) continue;
        std::vector<Cell> cells_of_row;
        for (char c : row)
            cells_of_row.push_back(byte_cell(c));
        const QImage whole = paint(cells_of_row);
        for (std::size_t i = 0; i < row.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(cells(whole, static_cast<int>(i), 1), paint({byte_cell(row[i])}));
        }
    }
}

TEST_F(CellPainterTest, CellTextIsTheByteOrTheCluster) {
    EXPECT_EQ(cell_text(byte_cell('\x80')), QString(QChar(0x20AC)));
    EXPECT_EQ(cell_text(cluster_cell("\xF0\x9F\x98\x80", 2)), QString::fromUcs4(U"\U0001F600", 1));
    EXPECT_EQ(cell_text(cluster_cell("e\xCC\x81", 1)), QString::fromUtf16(u"e\u0301"));
}

} // namespace
} // namespace ko::frontend
