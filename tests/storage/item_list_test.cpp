#include "storage/item_list.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storage/list_helpers.hpp"

namespace ko::storage {
namespace {

using testing::append_lines;
using testing::put_line;
using testing::text_of;

struct ListGuard {
    ItemList* list = create_list();
    ~ListGuard() { destroy_list(list); }
};

std::vector<std::string> walk_forward(ItemList* list) {
    std::vector<std::string> lines;
    for (char* data = first_item(list); data != nullptr; data = next_item(list))
        lines.push_back(text_of(data));
    return lines;
}

TEST(ItemList, NewListIsEmptyAndInsertAtOneAppends) {
    ListGuard g;
    EXPECT_EQ(item_count(g.list), 0);
    EXPECT_EQ(list_depth(g.list), 0);
    EXPECT_EQ(longest_length(g.list), 0u);
    std::int32_t length = 99;
    EXPECT_EQ(first_item(g.list, &length), nullptr);
    EXPECT_EQ(length, 0);

    char* data = put_line(g.list, 1, "first");
    EXPECT_EQ(item_count(g.list), 1);
    EXPECT_EQ(get_item(g.list, 1, &length), data);
    EXPECT_EQ(length, 5);
    EXPECT_EQ(text_of(first_item(g.list)), "first");
    EXPECT_EQ(next_item(g.list), nullptr);
}

TEST(ItemList, GrowsALevelAtThe101stAndThe10001stRecord) {
    ListGuard g;
    append_lines(g.list, 100);
    EXPECT_EQ(list_depth(g.list), 0);
    char* first = get_item(g.list, 1);
    append_lines(g.list, 1, "extra ");
    EXPECT_EQ(list_depth(g.list), 1);
    // The old leaf keeps its records and is chained to the new one.
    EXPECT_EQ(get_item(g.list, 1), first);
    EXPECT_EQ(text_of(get_item(g.list, 100)), "line 100");
    EXPECT_EQ(text_of(next_item(g.list)), "extra 1");
    EXPECT_EQ(next_item(g.list), nullptr);

    append_lines(g.list, 10000 - 101, "more ");
    EXPECT_EQ(item_count(g.list), 10000);
    EXPECT_EQ(list_depth(g.list), 1);
    append_lines(g.list, 1, "top ");
    EXPECT_EQ(list_depth(g.list), 2);
    EXPECT_EQ(text_of(get_item(g.list, 10001)), "top 1");
    EXPECT_EQ(text_of(prev_item(g.list)), "more 9899");
    EXPECT_EQ(get_item(g.list, 1), first);
    std::vector<std::string> lines = walk_forward(g.list);
    ASSERT_EQ(lines.size(), 10001u);
    EXPECT_EQ(lines[99], "line 100");
    EXPECT_EQ(lines[100], "extra 1");
    EXPECT_EQ(lines[10000], "top 1");
}

TEST(ItemList, AppendAfterDeletingTheLastRecordOfAFullLeafLandsAtTheEnd) {
    ListGuard g;
    append_lines(g.list, 100); // the append slot has just wrapped to 0
    delete_item(g.list, 100);
    put_line(g.list, 100, "again");
    EXPECT_EQ(item_count(g.list), 100);
    EXPECT_EQ(list_depth(g.list), 0);
    EXPECT_EQ(text_of(get_item(g.list, 99)), "line 99");
    EXPECT_EQ(text_of(get_item(g.list, 100)), "again");
    put_line(g.list, 101, "next");
    EXPECT_EQ(text_of(get_item(g.list, 100)), "again");
    EXPECT_EQ(text_of(next_item(g.list)), "next");
}

TEST(ItemList, AppendAfterDeletingInsideLandsAtTheEnd) {
    ListGuard g;
    append_lines(g.list, 150);
    delete_item(g.list, 10);
    delete_item(g.list, 149);
    put_line(g.list, 149, "tail");
    EXPECT_EQ(item_count(g.list), 149);
    EXPECT_EQ(text_of(get_item(g.list, 148)), "line 149");
    EXPECT_EQ(text_of(get_item(g.list, 149)), "tail");
    EXPECT_EQ(next_item(g.list), nullptr);
}

TEST(ItemList, InsertAtOneOf250ShiftsEveryPointer) {
    ListGuard g;
    append_lines(g.list, 250);
    std::vector<char*> before;
    for (std::int32_t n = 1; n <= 250; ++n)
        before.push_back(get_item(g.list, n));

    char* added = put_line(g.list, 1, "new");
    EXPECT_EQ(item_count(g.list), 251);
    EXPECT_EQ(get_item(g.list, 1), added);
    // Records move as pointers: the data stays where it was.
    for (std::int32_t n = 2; n <= 251; ++n)
        ASSERT_EQ(get_item(g.list, n), before[std::size_t(n - 2)]);
    EXPECT_EQ(text_of(get_item(g.list, 2)), "line 1");
    EXPECT_EQ(next_item(g.list, nullptr), before[1]);
}

TEST(ItemList, WalksEndWithNullAndStayAtTheEnd) {
    ListGuard g;
    append_lines(g.list, 100); // one full leaf: no next leaf to step into
    get_item(g.list, 100);
    EXPECT_EQ(next_item(g.list), nullptr);
    EXPECT_EQ(next_item(g.list), nullptr);

    get_item(g.list, 1);
    EXPECT_EQ(prev_item(g.list), nullptr);
    EXPECT_EQ(prev_item(g.list), nullptr);
    EXPECT_EQ(text_of(next_item(g.list)), "line 2");

    append_lines(g.list, 5, "b ");
    get_item(g.list, 105);
    EXPECT_EQ(next_item(g.list), nullptr);
    get_item(g.list, 101);
    EXPECT_EQ(text_of(prev_item(g.list)), "line 100");
    EXPECT_EQ(text_of(next_item(g.list)), "b 1");
}

TEST(ItemList, ShorterLengthNeverLowersTheLongest) {
    ListGuard g;
    char* data = put_line(g.list, 1, "0123456789");
    EXPECT_EQ(longest_length(g.list), 10u);
    EXPECT_EQ(set_item_length(g.list, data, 3), 3);
    EXPECT_EQ(item_length(data), 3);
    EXPECT_EQ(longest_length(g.list), 10u);
    put_line(g.list, 2, "abcdefghijklmnop");
    EXPECT_EQ(longest_length(g.list), 16u);
    delete_item(g.list, 2);
    EXPECT_EQ(longest_length(g.list), 16u);
}

TEST(ItemList, ResizeKeepsTheDataAndCutsALengthAboveTheNewRoom) {
    ListGuard g;
    put_line(g.list, 1, "keep");
    put_line(g.list, 2, "abcdef");
    char* grown = resize_item(g.list, 1, 1000);
    EXPECT_EQ(item_capacity(grown), 1000);
    EXPECT_EQ(text_of(grown), "keep");
    std::memcpy(grown + 4, " more", 5);
    set_item_length(g.list, grown, 9);
    EXPECT_EQ(text_of(get_item(g.list, 1)), "keep more");

    char* shrunk = resize_item(g.list, 2, 2);
    EXPECT_EQ(text_of(shrunk), "ab");
    EXPECT_EQ(item_capacity(shrunk), 2);
    EXPECT_EQ(text_of(get_item(g.list, 2)), "ab");
}

TEST(ItemList, MarkAndBackRestoreTheCursorAcrossANestedWalk) {
    ListGuard g;
    append_lines(g.list, 300);
    get_item(g.list, 150);
    mark_position(g.list);
    for (char* data = first_item(g.list); data != nullptr; data = next_item(g.list)) {
    }
    back_to_position(g.list);
    EXPECT_EQ(text_of(next_item(g.list)), "line 151");
}

TEST(ItemList, BulkInsertGivesEmptyRecordsWithTheirRoom) {
    ListGuard g;
    append_lines(g.list, 3);
    insert_items(g.list, 2, 250, 16);
    EXPECT_EQ(item_count(g.list), 253);
    EXPECT_EQ(text_of(get_item(g.list, 1)), "line 1");
    for (std::int32_t n = 2; n <= 251; ++n) {
        char* data = get_item(g.list, n);
        ASSERT_EQ(item_length(data), 0);
        ASSERT_EQ(item_capacity(data), 16);
    }
    EXPECT_EQ(text_of(get_item(g.list, 252)), "line 2");
    EXPECT_EQ(text_of(get_item(g.list, 253)), "line 3");
    delete_items(g.list, 2, 250);
    EXPECT_EQ(walk_forward(g.list), (std::vector<std::string>{"line 1", "line 2", "line 3"}));
}

struct BulkCase {
    std::int32_t count;
    std::int32_t number;
    std::int32_t n;
};

// The bulk calls against the same number of single calls: same records, same room, and the
// following appends land in the same places.
TEST(ItemList, BulkCallsEqualSingleCalls) {
    const BulkCase cases[] = {{0, 1, 1},     {0, 1, 250},      {99, 100, 1},
                              {100, 101, 1}, {100, 1, 100},    {250, 1, 10000},
                              {250, 37, 64}, {10000, 9999, 3}, {300, 251, 50}};
    for (const BulkCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " " + std::to_string(c.number) + " " +
                     std::to_string(c.n));
        ListGuard bulk, single;
        append_lines(bulk.list, c.count);
        append_lines(single.list, c.count);

        insert_items(bulk.list, c.number, c.n, 5);
        for (std::int32_t i = 0; i < c.n; ++i)
            insert_item(single.list, c.number + i, 5);
        put_line(bulk.list, item_count(bulk.list) + 1, "after insert");
        put_line(single.list, item_count(single.list) + 1, "after insert");
        ASSERT_EQ(walk_forward(bulk.list), walk_forward(single.list));
        ASSERT_EQ(item_capacity(get_item(bulk.list, c.number + c.n - 1)), 5);

        delete_items(bulk.list, c.number, c.n);
        for (std::int32_t i = 0; i < c.n; ++i)
            delete_item(single.list, c.number);
        // Both deleting walks end just behind the last record.
        EXPECT_EQ(text_of(prev_item(bulk.list)), "after insert");
        EXPECT_EQ(text_of(prev_item(single.list)), "after insert");
        put_line(bulk.list, item_count(bulk.list) + 1, "after delete");
        put_line(single.list, item_count(single.list) + 1, "after delete");
        std::vector<std::string> lines = walk_forward(bulk.list);
        ASSERT_EQ(lines, walk_forward(single.list));
        ASSERT_EQ(lines.size(), std::size_t(c.count) + 2);
        EXPECT_EQ(lines.back(), "after delete");
    }
}

TEST(ItemList, AFanOutBelowTwoStillMakesAWorkingTree) {
    ItemList* list = create_list(1);
    append_lines(list, 9);
    EXPECT_EQ(list_depth(list), 3); // fan-out 2: eight records per three levels
    EXPECT_EQ(text_of(get_item(list, 9)), "line 9");
    EXPECT_EQ(text_of(prev_item(list)), "line 8");
    destroy_list(list);
}

TEST(ItemList, LimitChecks) {
    ListGuard g;
    append_lines(g.list, 2);
    EXPECT_TRUE(line_length_fits(kMaxLineLength));
    EXPECT_FALSE(line_length_fits(kMaxLineLength + 1));
    EXPECT_TRUE(list_has_room(g.list, std::size_t(kMaxRecords) - 2));
    EXPECT_FALSE(list_has_room(g.list, std::size_t(kMaxRecords) - 1));
}

} // namespace
} // namespace ko::storage
