#include "engine/typing/tab_run_flow.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ko::engine {
namespace {

std::string tabs(int n) {
    return std::string(static_cast<std::size_t>(n), '\t');
}

struct FlowCase {
    const char* what;
    std::string line; // after the change
    int changed_end;
    int column_shift;
    std::string expected;
};

TEST(TabRunFlow, RunBehindAChangeStillEndsAtItsStop) {
    const FlowCase cases[] = {
        // "ab<tab>c" with the "a" deleted: the run grows by one, "c" stays in column 8.
        {"shrunk text", "b" + tabs(6) + "c", 0, -1, "b" + tabs(7) + "c"},
        // "XYZ" typed after the "a": the run shrinks to three.
        {"grown text", "aXYZb" + tabs(6) + "c", 4, 3, "aXYZb" + tabs(3) + "c"},
        // Text reaching the stop: the run moves on to the next stop, one TAB byte at least.
        {"past the stop", "abcdefgh" + tabs(6) + "c", 7, 6, "abcdefgh" + tabs(8) + "c"},
        {"just short of the stop", "abcdefg" + tabs(6) + "c", 6, 5, "abcdefg" + tabs(1) + "c"},
        // Two tabs stored as one run of sixteen bytes stay two tabs.
        {"two tabs", "xab" + tabs(14) + "c", 1, 1, "xab" + tabs(13) + "c"},
        {"two tabs shrunk", "b" + tabs(14) + "c", 0, -1, "b" + tabs(15) + "c"},
        // Only the first run flows: the text behind it keeps its columns.
        {"second run untouched", "Xab" + tabs(6) + "c" + tabs(7) + "d", 1, 1,
         "Xab" + tabs(5) + "c" + tabs(7) + "d"},
        // A change that ends where the run begins.
        {"typed at the run", "abX" + tabs(6) + "c", 3, 1, "abX" + tabs(5) + "c"},
    };
    for (const FlowCase& c : cases) {
        std::string line = c.line;
        const TabRunFlow flow = flow_tab_run(line, c.changed_end, c.column_shift, 8, false);
        EXPECT_EQ(line, c.expected) << c.what;
        EXPECT_EQ(flow.new_size - flow.old_size,
                  static_cast<int>(c.expected.size()) - static_cast<int>(c.line.size()))
            << c.what;
    }
}

TEST(TabRunFlow, RunsThatWereNoTabStayAsTheyAre) {
    const FlowCase cases[] = {
        // One TAB byte typed without interpreting tabs ends at no stop.
        {"run off the stops", "xab\tc", 1, 1, "xab\tc"},
        {"no run", "xabc", 1, 1, "xabc"},
        {"nothing moved", "ab" + tabs(6) + "c", 1, 0, "ab" + tabs(6) + "c"},
        // The run lies in front of the change.
        {"run in front", "ab" + tabs(6) + "cX", 9, 1, "ab" + tabs(6) + "cX"},
    };
    for (const FlowCase& c : cases) {
        std::string line = c.line;
        const TabRunFlow flow = flow_tab_run(line, c.changed_end, c.column_shift, 8, false);
        EXPECT_EQ(line, c.expected) << c.what;
        EXPECT_EQ(flow.offset, -1) << c.what;
    }
}

TEST(TabRunFlow, EscapePairsTakeOneColumn) {
    // ESC A stands for one control character in one column: the run in front of "c" is five
    // bytes to column 8 after "ab" and the pair.
    std::string line = std::string("ab\x1b") + "A" + tabs(6) + "c";
    const TabRunFlow flow = flow_tab_run(line, 4, 1, 8, true);
    EXPECT_EQ(line, std::string("ab\x1b") + "A" + tabs(5) + "c");
    EXPECT_EQ(flow.offset, 4);
    EXPECT_EQ(text_columns(std::string("a\x1b") + "Ab", true), 3);
    EXPECT_EQ(text_columns(std::string("a\x1b") + "Ab", false), 4);
}

TEST(TabRunFlow, OtherSpacings) {
    std::string line = "b" + tabs(2) + "c"; // "ab<tab>c" at spacing 4 with the "a" deleted
    flow_tab_run(line, 0, -1, 4, false);
    EXPECT_EQ(line, "b" + tabs(3) + "c");
}

} // namespace
} // namespace ko::engine
