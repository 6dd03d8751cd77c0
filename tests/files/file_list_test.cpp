/*
 * Checks the list of files edited before, kept with the latest first, in which each name carries a
 * view state, markers, block ends and a last change. enter_name puts a name at the front, and
 * store_current_position then copies the live window into entry 0. mark_on_disk and
 * switch_position_mode change the state bits and positions stored there, and find_entry looks a
 * name up. The tests check which of the kStateOpened, kStateStored and kStateHex bits each call
 * leaves in an entry's flags.
 */
#include "files/file_list.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ko::files {
namespace {

// Every position is built from `line`, so a test can tell from an entry's numbers whose positions
// it holds. The view starts two lines above `line` with the cursor two rows down. The block end's
// column of -1 checks that a negative column is stored as given.
FilePositions positions_at(std::int32_t line) {
    FilePositions positions;
    positions.state = {line - 2, 2, 0, 5, 0};
    positions.markers[3] = {line, 7, 0};
    positions.block_begin = {line, 1, 0};
    positions.block_end = {line + 1, -1, 0};
    positions.last_change = {line, 4, 0};
    return positions;
}

std::vector<std::string> names_of(const FileList& list) {
    std::vector<std::string> names;
    for (const FileEntry& entry : list.entries) {
        names.push_back(entry.name);
    }
    return names;
}

TEST(FileState, ConvertsBetweenRowsAndAbsoluteLines) {
    // The second argument, 2, is kept beside the row, so the row is 100 - 98 = 2 and the column is
    // 81 - 2 = 79. cursor_line and cursor_column add them back up.
    const FileState state = view_state(98, 2, 100, 81);
    EXPECT_EQ(state, (FileState{98, 2, 2, 79, 0}));
    EXPECT_EQ(cursor_line(state), 100);
    EXPECT_EQ(cursor_column(state), 81);
}

TEST(EnterName, NewNamesGoToTheFrontAndStartFromTheCurrentWindow) {
    FileList list;
    // enter_name returns true only for a name not yet listed. Its last argument makes the new
    // entry's flags kStateOpened or 0.
    EXPECT_TRUE(enter_name(list, "/a", positions_at(10), false));
    EXPECT_TRUE(enter_name(list, "/b", positions_at(20), true));
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"/b", "/a"}));
    const FilePositions& b = list.entries[0].positions;
    EXPECT_EQ(b.markers[3], (Position{20, 7, 0}));
    EXPECT_EQ(b.last_change, (Position{20, 4, 0}));
    EXPECT_EQ(b.state.flags, kStateOpened);
    EXPECT_EQ(list.entries[1].positions.state.flags, 0);
}

TEST(EnterName, AKnownNameMovesToTheFrontAndKeepsItsEntry) {
    FileList list;
    enter_name(list, "/a", positions_at(10), false);
    enter_name(list, "/b", positions_at(20), false);
    enter_name(list, "/c", positions_at(30), false);
    EXPECT_FALSE(enter_name(list, "/a", positions_at(99), true));
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"/a", "/c", "/b"}));
    EXPECT_EQ(list.entries[0].positions.markers[3].line, 10);
    EXPECT_EQ(list.entries[0].positions.state.flags, kStateOpened);
    EXPECT_FALSE(enter_name(list, "/b", positions_at(99), false));
    EXPECT_EQ(names_of(list), (std::vector<std::string>{"/b", "/a", "/c"}));
    EXPECT_EQ(list.entries[0].positions.state.flags, 0);
}

TEST(EnterName, ComparesNamesExactly) {
    FileList list;
    enter_name(list, "/d/readme", {}, false);
    // Names that differ only in case make two entries, and find_entry matches no other spelling.
    EXPECT_TRUE(enter_name(list, "/d/README", {}, false));
    EXPECT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(find_entry(list, "/d/Readme"), nullptr);
    ASSERT_NE(find_entry(list, "/d/readme"), nullptr);
    EXPECT_EQ(find_entry(list, "/d/readme")->name, "/d/readme");
}

TEST(EnterName, GrowsPastAHundredEntries) {
    FileList list;
    // All 250 names stay. Each new name goes in front, so the first one entered sits last until it
    // is entered again.
    for (int i = 0; i < 250; ++i) {
        enter_name(list, "/f" + std::to_string(i), positions_at(i + 3), false);
    }
    ASSERT_EQ(list.entries.size(), 250u);
    EXPECT_EQ(list.entries.front().name, "/f249");
    EXPECT_EQ(list.entries.back().name, "/f0");
    enter_name(list, "/f0", {}, false);
    EXPECT_EQ(list.entries.front().name, "/f0");
    EXPECT_EQ(list.entries.front().positions.markers[3].line, 3);
    EXPECT_EQ(list.entries[1].name, "/f249");
}

TEST(StoreCurrentPosition, CopiesTheWindowIntoEntryZeroKeepingItsBits) {
    FileList list;
    enter_name(list, "/a", {}, true);
    mark_on_disk(list, "/a");
    // The window is written into entry 0, the front entry, whatever its name. The kStateStored bit
    // set by mark_on_disk stays, and a hex window adds kStateHex.
    store_current_position(list, positions_at(40), false);
    const FilePositions& stored = list.entries[0].positions;
    EXPECT_EQ(stored.state.top, 38);
    EXPECT_EQ(stored.state.row, 2);
    EXPECT_EQ(stored.state.flags, kStateStored);
    EXPECT_EQ(stored.markers[3], (Position{40, 7, 0}));
    EXPECT_EQ(stored.block_end, (Position{41, -1, 0}));
    EXPECT_EQ(stored.last_change, (Position{40, 4, 0}));

    store_current_position(list, positions_at(40), true);
    EXPECT_EQ(list.entries[0].positions.state.flags, kStateStored | kStateHex);
}

TEST(StoreCurrentPosition, ATextWindowWithoutCursorStoresNoMarkersOrBlock) {
    FileList list;
    enter_name(list, "/a", {}, true);
    FilePositions current = positions_at(40);
    // A text window with row and column 0 has no cursor, so the markers and the block are left
    // empty instead of being taken from the window.
    current.state.row = 0;
    current.state.column = 0;
    store_current_position(list, current, false);
    const FilePositions& stored = list.entries[0].positions;
    EXPECT_EQ(stored.markers[3], Position{});
    EXPECT_EQ(stored.block_begin, Position{});
    EXPECT_EQ(stored.block_end, Position{});
    // In hex mode row and column 0 are a real place (part 0, byte 0).
    store_current_position(list, current, true);
    EXPECT_EQ(list.entries[0].positions.markers[3], (Position{40, 7, 0}));
}

TEST(StoreCurrentPosition, DoesNothingOnAnEmptyList) {
    FileList list;
    // With no entry to write into, the list stays empty.
    store_current_position(list, positions_at(5), false);
    EXPECT_TRUE(list.entries.empty());
}

TEST(MarkOnDisk, SetsTheBitOfThatEntryOnly) {
    FileList list;
    enter_name(list, "/a", {}, true);
    enter_name(list, "/b", {}, true);
    // mark_on_disk returns false for a name that is not listed. It changes only the named entry,
    // whose flags then equal kStateStored.
    EXPECT_TRUE(mark_on_disk(list, "/a"));
    EXPECT_FALSE(mark_on_disk(list, "/zzz"));
    EXPECT_EQ(find_entry(list, "/a")->positions.state.flags, kStateStored);
    EXPECT_EQ(find_entry(list, "/b")->positions.state.flags, kStateOpened);
}

TEST(SwitchPositionMode, ClearsPositionsOfTheOtherMode) {
    struct Case {
        Position in;
        bool hex;
        Position out;
    } cases[] = {
        {{5, 3, 0}, false, {5, 3, 0}},  {{5, 3, 0}, true, {0, 0, 1}},
        {{2, 17, 1}, true, {2, 17, 1}}, {{2, 17, 1}, false, {0, 0, 0}},
        {{0, 0, 0}, true, {0, 0, 1}},
    };
    // The third field marks a hex position. A position already of the target mode is kept, while
    // one of the other mode becomes the new mode's origin: {0, 0, 1} for hex, {0, 0, 0} for text.
    for (const Case& c : cases) {
        Position p = c.in;
        switch_position_mode(p, c.hex);
        EXPECT_EQ(p, c.out) << c.in.line << "," << c.in.column << " hex " << c.hex;
    }
}

TEST(SwitchPositionMode, ClearsTheViewButKeepsTheStoreBits) {
    FileList list;
    enter_name(list, "/a", positions_at(50), true);
    mark_on_disk(list, "/a");
    // The entry's view and positions are cleared to the new mode's origin. Of the flags only
    // kStateStored stays, with kStateHex set or cleared to match the mode.
    switch_position_mode(list, true);
    const FilePositions& p = list.entries[0].positions;
    EXPECT_EQ(p.state, (FileState{0, 0, 0, 0, kStateStored | kStateHex}));
    EXPECT_EQ(p.markers[3], (Position{0, 0, 1}));
    EXPECT_EQ(p.block_begin, (Position{0, 0, 1}));
    EXPECT_EQ(p.block_end, (Position{0, 0, 1}));
    EXPECT_EQ(p.last_change, (Position{0, 0, 1}));
    switch_position_mode(list, false);
    EXPECT_EQ(list.entries[0].positions.state, (FileState{0, 0, 0, 0, kStateStored}));
    EXPECT_EQ(list.entries[0].positions.markers[0], (Position{0, 0, 0}));
}

} // namespace
} // namespace ko::files
