// Where the data inspector's panel stands in windows of several sizes.
#include "hex/inspector_panel.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hex/data_inspector.hpp"
#include "hex/hex_test_support.hpp"
#include "support/temp_dir.hpp"

namespace ko::hex {
namespace {

// The title and the 17 fields, each named by its number.
std::vector<std::string> entries() {
    std::vector<std::string> lines{"title"};
    for (int f = 0; f < 17; ++f)
        lines.push_back("field " + std::to_string(f));
    return lines;
}

std::string text_of(const std::vector<HexCell>& cells) {
    std::string text;
    for (const HexCell& c : cells)
        text += static_cast<char>(c.byte);
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

struct LayoutCase {
    int width, rows, field;
    int column, line;               // where the panel stands
    std::vector<std::string> shown; // its rows' text
};

const LayoutCase kLayouts[] = {
    // Wide enough: beside the view, every entry on a line of its own.
    {120,
     20,
     0,
     82,
     0,
     {"title", "field 0", "field 1", "field 2", "field 3", "field 4", "field 5", "field 6",
      "field 7", "field 8", "field 9", "field 10", "field 11", "field 12", "field 13", "field 14",
      "field 15", "field 16"}},
    // Below the view in two columns: all of it in nine lines.
    {80,
     27,
     0,
     0,
     18,
     {"title                                   field 0",
      "field 1                                 field 2",
      "field 3                                 field 4",
      "field 5                                 field 6",
      "field 7                                 field 8",
      "field 9                                 field 10",
      "field 11                                field 12",
      "field 13                                field 14",
      "field 15                                field 16"}},
    // Two lines below: the title and the three fields that end with the chosen one.
    {80,
     20,
     10,
     0,
     18,
     {"title                                   field 8",
      "field 9                                 field 10"}},
    {80,
     20,
     1,
     0,
     18,
     {"title                                   field 0",
      "field 1                                 field 2"}},
    // One line of one column: the chosen field alone.
    {40, 19, 5, 0, 18, {"field 5"}},
    // No line below and too narrow to stand beside: nothing.
    {119, 18, 0, 0, 0, {}},
};

TEST(InspectorPanel, StandsBesideTheViewOrBelowIt) {
    for (const LayoutCase& c : kLayouts) {
        HexInspector state;
        state.shown = true;
        state.field = c.field;
        const InspectorPanel panel = layout_inspector(entries(), state, c.width, c.rows, 0);
        const std::string what = std::to_string(c.width) + "x" + std::to_string(c.rows);
        std::vector<std::string> shown;
        for (const auto& line : panel.lines)
            shown.push_back(text_of(line));
        EXPECT_EQ(shown, c.shown) << what;
        if (c.shown.empty()) continue;
        EXPECT_EQ(panel.column, c.column) << what;
        EXPECT_EQ(panel.line, c.line) << what;
        for (const auto& line : panel.lines)
            EXPECT_LE(panel.column + static_cast<int>(line.size()), c.width) << what;
    }
}

TEST(InspectorPanel, TheChosenFieldIsSwappedWhileThePanelHasTheFocus) {
    HexInspector state;
    state.shown = true;
    state.field = 2;
    for (const bool focused : {false, true}) {
        state.focused = focused;
        const InspectorPanel panel = layout_inspector(entries(), state, 120, 18, 0);
        ASSERT_EQ(panel.lines.size(), 18u);
        for (std::size_t line = 0; line < panel.lines.size(); ++line)
            EXPECT_EQ(panel.lines[line][0].attribute,
                      focused && line == 3 ? kHexCellSwapped : kHexCellNormal)
                << line;
    }
    state.shown = false;
    EXPECT_TRUE(layout_inspector(entries(), state, 120, 18, 0).lines.empty());
}

// The bytes at the cursor: from the part in memory, and past a full part's end the few that
// follow it in the file, read without moving the file's position; fewer at the file's end.
TEST(InspectorPanel, ReadsTheBytesAtTheCursorAndNoFurther) {
    ko::testing::TempDir dir;
    const std::string bytes = test::counting_bytes(300);
    const std::string path = dir.write("f", bytes);
    const struct {
        std::uint64_t offset; // the cursor
        int count;            // the bytes read
    } cases[] = {{0, 8}, {200, 8}, {250, 8}, {255, 8}, {292, 8}, {295, 5}, {299, 1}, {300, 0}};
    for (const auto& c : cases) {
        test::QueueUi ui;
        HexEditor hex;
        ASSERT_TRUE(test::open_editor(hex, ui, path, true, c.offset));
        const int byte = int(c.offset % kPartSize);
        hex.row = byte / kRowBytes;
        hex.col = byte % kRowBytes;
        ASSERT_EQ(cursor_offset(hex), c.offset);
        ASSERT_EQ(platform::dev_seek(hex.handle, 17, SEEK_SET), 17);
        std::uint8_t into[kInspectorMaxBytes] = {};
        ASSERT_EQ(inspector_bytes(hex, into), c.count) << c.offset;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(into), std::size_t(c.count)),
                  bytes.substr(c.offset, std::size_t(c.count)))
            << c.offset;
        EXPECT_EQ(platform::dev_seek(hex.handle, 0, SEEK_CUR), 17) << c.offset;
        hex_close(hex);
    }
}

} // namespace
} // namespace ko::hex
