// The one mapping from a line's bytes to its cells agrees with the renderer: the cell where
// each character begins shows that character, in 8-bit and UTF-8 lines of every kind.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/screen/cell_renderer.hpp"
#include "engine/screen/window_rows.hpp"
#include "platform/unicode_text.hpp"

namespace ko::engine::testing {
namespace {

struct MappingCase {
    const char* what;
    std::string line;
    std::vector<int> offsets; // where characters begin
    std::vector<long long> cells;
};

TEST(CellsOfOffsets, AgreeWithTheRenderer) {
    const MappingCase cases[] = {
        {"ASCII", "abc", {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"wide characters",
         "a\xE6\x97\xA5\xE6\x9C\xAC"
         "b",
         {0, 1, 4, 7},
         {0, 1, 3, 5}},
        {"a letter with a combining mark", "e\xCC\x81x", {0, 3}, {0, 1}},
        {"a byte that begins no character", "a\xFFz", {0, 1, 2}, {0, 1, 2}},
        {"a C1 control character", "\xC2\x85y", {0, 2}, {0, 1}},
        {"an emoji", "\xF0\x9F\x98\x80!", {0, 4}, {0, 2}},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(cells_of_offsets(c.line, true, c.offsets), c.cells);
        std::vector<Cell> row(12);
        render_utf8_row(c.line, 0, 12, {12, 0, 0}, RowDisplay{.utf8 = true}, row.data());
        for (std::size_t k = 0; k + 1 < c.offsets.size(); ++k) {
            const auto cell = static_cast<std::size_t>(c.cells[k]);
            EXPECT_NE(row[cell].width, 0) << "offset " << c.offsets[k];
        }
    }
    // 8-bit: a byte a cell.
    EXPECT_EQ(cells_of_offsets("a\xE4z", false, {0, 1, 2, 3}),
              (std::vector<long long>{0, 1, 2, 3}));
}

} // namespace
} // namespace ko::engine::testing
