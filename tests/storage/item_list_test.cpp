/*
 * Unit tests of ItemList through its free functions: lookups and cursor walks, how the tree
 * deepens as records are appended, how record pointers survive inserts, longest length, resizing
 * across header sizes, bulk calls against single ones, and records edited with splice_item and
 * read with item_spans. Each test builds its own list, mostly through ListGuard, so destroy_list
 * runs even when an ASSERT returns early. Many checks rely on the cursor a lookup leaves behind:
 * next_item and prev_item after get_item step from that record.
 */
#include "storage/item_list.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "storage/list_helpers.hpp"

namespace ko::storage {
namespace {

using testing::append_lines;
using testing::put_line;
using testing::text_of;

// create_list with its default fan-out runs in the member initializer. The destructor frees the
// list on every exit from the test.
struct ListGuard {
    ItemList* list = create_list();
    ~ListGuard() { destroy_list(list); }
};

// Collects every record's text in order with first_item and next_item, leaving the cursor at the
// end of the list.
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
    // Starts at 99 so the check below shows the empty list writes 0 through the out parameter even
    // while returning null.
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
    // With the default fan-out, 100 records fit at depth 0, and the 101st adds a level.
    append_lines(g.list, 100);
    EXPECT_EQ(list_depth(g.list), 0);
    // Kept to show that deepening the tree does not move the records' bytes.
    char* first = get_item(g.list, 1);
    append_lines(g.list, 1, "extra ");
    EXPECT_EQ(list_depth(g.list), 1);
    // The old leaf keeps its records and is chained to the new one.
    EXPECT_EQ(get_item(g.list, 1), first);
    EXPECT_EQ(text_of(get_item(g.list, 100)), "line 100");
    EXPECT_EQ(text_of(next_item(g.list)), "extra 1");
    EXPECT_EQ(next_item(g.list), nullptr);

    // 9899 more records bring the count to 10000, 100 times 100, which is still depth 1. The
    // 10001st record adds the second level.
    append_lines(g.list, 10000 - 101, "more ");
    EXPECT_EQ(item_count(g.list), 10000);
    EXPECT_EQ(list_depth(g.list), 1);
    append_lines(g.list, 1, "top ");
    EXPECT_EQ(list_depth(g.list), 2);
    EXPECT_EQ(text_of(get_item(g.list, 10001)), "top 1");
    // The record before the 10001st is the last of the 9899 "more " lines.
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
    // Saves every record's pointer, so after the insert at 1 each record can be found one number
    // later at the same address.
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
    // nullptr as the length out parameter is accepted. Since the cursor is at record 2, the next
    // record is the old record 2, before[1].
    EXPECT_EQ(next_item(g.list, nullptr), before[1]);
}

TEST(ItemList, WalksEndWithNullAndStayAtTheEnd) {
    ListGuard g;
    append_lines(g.list, 100); // one full leaf: no next leaf to step into
    get_item(g.list, 100);
    // A second next_item at the end still gives null.
    EXPECT_EQ(next_item(g.list), nullptr);
    EXPECT_EQ(next_item(g.list), nullptr);

    get_item(g.list, 1);
    EXPECT_EQ(prev_item(g.list), nullptr);
    EXPECT_EQ(prev_item(g.list), nullptr);
    // The prev_item calls that gave null left the cursor on record 1, so the next record is record
    // 2.
    EXPECT_EQ(text_of(next_item(g.list)), "line 2");

    append_lines(g.list, 5, "b ");
    get_item(g.list, 105);
    EXPECT_EQ(next_item(g.list), nullptr);
    get_item(g.list, 101);
    // Stepping back from 101, the first record of the second leaf, crosses into the first leaf.
    EXPECT_EQ(text_of(prev_item(g.list)), "line 100");
    EXPECT_EQ(text_of(next_item(g.list)), "b 1");
}

TEST(ItemList, ShorterLengthNeverLowersTheLongest) {
    ListGuard g;
    char* data = put_line(g.list, 1, "0123456789");
    EXPECT_EQ(longest_length(g.list), 10u);
    // set_item_length returns the length it stored, here 3.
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
    // The record is moved to a room of exactly 1000 bytes. Later writes go through the returned
    // pointer, and the new length of 9 is set only after " more" is copied.
    char* grown = resize_item(g.list, 1, 1000);
    EXPECT_EQ(item_capacity(grown), 1000);
    EXPECT_EQ(text_of(grown), "keep");
    std::memcpy(grown + 4, " more", 5);
    set_item_length(g.list, grown, 9);
    EXPECT_EQ(text_of(get_item(g.list, 1)), "keep more");

    // A room of 2 cuts "abcdef" to "ab", both in the length and in the capacity.
    char* shrunk = resize_item(g.list, 2, 2);
    EXPECT_EQ(text_of(shrunk), "ab");
    EXPECT_EQ(item_capacity(shrunk), 2);
    EXPECT_EQ(text_of(get_item(g.list, 2)), "ab");
}

// Headers come in three sizes by room (up to 127, up to 32767, more): a record that grows or
// shrinks across those borders keeps its bytes, its length (cut to the new room) and its room,
// whether it is resized or spliced, and whether it lives in a shared or a block of its own.
TEST(ItemList, RecordsKeepTheirBytesAcrossTheHeaderBorders) {
    // Every pair among the eight sizes, 64 in all, runs in a fresh list. The sizes sit on both
    // sides of 127/128 and 32767/32768, plus 0 and larger ones.
    const std::vector<std::size_t> sizes = {0, 15, 127, 128, 32767, 32768, 40000, 300000};
    for (std::size_t from : sizes) {
        for (std::size_t to : sizes) {
            ListGuard g;
            put_line(g.list, 1, "before");
            // Each byte is set from its offset, so a copy that shifts the bytes shows up as a
            // mismatch.
            std::string bytes(from, 'a');
            for (std::size_t i = 0; i < from; ++i)
                bytes[i] = char('a' + i % 26);
            // insert_item gives room of from bytes; the length counts only after set_item_length.
            char* data = insert_item(g.list, 2, from);
            if (from > 0) std::memcpy(data, bytes.data(), from);
            set_item_length(g.list, data, std::int32_t(from));
            put_line(g.list, 3, "after");
            EXPECT_EQ(item_capacity(get_item(g.list, 2)), std::int32_t(from));

            char* resized = resize_item(g.list, 2, to);
            // The expected bytes are the first min(from, to), since a smaller room cuts the line.
            bytes.resize(std::min(from, to));
            EXPECT_EQ(item_capacity(resized), std::int32_t(to)) << from << " to " << to;
            EXPECT_EQ(text_of(resized), bytes) << from << " to " << to;
            set_item_length(g.list, resized, std::int32_t(to)); // the whole room may be used
            set_item_length(g.list, resized, std::int32_t(bytes.size()));

            // Spliced past the border: ten bytes in front.
            splice_item(g.list, 2, 0, 0, "0123456789", 10);
            bytes.insert(0, "0123456789");
            EXPECT_EQ(text_of(get_item(g.list, 2)), bytes) << from << " to " << to;
            // The records on either side must still be in place after the record between them has
            // moved.
            EXPECT_EQ(walk_forward(g.list).front(), "before");
            EXPECT_EQ(walk_forward(g.list).back(), "after");
            EXPECT_TRUE(list_memory_consistent(g.list));
        }
    }
}

TEST(ItemList, MarkAndBackRestoreTheCursorAcrossANestedWalk) {
    ListGuard g;
    append_lines(g.list, 300);
    get_item(g.list, 150);
    mark_position(g.list);
    // A full walk from the first record to the end moves the cursor far from record 150 before it
    // is restored.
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

// count is the records filled first, number is where the bulk call starts, and n is how many
// records it inserts and then deletes.
struct BulkCase {
    std::int32_t count;
    std::int32_t number;
    std::int32_t n;
};

// The bulk calls against the same number of single calls: same records, same room, and the
// following appends land in the same places.
TEST(ItemList, BulkCallsEqualSingleCalls) {
    // The cases include an empty list, inserts next to a full first leaf at 100 and 101, 10000
    // inserts into 250 records, and inserts near the end of 10000.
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
        // Appending after the insert shows both lists now append at the same place.
        put_line(bulk.list, item_count(bulk.list) + 1, "after insert");
        put_line(single.list, item_count(single.list) + 1, "after insert");
        ASSERT_EQ(walk_forward(bulk.list), walk_forward(single.list));
        ASSERT_EQ(item_capacity(get_item(bulk.list, c.number + c.n - 1)), 5);

        delete_items(bulk.list, c.number, c.n);
        // Deleting at the same number n times removes the same range that delete_items removes.
        for (std::int32_t i = 0; i < c.n; ++i)
            delete_item(single.list, c.number);
        // Both deleting walks end just behind the last record.
        EXPECT_EQ(text_of(prev_item(bulk.list)), "after insert");
        EXPECT_EQ(text_of(prev_item(single.list)), "after insert");
        put_line(bulk.list, item_count(bulk.list) + 1, "after delete");
        put_line(single.list, item_count(single.list) + 1, "after delete");
        std::vector<std::string> lines = walk_forward(bulk.list);
        ASSERT_EQ(lines, walk_forward(single.list));
        // The expected size is the pre-filled count plus the two appended lines.
        ASSERT_EQ(lines.size(), std::size_t(c.count) + 2);
        EXPECT_EQ(lines.back(), "after delete");
    }
}

TEST(ItemList, AFanOutBelowTwoStillMakesAWorkingTree) {
    // Created directly, not through ListGuard, because the fan-out is given. Nine records are one
    // more than depth 2 holds at fan-out 2 (2, 4 and 8 records at depths 0, 1 and 2), so the depth
    // is 3.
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
    // The size counts records still to be added: with 2 records present, kMaxRecords - 2 more fit
    // and one more does not.
    EXPECT_TRUE(list_has_room(g.list, std::size_t(kMaxRecords) - 2));
    EXPECT_FALSE(list_has_room(g.list, std::size_t(kMaxRecords) - 1));
}

// Joins a record's front and back parts into one string.
std::string spans_text(const ItemSpans& spans) {
    std::string text(std::size_t(spans.length()), '\0');
    copy_span_bytes(spans, 0, spans.length(), text.data());
    return text;
}

// A line long enough to keep a gap, its bytes telling their offset apart.
std::string long_text(std::size_t size) {
    // The pattern repeats every 23 bytes, so a byte moved by any offset that is not a multiple of
    // 23 no longer matches.
    std::string text(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        text[i] = char('a' + i % 23);
    return text;
}

TEST(ItemList, TypingIntoALongLineKeepsTheGapAtTheCursorUntilAPlainLookup) {
    ListGuard g;
    append_lines(g.list, 2);
    std::string model = long_text(std::size_t(kGapFrom) + 1000);
    put_line(g.list, 2, model);
    const std::int32_t middle = std::int32_t(model.size() / 2);
    for (std::int32_t i = 0; i < 300; ++i) { // typing forward
        const char typed = char('A' + i % 26);
        splice_item(g.list, 2, middle + i, 0, &typed, 1);
        model.insert(std::size_t(middle + i), 1, typed);
    }
    // Removes the bytes at middle + 299 down to middle + 280, one at a time.
    for (int i = 0; i < 20; ++i) { // Backspace, then Del
        splice_item(g.list, 2, middle + 299 - i, 1, nullptr, 0);
        model.erase(std::size_t(middle + 299 - i), 1);
    }
    splice_item(g.list, 2, middle + 280, 2, "xyz", 3); // overtyping two bytes with three
    model.replace(std::size_t(middle + 280), 2, "xyz");

    ItemSpans spans = item_spans(g.list, 2);
    // That offset is middle + 280 plus the three bytes of "xyz".
    EXPECT_EQ(spans.front_length, middle + 283); // the gap follows the last change
    EXPECT_EQ(spans.length(), std::int32_t(model.size()));
    EXPECT_EQ(spans_text(spans), model);
    EXPECT_EQ(spans.at(middle + 281), 'y');
    EXPECT_EQ(spans.at(middle + 283), model[std::size_t(middle + 283)]);
    // The peak is reached after the 300 typed bytes; the later deletions do not lower it.
    EXPECT_EQ(longest_length(g.list), std::uint32_t(kGapFrom + 1000 + 300));
    EXPECT_TRUE(list_memory_consistent(g.list));

    // The neighbours stay as they were; a plain lookup hands the line out in one piece.
    EXPECT_EQ(text_of(get_item(g.list, 1)), "line 1");
    EXPECT_EQ(text_of(next_item(g.list)), model);
    EXPECT_EQ(text_of(next_item(g.list)), "line 2"); // the line inserted in front of it
    spans = item_spans(g.list, 2);
    EXPECT_EQ(spans.back_length, 0);
    EXPECT_EQ(spans_text(spans), model);
}

TEST(ItemList, AGappedRecordSurvivesEveryOtherOperation) {
    ListGuard g;
    const std::string first = long_text(std::size_t(kGapFrom) + 10);
    const std::string second = long_text(std::size_t(kGapFrom) * 3);
    put_line(g.list, 1, first);
    put_line(g.list, 2, second);
    // first is longer than kGapFrom, so this splice leaves its record with a back part.
    splice_item(g.list, 1, 5, 0, "<A>", 3);
    EXPECT_GT(item_spans(g.list, 1).back_length, 0);

    // One gap per list: editing the second record closes the first one's.
    splice_item(g.list, 2, 100, 1, "<B>", 3);
    EXPECT_EQ(item_spans(g.list, 1).back_length, 0);
    EXPECT_EQ(spans_text(item_spans(g.list, 1)), first.substr(0, 5) + "<A>" + first.substr(5));
    std::string second_now = second.substr(0, 100) + "<B>" + second.substr(101);
    EXPECT_GT(item_spans(g.list, 2).back_length, 0);

    // Records inserted in front move the gapped record's slot, not its bytes.
    insert_items(g.list, 1, 150, 4);
    EXPECT_EQ(spans_text(item_spans(g.list, 152)), second_now);
    EXPECT_GT(item_spans(g.list, 152).back_length, 0);

    // A stale data pointer given to set_item_length: the line is made whole first.
    char* stale = get_item(g.list, 152);
    splice_item(g.list, 152, 7, 0, "!", 1);
    second_now.insert(7, "!");
    set_item_length(g.list, stale, 50);
    EXPECT_EQ(text_of(get_item(g.list, 152)), second_now.substr(0, 50));

    // Resizing closes the gap and keeps the bytes.
    splice_item(g.list, 152, 20, 0, "??", 2);
    second_now = second_now.substr(0, 20) + "??" + second_now.substr(20, 30);
    EXPECT_EQ(text_of(resize_item(g.list, 152, 40)), second_now.substr(0, 40));

    // Deleting the gapped record forgets its gap; the next edit elsewhere opens a new one.
    put_line(g.list, 153, second);
    splice_item(g.list, 153, 9, 0, "#", 1);
    delete_item(g.list, 153);
    EXPECT_EQ(item_count(g.list), 152);
    put_line(g.list, 153, second);
    splice_item(g.list, 153, 1, 0, "@", 1);
    EXPECT_EQ(spans_text(item_spans(g.list, 153)), second.substr(0, 1) + "@" + second.substr(1));
    EXPECT_TRUE(list_memory_consistent(g.list));
}

TEST(ItemList, ShortLinesAreSplicedInOnePiece) {
    ListGuard g;
    append_lines(g.list, 2);
    splice_item(g.list, 2, 4, 1, "-two-", 5); // "line 2" becomes "line-two-2"
    splice_item(g.list, 2, 10, 0, "!", 1);    // at the end
    splice_item(g.list, 1, 0, 6, nullptr, 0); // emptied
    EXPECT_EQ(item_spans(g.list, 2).back_length, 0);
    EXPECT_EQ(walk_forward(g.list), (std::vector<std::string>{"", "line-two-2!"}));
    // 11 is the length of "line-two-2!"; the removal from record 1 does not lower it.
    EXPECT_EQ(longest_length(g.list), 11u);
}

} // namespace
} // namespace ko::storage
