/*
 * Checks render_row, which turns the bytes of one line into a row of Cells, each holding a shown
 * byte, a block flag and a face. It also checks render_window and render_record, which paint whole
 * windows from the engine's state. bytes_of and attributes_of flatten cells into strings the tests
 * can compare. dump_cells writes each row as a "|" line of its bytes. After a row holding block
 * cells it adds a "#" line, with B under those cells.
 */
#include "engine/screen/cell_renderer.hpp"

#include "engine/core/command_codes.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/screen/view.hpp"

namespace ko::engine::testing {
namespace {

std::string bytes_of(const std::vector<Cell>& cells) {
    std::string s;
    for (const Cell& c : cells)
        s += static_cast<char>(c.byte);
    return s;
}

// One digit a cell: 1 inside the block, plus 2 for a control character.
std::string attributes_of(const std::vector<Cell>& cells) {
    std::string s;
    // Each digit is 0 for plain, 1 for block, 2 for control and 3 for a control cell inside the
    // block.
    for (const Cell& c : cells)
        s += static_cast<char>('0' + (c.block ? 1 : 0) + (c.face == Face::control ? 2 : 0));
    return s;
}

// Read from the cases, spans count the cells before, inside and after the block: {1, 3, 2} gives
// 011100. In the hard-return case, the display's 0xAB appears in the cell just past the text, in
// the control face.
struct RowCase {
    const char* what;
    std::string line;
    int left, width;
    BlockSpans spans;
    RowDisplay display;
    std::string want_bytes;
    std::string want_attributes;
};

class RenderRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(RenderRowTest, Cells) {
    const RowCase& c = GetParam();
    // render_row fills all width cells, padding past the line end with blanks.
    std::vector<Cell> cells(static_cast<std::size_t>(c.width));
    render_row(c.line.data(), static_cast<std::int32_t>(c.line.size()), c.left, c.width, c.spans,
               c.display, cells.data());
    EXPECT_EQ(bytes_of(cells), c.want_bytes) << c.what;
    EXPECT_EQ(attributes_of(cells), c.want_attributes) << c.what;
}

// A control byte shows as its letter: 0x01 becomes 'A' in the control face, and DEL shows as '?'.
// With escape display on, ESC shows as '^' and other controls as dots, all in the plain face.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRowTest,
    ::testing::Values(
        RowCase{"plain text padded with blanks", "abc", 0, 6, {6, 0, 0}, {}, "abc   ", "000000"},
        RowCase{"scrolled left", "abcdef", 2, 3, {3, 0, 0}, {}, "cde", "000"},
        RowCase{"block in the middle", "abcdef", 0, 6, {1, 3, 2}, {}, "abcdef", "011100"},
        RowCase{"hard return behind the end",
                "ab",
                0,
                4,
                {4, 0, 0},
                {2, 1, 1, 0xAB},
                "ab\xAB ",
                "0020"},
        RowCase{"tab shows as blank", "a\tb", 0, 3, {3, 0, 0}, {}, "a b", "000"},
        RowCase{"control character as letter", "a\x01z", 0, 3, {3, 0, 0}, {}, "aAz", "020"},
        RowCase{"control in the block", "\x01", 0, 2, {0, 2, 0}, {}, "A ", "31"},
        RowCase{"escape display: ESC as ^ and controls as dots",
                "\x1b"
                "A\x02",
                0,
                3,
                {3, 0, 0},
                {1, 1, 1, 0},
                "^A.",
                "000"},
        RowCase{"high characters hidden", "\xE4x", 0, 2, {2, 0, 0}, {2, 1, 0, 0}, ".x", "00"},
        RowCase{"DEL as question mark", "\x7f", 0, 1, {1, 0, 0}, {}, "?", "2"}));

class RenderWindowTest : public EngineTest {};

TEST_F(RenderWindowTest, DumpsTheVisibleRowsWithTheBlock) {
    HeadlessScreen small(12, 3);
    engine().screen = &small;
    open_text({"first line", "second", "third", "fourth"});
    show_position(2, 3, false);
    execute_command(BLOCK_B, 0, nullptr, nullptr);
    show_position(3, 3, false);
    execute_command(BLOCK_E, 0, nullptr, nullptr);
    const std::string dump = dump_cells(render_window());
    EXPECT_EQ(dump, "|first line\n"
                    "|second\n"
                    "#  BBBBBBBBBB\n"
                    "|third\n"
                    "#BB\n");
}

TEST_F(RenderWindowTest, RowsBelowTheTextAreBlank) {
    open_text({"only"});
    const auto rows = render_window();
    // The fixture's own screen is 20 rows of 80 cells. Rows past the one-line text are all blanks.
    ASSERT_EQ(rows.size(), 20u);
    EXPECT_EQ(rows[0].size(), 80u);
    EXPECT_EQ(bytes_of(rows[1]), std::string(80, ' '));
}

TEST(DumpCells, EscapesBytesThatAreNotPrintable) {
    std::vector<std::vector<Cell>> rows = {
        {byte_cell('a'), byte_cell('\\'), byte_cell(0xE4), byte_cell(' ')}};
    // A backslash is doubled, 0xE4 is written as \xE4, and the trailing blank is dropped from the
    // line.
    EXPECT_EQ(dump_cells(rows), "|a\\\\\\xE4\n");
}

} // namespace
} // namespace ko::engine::testing

namespace ko::engine::testing {
namespace {

TEST_F(RenderWindowTest, AnotherWindowPaintsFromItsRecord) {
    HeadlessScreen small(6, 2);
    engine().screen = &small;
    open_text({"aaa", "bbb", "ccc"}, "first");
    // The line block is set on "ccc" while the window's top line is "bbb". These are the saved
    // view and block that record 2 is painted from once a second text is opened.
    show_position(3, 2, false); // top 1
    execute_command(BLOCK_L, 0, nullptr, nullptr);
    open_text({"zzz"}, "second");
    // Record 2 is the first window now, painted from its saved view and block.
    EXPECT_EQ(dump_cells(render_record(2)), "|bbb\n"
                                            "|ccc\n"
                                            "#BBBBBB\n");
    EXPECT_EQ(dump_cells(render_record(1)), "|zzz\n|\n");
}

TEST_F(RenderWindowTest, ChildValuesMarkOnePosition) {
    HeadlessScreen small(6, 2);
    engine().screen = &small;
    open_text({"abcd", "efgh"});
    engine().windows[1].child_values = {2, 3};
    EXPECT_EQ(dump_cells(render_record(1)), "|abcd\n"
                                            "|efgh\n"
                                            "#  B\n");
}

} // namespace
} // namespace ko::engine::testing
