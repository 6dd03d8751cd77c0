/*
 * Reads and writes the four caret percentages under the cursor settings key and turns them into
 * the caret's pixel rectangle on a cell. Each read passes the CaretSizes default as the fallback;
 * the write stores all four and then flushes. The rectangle sits on the bottom edge of the cell.
 */
#include "frontend/qt/caret.hpp"

#include <algorithm>

namespace ko::frontend {
namespace {

int percent_of(int cells, int percent) {
    // Example: a 16-pixel cell at 15% gives 16*15/100 = 2; at 0% the product is 0, raised to 1.
    return std::max(1, cells * std::clamp(percent, 0, 99) / 100);
}

int read_percent(SettingsPort& settings, const char* name, int fallback) {
    return static_cast<int>(
        read_dword_or(settings, kKeyCursor, name, static_cast<std::uint32_t>(fallback)));
}

} // namespace

CaretSizes read_caret_sizes(SettingsPort& settings) {
    CaretSizes s;
    s.insert_width = read_percent(settings, "InsertWidth", s.insert_width);
    s.insert_height = read_percent(settings, "InsertHeight", s.insert_height);
    s.replace_width = read_percent(settings, "ReplaceWidth", s.replace_width);
    s.replace_height = read_percent(settings, "ReplaceHeight", s.replace_height);
    return s;
}

void write_caret_sizes(SettingsPort& settings, const CaretSizes& sizes) {
    settings.write_dword(kKeyCursor, "InsertWidth", static_cast<std::uint32_t>(sizes.insert_width));
    settings.write_dword(kKeyCursor, "InsertHeight",
                         static_cast<std::uint32_t>(sizes.insert_height));
    settings.write_dword(kKeyCursor, "ReplaceWidth",
                         static_cast<std::uint32_t>(sizes.replace_width));
    settings.write_dword(kKeyCursor, "ReplaceHeight",
                         static_cast<std::uint32_t>(sizes.replace_height));
    settings.flush();
}

QRect caret_rect(int column0, int row0, int cell_width, int cell_height, bool insert_mode,
                 const CaretSizes& sizes, int cells) {
    // Only the replace caret spans `cells` cells (at least 1). Example: 8-pixel cells, 99%, cells
    // 2 gives 16*99/100 = 15.
    const int w = insert_mode ? percent_of(cell_width, sizes.insert_width)
                              : percent_of(cell_width * std::max(cells, 1), sizes.replace_width);
    const int h = percent_of(cell_height, insert_mode ? sizes.insert_height : sizes.replace_height);
    // The top is the row's bottom edge minus h: row0 2, cell height 16, h 2 gives y = 46.
    return QRect(column0 * cell_width, (row0 + 1) * cell_height - h, w, h);
}

} // namespace ko::frontend
