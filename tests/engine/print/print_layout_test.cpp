/*
 * Checks print_pages, which lays text lines out in rows and pages and hands them to a PagePainter.
 * RecordingPainter plays the device: it measures text, keeps every drawn row with its y for each
 * page, and can refuse a page or report a cancel. small_frame gives pages of three rows, each five
 * bytes wide. run wraps the lines in VectorLines, turns escape display on and passes the range,
 * wrap flag and page choice through. The tables cover wrapping, form feeds, blanks, page ranges,
 * copies and blocks. Further tests cover narrow, unusable, cancelled and failing pages, the cost
 * of measuring a huge line, and how effective_margins and page_frame turn margins into device
 * dots.
 */
#include "engine/print/print_layout.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/unicode_text.hpp"

namespace ko::engine {
namespace {

using Page = std::vector<std::string>;
using Pages = std::vector<Page>;

// Every byte is ten dots wide; records the rows drawn on each page with their y.
class RecordingPainter final : public PagePainter {
  public:
    // The call and byte counters let the huge-line test bound how much text is measured. In UTF-8
    // mode a character two display columns wide measures 20 dots.
    int text_width(std::string_view text) override {
        ++measured;
        measured_bytes += static_cast<long long>(text.size());
        // UTF-8: ten dots a display column.
        if (utf8) return static_cast<int>(platform::display_width(text)) * 10;
        return static_cast<int>(text.size()) * 10;
    }
    bool new_page() override {
        // With fail_at_page 2, the first call sees 0 + 1 and adds a page, and the second sees 1 +
        // 1 and refuses. A value of 0 never refuses.
        if (fail_at_page > 0 && static_cast<int>(pages.size()) + 1 == fail_at_page) return false;
        pages.emplace_back();
        ys.emplace_back();
        return true;
    }
    void draw_text(int x, int y, std::string_view text) override {
        // Every row must start at the frame's x, which small_frame sets to 5.
        EXPECT_EQ(x, 5);
        pages.back().emplace_back(text);
        ys.back().push_back(y);
    }
    // Reports a cancel once the number of started pages reaches cancel_after_pages; 0 never
    // cancels.
    bool cancelled() override {
        return cancel_after_pages > 0 && static_cast<int>(pages.size()) >= cancel_after_pages;
    }

    Pages pages;
    std::vector<std::vector<int>> ys;
    int measured = 0;
    long long measured_bytes = 0;
    int cancel_after_pages = 0;
    int fail_at_page = 0;
};

// Three rows of ten dots per page, five characters wide, from x = 5.
PageFrame small_frame() {
    // The wrap width is right_edge − x = 50 dots, which is five bytes at ten dots each. Rows fall
    // at y 2, 12 and 22, all above page_bottom 31.
    PageFrame frame;
    frame.x = 5;
    frame.top_y = 2;
    frame.right_edge = 55;
    frame.page_bottom = 31;
    frame.line_height = 10;
    frame.lines_per_page = 3;
    return frame;
}

struct Print {
    std::vector<std::string> text;
    bool wrap = true;
    PageChoice choice{};
    files::WriteRange range{};
};

PrintTotals run(const Print& p, RecordingPainter& painter, const PageFrame& frame = small_frame()) {
    files::VectorLines lines(p.text);
    files::ReadWriteSettings settings;
    settings.escape_display = 1;
    return print_pages(lines, p.range, settings, 0, frame, p.wrap, p.choice, painter);
}

struct LayoutCase {
    const char* name;
    Print print;
    Pages expected;
};

TEST(PrintLayout, PagesOfTable) {
    const LayoutCase cases[] = {
        {"lines fill pages of three rows",
         {{"a", "b", "c", "d", "e", "f", "g"}},
         {{"a", "b", "c"}, {"d", "e", "f"}, {"g"}}},
        {"an empty line takes a row", {{"a", "", "c", "d"}}, {{"a", "", "c"}, {"d"}}},
        {"a long line wraps at the right edge",
         {{"abcdefghijkl", "x"}},
         {{"abcde", "fghij", "kl"}, {"x"}}},
        {"without wrap a long line takes one row",
         {{"abcdefghijkl", "x"}, false},
         {{"abcdefghijkl", "x"}}},
        {"a wrapped line goes on on the next page",
         {{"a", "b", "abcdefghij", "c"}},
         {{"a", "b", "abcde"}, {"fghij", "c"}}},
        {"a form feed ends the page inside a line",
         {{"a", "b", "12\f34", "c", "d", "e"}},
         {{"a", "b", "12"}, {"34", "c", "d"}, {"e"}}},
        {"a wrapped line and a form feed on one page",
         {{"abcdefg", "x\fy", "z"}},
         {{"abcde", "fg", "x"}, {"y", "z"}}},
        {"a form feed at the end of the last line starts no page", {{"a", "b\f"}}, {{"a", "b"}}},
        {"a form feed at the start of a line", {{"a", "\fb"}}, {{"a", ""}, {"b"}}},
        {"two form feeds in a row", {{"a\f\fb"}}, {{"a"}, {""}, {"b"}}},
        {"a form feed past the wrap width", {{"abcdefg\fh"}}, {{"abcde", "fg"}, {"h"}}},
        {"tabs print as spaces, trailing blanks go", {{"a\tb  ", "c "}}, {{"a b", "c"}}},
        {"an escape pair prints as its control byte", {{"x\x1b[y"}}, {{"x\x1by"}}},
    };
    for (const auto& c : cases) {
        RecordingPainter painter;
        const PrintTotals totals = run(c.print, painter);
        EXPECT_EQ(painter.pages, c.expected) << c.name;
        // pages_printed must equal the number of pages the painter started, with repeated copies
        // counted.
        EXPECT_EQ(totals.pages_printed, static_cast<int>(c.expected.size())) << c.name;
        EXPECT_FALSE(totals.cancelled || totals.failed || totals.no_room) << c.name;
    }
}

TEST(PrintLayout, RowsStartAtTheTopAndFollowTheLineHeight) {
    RecordingPainter painter;
    // "abcdefgh" wraps into "abcde" and "fgh", and "x" takes the third row. "y" and "z" then start
    // page two again at top_y 2.
    run({{"abcdefgh", "x", "y", "z"}}, painter);
    EXPECT_EQ(painter.ys, (std::vector<std::vector<int>>{{2, 12, 22}, {2, 12}}));
}

TEST(PrintLayout, RangesAndCopies) {
    const std::vector<std::string> seven = {"a", "b", "c", "d", "e", "f", "g"};
    // A choice reads from, to, copies and collate. A to page of 0 means the last page. With seven
    // lines there are three pages, so {4, 9} prints nothing and {3, 9} prints only "g". A copies
    // value of 0 prints once. The eleven-byte line fills page one with three rows, so page two
    // starts at "x".
    const LayoutCase cases[] = {
        {"page range 2 to 2", {seven, true, {2, 2}}, {{"d", "e", "f"}}},
        {"page range 0 to 0 prints all",
         {seven, true, {0, 0}},
         {{"a", "b", "c"}, {"d", "e", "f"}, {"g"}}},
        {"from page 2 to the end", {seven, true, {2, 0}}, {{"d", "e", "f"}, {"g"}}},
        {"a range past the last page prints nothing", {seven, true, {4, 9}}, {}},
        {"a range ending past the last page", {seven, true, {3, 9}}, {{"g"}}},
        {"pages before the range count wrapped rows",
         {{"abcdefghijk", "x", "y"}, true, {2, 0}},
         {{"x", "y"}}},
        {"two copies without collation print each page twice",
         {{"a", "b", "c", "d"}, true, {0, 0, 2, false}},
         {{"a", "b", "c"}, {"a", "b", "c"}, {"d"}, {"d"}}},
        {"two collated copies print the document twice",
         {{"a", "b", "c", "d"}, true, {0, 0, 2, true}},
         {{"a", "b", "c"}, {"d"}, {"a", "b", "c"}, {"d"}}},
        {"collated copies of a range",
         {seven, true, {2, 2, 2, true}},
         {{"d", "e", "f"}, {"d", "e", "f"}}},
        {"no copies asked for prints one", {{"a"}, true, {0, 0, 0, false}}, {{"a"}}},
    };
    for (const auto& c : cases) {
        RecordingPainter painter;
        const PrintTotals totals = run(c.print, painter);
        EXPECT_EQ(painter.pages, c.expected) << c.name;
        EXPECT_EQ(totals.pages_printed, static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST(PrintLayout, BlocksPrintTheirPartOfEachLine) {
    Print stream{{"0123456", "abcdefg", "ABCDEFG"}};
    stream.range = {1, 3, 3, 5, false}; // from column 3 of line 1 to column 4 of line 3
    RecordingPainter stream_painter;
    run(stream, stream_painter);
    EXPECT_EQ(stream_painter.pages, (Pages{{"23456", "abcde", "fg"}, {"ABCD"}}));

    Print column = stream;
    // The same bounds as a column block take only columns 3 and 4 of every line.
    column.range.column_block = true;
    RecordingPainter column_painter;
    run(column, column_painter);
    EXPECT_EQ(column_painter.pages, (Pages{{"23", "cd", "CD"}}));
}

TEST(PrintLayout, NarrowPagesAlwaysMoveOn) {
    // A wrap width narrower than one character still prints one byte per row.
    PageFrame narrow = small_frame();
    // A wrap width of 4 dots is less than one ten-dot byte, yet each row still takes one byte, so
    // the layout never stalls.
    narrow.right_edge = narrow.x + 4;
    RecordingPainter painter;
    run({{"abcd"}}, painter, narrow);
    EXPECT_EQ(painter.pages, (Pages{{"a", "b", "c"}, {"d"}}));
}

// A UTF-8 text wraps by display columns and never inside a character: a wide one that does
// not fit goes whole to the next row, a combining mark stays with its letter.
TEST(PrintLayout, UnicodeRowsEndAtCharacters) {
    // The page is five columns wide. "ab", α and 日 fill 1 + 1 + 1 + 2 = 5 columns. 本, é with its
    // mark, and x take 4, so the next 語 would make 6 and moves down. Two 語 take 4, and the third
    // starts page two.
    RecordingPainter painter;
    painter.utf8 = true;
    // a b α 日 | 本 é x | 語語 | 語
    run({{"ab\xCE\xB1\xE6\x97\xA5\xE6\x9C\xAC"
          "e\xCC\x81x\xE8\xAA\x9E\xE8\xAA\x9E\xE8\xAA\x9E"}},
        painter);
    EXPECT_EQ(painter.pages, (Pages{{"ab\xCE\xB1\xE6\x97\xA5",
                                     "\xE6\x9C\xAC"
                                     "e\xCC\x81x",
                                     "\xE8\xAA\x9E\xE8\xAA\x9E"},
                                    {"\xE8\xAA\x9E"}}));
    // A page narrower than a wide character still prints it, one a row.
    PageFrame narrow = small_frame();
    // 15 dots are less than one 20-dot wide character, so each character goes alone on its own
    // row.
    narrow.right_edge = narrow.x + 15;
    RecordingPainter tight;
    tight.utf8 = true;
    run({{"\xE6\x97\xA5\xE6\x9C\xAC"}}, tight, narrow);
    EXPECT_EQ(tight.pages, (Pages{{"\xE6\x97\xA5", "\xE6\x9C\xAC"}}));
}

TEST(PrintLayout, NoRoomOnThePagePrintsNothing) {
    // The four frames have a wrap width of 0, a negative wrap width, no page height and no rows
    // per page. For each of them, with wrap on or off, nothing is drawn and no_room is set.
    PageFrame frames[4] = {small_frame(), small_frame(), small_frame(), small_frame()};
    frames[0].right_edge = frames[0].x; // wrap width 0
    frames[1].right_edge = frames[1].x - 10;
    frames[2].page_bottom = 0;
    frames[3].lines_per_page = 0;
    for (const PageFrame& frame : frames) {
        for (const bool wrap : {true, false}) {
            RecordingPainter painter;
            const PrintTotals totals = run({{"abc", "def"}, wrap}, painter, frame);
            EXPECT_TRUE(totals.no_room);
            EXPECT_TRUE(painter.pages.empty());
        }
    }
}

TEST(PrintLayout, CancelStopsAtTheNextLine) {
    std::vector<std::string> many(300, "x");
    RecordingPainter painter;
    painter.cancel_after_pages = 2;
    // 300 one-row lines make 100 pages, and three collated copies are asked for. The painter
    // cancels once two pages are started, so the print stops there.
    const PrintTotals totals = run({many, true, {0, 0, 3, true}}, painter);
    EXPECT_TRUE(totals.cancelled);
    EXPECT_EQ(painter.pages.size(), 2u);
}

TEST(PrintLayout, AFailedPageStopsThePrint) {
    RecordingPainter painter;
    painter.fail_at_page = 2;
    // Page two cannot start, so only page one's rows are drawn and failed is set.
    const PrintTotals totals = run({{"a", "b", "c", "d", "e", "f", "g"}}, painter);
    EXPECT_TRUE(totals.failed);
    EXPECT_EQ(painter.pages, (Pages{{"a", "b", "c"}}));
}

TEST(PrintLayout, AHugeLineIsMeasuredInRowSizedPieces) {
    // Two megabytes in one line: each row is found with a few short measurements.
    Print huge{{std::string(2'000'000, 'q')}};
    PageFrame frame = small_frame();
    frame.page_bottom = 1'000'000'000;
    frame.lines_per_page = 100'000'000;
    RecordingPainter painter;
    run(huge, painter, frame);
    ASSERT_EQ(painter.pages.size(), 1u);
    EXPECT_EQ(painter.pages[0].size(), 400'000u);
    EXPECT_EQ(painter.pages[0].back(), "qqqqq");
    EXPECT_LT(painter.measured, 400'000 * 3);
    EXPECT_LT(painter.measured_bytes, 400'000 * 20);
}

TEST(PageFrame, MarginsAreRaisedToTheUnprintableArea) {
    // The expectations convert with dpi × margin / 2540, so 2540 units make an inch.
    const platform::PrinterMargins user{500, 100, 0, 2540};
    const platform::PrinterMargins unprintable{254, 254, 254, 254};
    // Each margin is raised to at least its unprintable one: top 100 becomes 254 and right 0
    // becomes 254, while left and bottom stay.
    const platform::PrinterMargins m = effective_margins(user, unprintable);
    EXPECT_EQ(m.left, 500u);
    EXPECT_EQ(m.top, 254u);
    EXPECT_EQ(m.right, 254u);
    EXPECT_EQ(m.bottom, 2540u);

    DeviceMetrics device;
    device.dpi_x = 100;
    device.dpi_y = 200;
    device.printable_width = 800;
    device.printable_height = 1000;
    device.unprintable = unprintable;
    // Positions count from the printable area. x = 100 × 246 / 2540 = 9.68, cut to 9. page_bottom
    // = 1000 − 200 × 2286 / 2540 = 1000 − 180 = 820. 820 dots hold 41 rows of 20.
    const PageFrame frame = page_frame(device, m, 20);
    EXPECT_EQ(frame.x, 9);             // 100 dpi × (500 − 254) / 2540
    EXPECT_EQ(frame.top_y, 0);         // the top margin is the unprintable one
    EXPECT_EQ(frame.right_edge, 800);  // so is the right one
    EXPECT_EQ(frame.page_bottom, 820); // 1000 − 200 dpi × (2540 − 254) / 2540
    EXPECT_EQ(frame.lines_per_page, 41);
    EXPECT_TRUE(frame.usable());

    // Margins of 200,000 units at 100 dpi come to about 7,874 dots a side, far wider than the
    // 800-dot page.
    const PageFrame crowded = page_frame(device, {200'000, 0, 200'000, 0}, 20);
    EXPECT_FALSE(crowded.usable()); // margins wider than the page
}

} // namespace
} // namespace ko::engine
