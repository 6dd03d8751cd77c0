// The terminal's result list: the page follows the chosen entry, hits are marked, control
// bytes never reach the terminal, and the keys choose, save and close.

#include "frontend/term/match_list_view.hpp"

#include <gtest/gtest.h>

namespace ko::term {
namespace {

std::shared_ptr<engine::MatchList> list_of(int count) {
    auto list =
        std::make_shared<engine::MatchList>(engine::MatchListKind::list_all, "ab", "f", 1, count);
    for (int i = 1; i <= count; ++i)
        list->add_line(i, "x ab\x1b", {{2, 2}});
    list->finish();
    return list;
}

TEST(MatchListView, RowsMarkHitsAndFollowTheChosenEntry) {
    MatchListView view{list_of(12)};
    std::vector<ViewRow> rows = match_list_rows(view, 20, 3);
    ASSERT_EQ(rows.size(), 5u); // title, three entries, help
    EXPECT_EQ(rows[0].text, "Search for \"ab\" in f");
    EXPECT_EQ(rows[1].text, ">  1: x ab          ");
    EXPECT_EQ(rows[2].text, "   2: x ab          ");
    EXPECT_FALSE(rows[1].hit[7]);
    EXPECT_TRUE(rows[1].hit[8]);
    EXPECT_TRUE(rows[1].hit[9]);
    EXPECT_FALSE(rows[1].hit[10]);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(match_list_key(view, {PromptKey::down, 0}, 3), ViewAction::none);
    rows = match_list_rows(view, 20, 3);
    EXPECT_EQ(rows[3].text, ">  5: x ab          ");
    EXPECT_EQ(match_list_key(view, {PromptKey::end, 0}, 3), ViewAction::none);
    rows = match_list_rows(view, 20, 3);
    EXPECT_EQ(rows[3].text, "> 12: x ab          ");
}

TEST(MatchListView, WhileTheSearchRunsTheBottomRowCountsTheEntries) {
    auto list = std::make_shared<engine::MatchList>(engine::MatchListKind::files, "ab", "", 0, 0);
    MatchListView view{list};
    // The rows are padded to the width.
    const auto row_text = [&](std::size_t i) {
        const std::vector<ViewRow> rows = match_list_rows(view, 40, 3);
        std::string text = i < rows.size() ? rows[i].text : rows.back().text;
        EXPECT_EQ(text.size(), 40u);
        return text.substr(0, text.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(row_text(4), "Found so far: 0  Esc: stop");
    engine::FileMatches matches;
    matches.path = "/d/f";
    matches.entries.push_back({{}, 3, "ab", {{0, 2}}});
    matches.entries.push_back({{}, 9, "xab", {{1, 2}}});
    list->add_file(std::move(matches));
    EXPECT_EQ(row_text(0), "Search for \"ab\" ... (2)");
    EXPECT_EQ(row_text(2), "  /d/f(9):xab");
    EXPECT_EQ(row_text(4), "Found so far: 2  Esc: stop");
    list->finish();
    EXPECT_EQ(row_text(0), "Search for \"ab\" (2)");
    EXPECT_EQ(row_text(4), "Up/Down: move  Enter: go to  S: save  Es");
}

// The entries of a list of UTF-8 texts are characters, fitted to the width by their cells:
// a wide character that would pass the edge is left out whole. An 8-bit list stays bytes.
TEST(MatchListView, Utf8EntriesAreCharactersFittedByCells) {
    const std::string line = "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xc3\xa9";
    const struct {
        bool utf8;
        int width;
        std::string row;
    } cases[] = {
        {true, 17, "> 1: \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e caf\xc3\xa9 "},
        {true, 14, "> 1: \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e ca"},
        {true, 10, "> 1: \xe6\x97\xa5\xe6\x9c\xac "},
        {false, 10, "> 1: \xe6\x97\xa5\xe6\x9c"},
    };
    for (const auto& c : cases) {
        auto list = std::make_shared<engine::MatchList>(engine::MatchListKind::list_all,
                                                        "caf\xc3\xa9", "f", 1, 1);
        list->set_utf8(c.utf8);
        list->add_line(1, line, {{10, 5}});
        list->finish();
        MatchListView view{list};
        const std::vector<ViewRow> rows = match_list_rows(view, c.width, 1);
        EXPECT_EQ(rows[1].text, c.row) << c.width;
        EXPECT_EQ(rows[1].characters, c.utf8) << c.width;
        EXPECT_TRUE(rows[0].characters); // the title quotes the search text
    }
}

TEST(MatchListView, KeysChooseSaveAndClose) {
    MatchListView view{list_of(2)};
    EXPECT_EQ(match_list_key(view, {PromptKey::enter, 0}, 5), ViewAction::choose);
    EXPECT_EQ(match_list_key(view, {PromptKey::text, 's'}, 5), ViewAction::save);
    EXPECT_EQ(match_list_key(view, {PromptKey::text, 'q'}, 5), ViewAction::unhandled);
    EXPECT_EQ(match_list_key(view, {PromptKey::escape, 0}, 5), ViewAction::close);
    MatchListView empty{list_of(0)};
    EXPECT_EQ(match_list_key(empty, {PromptKey::enter, 0}, 5), ViewAction::none);
}

} // namespace
} // namespace ko::term
