// A full screen of text cells (100 columns, 40 rows of the million-line text's kind of line)
// painted into an image, as the window repaints a text window: in runs with the font spaced to
// the cell grid, beside every cell drawn on its own, in one run, for Liberation Mono (what the
// default screen font resolves to) at three sizes: 10 points (an advance of 7.8 pixels in cells
// of 8), 13 points (10.19 in cells of 10) and 11.5 points (a whole 9).
//
//   build/release/bench/ko_paint_bench

#include <benchmark/benchmark.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/qt/cell_painter.hpp"

namespace {

using ko::frontend::Cell;
using ko::frontend::CellGrid;

constexpr int kColumns = 100;
constexpr int kRows = 40;

std::vector<Cell> screen() {
    std::vector<Cell> cells;
    for (int r = 0; r < kRows; ++r) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "%sline %07d        alpha beta gamma delta epsilon zeta eta theta iota",
                      r % 4 == 3 ? "        " : "", r + 1);
        const std::string text = line;
        for (int c = 0; c < kColumns; ++c) {
            Cell cell;
            cell.byte =
                static_cast<unsigned char>(c < static_cast<int>(text.size()) ? text[c] : ' ');
            cells.push_back(cell);
        }
    }
    return cells;
}

CellGrid grid_for(const char* family, qreal points, bool runs) {
    CellGrid grid;
    grid.font = QFont(QString::fromLatin1(family));
    grid.font.setPointSizeF(points);
    const QFontMetrics fm(grid.font);
    grid.cell_width = fm.horizontalAdvance(QLatin1Char('M'));
    grid.cell_height = fm.height();
    if (runs) grid.run_font = ko::frontend::grid_run_font(grid.font, grid.cell_width);
    grid.text = Qt::black;
    grid.base = Qt::white;
    return grid;
}

void paint_screen(benchmark::State& state, const char* family, qreal points, bool runs) {
    const CellGrid grid = grid_for(family, points, runs);
    if (runs && !grid.run_font) {
        state.SkipWithError("the font has no run font");
        return;
    }
    const std::vector<Cell> cells = screen();
    QImage image(kColumns * grid.cell_width, kRows * grid.cell_height, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter p(&image);
        for (int r = 0; r < kRows; ++r)
            ko::frontend::paint_cell_row(p, grid, cells.data() + r * kColumns, kColumns,
                                         r * grid.cell_height);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_PaintScreen_Advance7_8_Runs(benchmark::State& state) {
    paint_screen(state, "Liberation Mono", 10, true);
}
void BM_PaintScreen_Advance7_8_EachCell(benchmark::State& state) {
    paint_screen(state, "Liberation Mono", 10, false);
}
void BM_PaintScreen_Advance10_19_Runs(benchmark::State& state) {
    paint_screen(state, "Liberation Mono", 13, true);
}
void BM_PaintScreen_Advance10_19_EachCell(benchmark::State& state) {
    paint_screen(state, "Liberation Mono", 13, false);
}
void BM_PaintScreen_Advance9_Runs(benchmark::State& state) {
    paint_screen(state, "Liberation Mono", 11.5, true);
}
void BM_PaintScreen_Advance9_EachCell(benchmark::State& state) {
    paint_screen(state, "Liberation Mono", 11.5, false);
}
BENCHMARK(BM_PaintScreen_Advance7_8_Runs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreen_Advance7_8_EachCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreen_Advance10_19_Runs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreen_Advance10_19_EachCell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreen_Advance9_Runs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintScreen_Advance9_EachCell)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Painting into an image needs no display.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
