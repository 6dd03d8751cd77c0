/*
 * Tests SearchProgress, which is polled with the number of bytes a search has reached, returns
 * whether the search may go on, and passes a progress line to its show callback. The clock comes
 * in as a lambda returning `now`, so each test moves time by hand. A known total gives a
 * percentage, and a total of 0 gives kilobytes. The break check is consulted on every poll.
 */
#include "hex/search_progress.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace ko::hex {
namespace {

using namespace std::chrono_literals;

struct Tick {
    std::chrono::milliseconds at; // since the search began
    std::int64_t reached;
    const char* shown; // the progress line shown at this poll, or null
};

TEST(SearchProgress, ShowsHowFarAfterHalfASecondTenTimesASecond) {
    const auto begin = std::chrono::steady_clock::time_point{} + 1h;
    auto now = begin;
    std::vector<std::string> shown;
    // No break check, a total of 1000 bytes, and a clock that reads whatever `now` holds.
    SearchProgress progress(
        nullptr, [&](const std::string& text) { shown.push_back(text); }, "Searching \"AB\" ...",
        1000, [&] { return now; });
    // Worked through: 250 of 1000 at 500ms shows 25%. At 550ms nothing is shown, only 50ms after
    // the last line. At 650ms, 990 shows 99%. At 2000ms, 5000 is held to 100%.
    const Tick ticks[] = {
        {100ms, 100, nullptr},
        {499ms, 200, nullptr},
        {500ms, 250, "Searching \"AB\" ... 25%"},
        {550ms, 300, nullptr},
        {650ms, 990, "Searching \"AB\" ... 99%"},
        {2000ms, 5000, "Searching \"AB\" ... 100%"}, // a file that grew: never past 100
    };
    for (const Tick& t : ticks) {
        now = begin + t.at;
        // Emptied before each poll, so each tick is checked only against the lines its own poll
        // produced.
        shown.clear();
        EXPECT_TRUE(progress(t.reached));
        if (t.shown) {
            ASSERT_EQ(shown.size(), 1u) << t.at.count();
            EXPECT_EQ(shown[0], t.shown);
        } else {
            EXPECT_TRUE(shown.empty()) << t.at.count();
        }
    }
}

TEST(SearchProgress, AnUnknownSizeCountsKilobytes) {
    const auto begin = std::chrono::steady_clock::time_point{} + 1h;
    auto now = begin;
    std::string shown;
    SearchProgress progress(
        nullptr, [&](const std::string& text) { shown = text; }, "S", 0, [&] { return now; });
    // One second is past the half-second wait, so this poll shows a line.
    now = begin + 1s;
    // 3 << 30 is 3221225472 bytes, and divided by 1024 that gives the 3145728 KB expected below.
    progress(std::int64_t{3} << 30);
    EXPECT_EQ(shown, "S 3145728 KB");
}

TEST(SearchProgress, TheBreakCheckStopsAtOnce) {
    bool stop = false;
    int checks = 0;
    SearchProgress progress(
        [&] {
            ++checks;
            return stop;
        },
        nullptr, "S", 100);
    EXPECT_TRUE(progress(0));
    stop = true;
    EXPECT_FALSE(progress(10));
    // Two checks for two polls: the break check runs even on the first poll, before any line would
    // be shown.
    EXPECT_EQ(checks, 2);
}

} // namespace
} // namespace ko::hex
