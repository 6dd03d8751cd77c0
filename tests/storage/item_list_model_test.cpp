// The item list against a plain vector of strings over long runs of random operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "storage/item_list.hpp"
#include "storage/list_helpers.hpp"

namespace ko::storage {
namespace {

using testing::text_of;

struct ModelRun {
    int fan_out;
    unsigned seed;
    int operations;
    int max_batch; // largest n of insert_items / delete_items
    int long_line; // 0, or the longest of the rare long lines (records of a block of their own)
    bool splices = false; // also edits inside records through splice_item and reads item_spans
};

// The fixture has no state of its own. Each run reads its ModelRun through GetParam.
class ModelComparison : public ::testing::TestWithParam<ModelRun> {};

// Both ends are inclusive, as uniform_int_distribution makes them. So pick(rng, 1, count + 1) can
// return the position just past the last record.
std::int32_t pick(std::mt19937& rng, std::int32_t low, std::int32_t high) {
    return std::uniform_int_distribution<std::int32_t>(low, high)(rng);
}

// Joins the two parts of a record into one string. The string is sized to the full length first,
// then copy_span_bytes writes the bytes from offset 0 into it.
std::string spans_text(const ItemSpans& spans) {
    std::string text(std::size_t(spans.length()), '\0');
    copy_span_bytes(spans, 0, spans.length(), text.data());
    return text;
}

// A full comparison of the list with the model. It checks the count and memory consistency, then
// walks forward checking each reported length and text, expects null past the last record, then
// walks backward from the last record with prev_item. Its ASSERTs only leave this helper, which is
// why the step loop checks HasFatalFailure.
void expect_same(ItemList* list, const std::vector<std::string>& model) {
    ASSERT_EQ(item_count(list), std::int32_t(model.size()));
    ASSERT_TRUE(list_memory_consistent(list));
    // Starts at -1, a length no record has, so an out parameter that first_item never writes fails
    // at the first length check.
    std::int32_t length = -1;
    char* data = first_item(list, &length);
    for (std::size_t i = 0; i < model.size(); ++i) {
        ASSERT_NE(data, nullptr) << "record " << i + 1;
        ASSERT_EQ(length, std::int32_t(model[i].size()));
        ASSERT_EQ(text_of(data), model[i]) << "record " << i + 1;
        data = next_item(list, &length);
    }
    // After the last record the forward walk must give null rather than wrap around or repeat a
    // record.
    EXPECT_EQ(data, nullptr);
    // An empty list has no last record to look up, so the backward walk is skipped.
    if (model.empty()) return;
    // And backwards from the last record.
    data = get_item(list, std::int32_t(model.size()));
    // The i-- > 0 form counts an unsigned index down to zero without wrapping. For example, size 3
    // visits indexes 2, 1 and 0.
    for (std::size_t i = model.size(); i-- > 0;) {
        ASSERT_EQ(text_of(data), model[i]) << "record " << i + 1;
        data = prev_item(list);
    }
    // Stepping back from record 1 must give null.
    EXPECT_EQ(data, nullptr);
}

TEST_P(ModelComparison, RandomOperationsMatchAVectorOfStrings) {
    const ModelRun run = GetParam();
    std::mt19937 rng(run.seed);
    // Taken before create_list, so the final check shows every block the list took went back.
    const std::size_t blocks_before = arena_blocks_in_use();
    ItemList* list = create_list(run.fan_out);
    std::vector<std::string> model;
    // Running maximum of every length ever stored. Shrinks, cuts and deletes never lower it,
    // matching longest_length, which keeps its peak.
    std::uint32_t longest = 0;
    // Numbers every generated text so no two are equal. For example, serial 27 gives "r27"
    // followed by copies of 'b', since 27 % 26 is 1.
    int serial = 0;
    int gapped_reads = 0;    // reads of a record whose gap was open
    // Zero means nothing has been pasted yet, because record numbers start at 1.
    std::int32_t pasted = 0; // the record a long run was last pasted into
    // When long lines are enabled, a text is long with a chance of 1 in 41 and then gets up to
    // run.long_line extra bytes. Otherwise it gets 0 to 12 extra bytes.
    auto new_text = [&] {
        std::string text = "r" + std::to_string(++serial);
        const bool long_line = run.long_line > 0 && pick(rng, 0, 40) == 0;
        const std::int32_t extra = long_line ? pick(rng, 0, run.long_line) : pick(rng, 0, 12);
        text.append(std::size_t(extra), char('a' + serial % 26));
        return text;
    };
    // Overwrites record number with text. It grows the room only when capacity is short, and keeps
    // the pointer resize_item returns because the record may have moved. The length is set only
    // after the bytes are copied.
    auto store = [&](std::int32_t number, const std::string& text) {
        char* data = get_item(list, number);
        if (item_capacity(data) < std::int32_t(text.size()))
            data = resize_item(list, number, text.size());
        std::memcpy(data, text.data(), text.size());
        set_item_length(list, data, std::int32_t(text.size()));
        longest = std::max(longest, std::uint32_t(text.size()));
        model[std::size_t(number - 1)] = text;
    };

    for (int step = 0; step < run.operations; ++step) {
        // Taken before the operation; every range picked below is based on this count.
        const auto count = std::int32_t(model.size());
        SCOPED_TRACE("step " + std::to_string(step));
        // Value 9 always falls to the default case, and 10 to 12 can come up only when splices is
        // set.
        switch (pick(rng, 0, run.splices ? 12 : 9)) {
        case 0:
        case 1: { // one record anywhere, the end included
            // count + 1 lets the new record land after the last one, which is an append.
            std::int32_t number = pick(rng, 1, count + 1);
            std::string text = new_text();
            testing::put_line(list, number, text);
            // put_line bypasses store, so the running longest is raised here by hand.
            longest = std::max(longest, std::uint32_t(text.size()));
            model.insert(model.begin() + (number - 1), text);
            break;
        }
        case 2: { // a run of empty records, then some of them filled
            std::int32_t number = pick(rng, 1, count + 1);
            // n may be 0, a bulk insert of no records.
            std::int32_t n = pick(rng, 0, run.max_batch);
            // Each new record gets 0 to 8 bytes of room and length 0, matching the empty strings
            // put into the model.
            insert_items(list, number, n, std::size_t(pick(rng, 0, 8)));
            model.insert(model.begin() + (number - 1), std::size_t(n), std::string());
            // The step is 1 to 5, so record number + 0 is always filled when n > 0, and the
            // records skipped stay empty in both.
            for (std::int32_t i = 0; i < n; i += 1 + pick(rng, 0, 4))
                store(number + i, new_text());
            break;
        }
        case 3:
            if (count > 0) {
                std::int32_t number = pick(rng, 1, count);
                delete_item(list, number);
                model.erase(model.begin() + (number - 1));
            }
            break;
        case 4:
            if (count > 0) {
                std::int32_t number = pick(rng, 1, count);
                // The batch never runs past the last record. For example, with count 10 and number
                // 8, n is at most 3, covering records 8, 9 and 10.
                std::int32_t n = pick(rng, 0, std::min(run.max_batch, count - number + 1));
                delete_items(list, number, n);
                model.erase(model.begin() + (number - 1), model.begin() + (number - 1 + n));
            }
            break;
        case 5:
            if (count > 0) { // resize, shrinking cuts the line
                std::int32_t number = pick(rng, 1, count);
                const bool long_line = run.long_line > 0 && pick(rng, 0, 20) == 0;
                // The new room is 0 to 30 bytes, or rarely up to run.long_line when long lines are
                // enabled.
                std::size_t size = std::size_t(pick(rng, 0, long_line ? run.long_line : 30));
                char* data = resize_item(list, number, size);
                std::string& text = model[std::size_t(number - 1)];
                // The model is cut only when the new room is below the length; a larger room
                // leaves the text as it was.
                if (text.size() > size) text.resize(size);
                // Checked through the returned pointer, since the record may have moved.
                ASSERT_EQ(text_of(data), text);
            }
            break;
        case 6:
            if (count > 0) store(pick(rng, 1, count), new_text());
            break;
        case 7:
            if (count > 0) { // a shorter length
                std::int32_t number = pick(rng, 1, count);
                std::string& text = model[std::size_t(number - 1)];
                // Halves the length, rounding down; for example, 7 becomes 3. The pointer comes
                // from a fresh lookup.
                text.resize(text.size() / 2);
                set_item_length(list, get_item(list, number), std::int32_t(text.size()));
            }
            break;
        case 8:
            if (count > 0) { // a short walk either way from a looked-up record
                std::int32_t number = pick(rng, 1, count);
                std::int32_t length = -1;
                // The lookup must also report the record's length through the out parameter.
                ASSERT_EQ(text_of(get_item(list, number, &length)), model[std::size_t(number - 1)]);
                ASSERT_EQ(length, std::int32_t(model[std::size_t(number - 1)].size()));
                // Saves the cursor at number, so back_to_position can return to it after the walk.
                mark_position(list);
                bool forward = pick(rng, 0, 1) == 1;
                // The walk is three times the fan-out long, so it can leave the leaf it started
                // in.
                for (std::int32_t k = 1; k <= 3 * run.fan_out; ++k) {
                    char* data = forward ? next_item(list) : prev_item(list);
                    std::int32_t at = forward ? number + k : number - k;
                    // Stepping past either end must give null, and the walk stops there.
                    if (at < 1 || at > count) {
                        ASSERT_EQ(data, nullptr);
                        break;
                    }
                    ASSERT_EQ(text_of(data), model[std::size_t(at - 1)]);
                }
                // After the cursor is restored, next_item must give record number + 1 however far
                // the walk went; that check is made only when such a record exists.
                back_to_position(list);
                if (number < count) {
                    ASSERT_EQ(text_of(next_item(list)), model[std::size_t(number)]);
                }
            }
            break;
        case 10:
            if (count > 0) { // typing: a run of small edits close to each other in one record
                // Often in the record a long run was last pasted into (if it is still there).
                const std::int32_t number = pasted > 0 && pick(rng, 0, 1) == 1
                                                ? std::min(pasted, count)
                                                : pick(rng, 1, count);
                std::string& text = model[std::size_t(number - 1)];
                // at may equal the size, which is the position after the last byte.
                std::int32_t at = pick(rng, 0, std::int32_t(text.size()));
                for (int k = pick(rng, 1, 40); k > 0; --k) {
                    // The cursor moves up to 3 bytes either way, clamped to the text. At most 2
                    // bytes are removed, never past the end, and 0 to 3 letters are typed.
                    at = std::clamp(at + pick(rng, -3, 3), 0, std::int32_t(text.size()));
                    const std::int32_t removed =
                        pick(rng, 0, std::min(2, std::int32_t(text.size()) - at));
                    const std::string typed(std::size_t(pick(rng, 0, 3)), char('A' + k % 26));
                    splice_item(list, number, at, removed, typed.data(),
                                std::int32_t(typed.size()));
                    text.replace(std::size_t(at), std::size_t(removed), typed);
                    // The cursor moves past what was typed, as the next keystroke would.
                    at += std::int32_t(typed.size());
                    longest = std::max(longest, std::uint32_t(text.size()));
                }
                // item_spans gives the record as a front part and a back part; spans_text joins
                // them for comparison.
                const ItemSpans spans = item_spans(list, number);
                ASSERT_EQ(spans_text(spans), text);
                if (spans.back_length > 0) {
                    // The gap stands where the last edit ended.
                    ASSERT_EQ(spans.front_length, at);
                    ++gapped_reads;
                }
            }
            break;
        case 11:
            if (count > 0) { // a read that leaves any gap in place, then part of a record
                const std::int32_t number = pick(rng, 1, count);
                const std::string& text = model[std::size_t(number - 1)];
                const ItemSpans spans = item_spans(list, number);
                ASSERT_EQ(spans.length(), std::int32_t(text.size()));
                // from may equal the length, so n can be 0, and then spans.at is not called.
                const std::int32_t from = pick(rng, 0, spans.length());
                const std::int32_t n = pick(rng, 0, spans.length() - from);
                std::string part(std::size_t(n), '\0');
                copy_span_bytes(spans, from, n, part.data());
                ASSERT_EQ(part, text.substr(std::size_t(from), std::size_t(n)));
                if (n > 0) {
                    // at takes an offset into the whole record, whichever part the byte lies in.
                    ASSERT_EQ(spans.at(from), text[std::size_t(from)]);
                }
                // Counted so the end of the run can show that open gaps were actually read.
                if (spans.back_length > 0) ++gapped_reads;
            }
            break;
        case 12:
            if (count > 0) { // a long run pasted in: the record becomes one that keeps a gap
                const std::int32_t number = pick(rng, 1, count);
                std::string& text = model[std::size_t(number - 1)];
                const std::int32_t at = pick(rng, 0, std::int32_t(text.size()));
                // The run length is picked within 300 of kGapFrom on either side, so pastes fall
                // both below and above it.
                const std::string run_of_p(std::size_t(pick(rng, kGapFrom - 300, kGapFrom + 300)),
                                           'p');
                splice_item(list, number, at, 0, run_of_p.data(), std::int32_t(run_of_p.size()));
                text.insert(std::size_t(at), run_of_p);
                // Remembered so case 10 often types into this record.
                pasted = number;
                longest = std::max(longest, std::uint32_t(text.size()));
            }
            break;
        default:
            // Value 9 makes a full comparison, but only on steps divisible by 50.
            if (step % 50 == 0) expect_same(list, model);
            break;
        }
        // After every operation the count and the longest length must match, whatever the case
        // did.
        ASSERT_EQ(item_count(list), std::int32_t(model.size()));
        ASSERT_EQ(longest_length(list), longest);
        // A fatal failure inside expect_same only left that helper; this stops the run before it
        // continues on a list already known to differ.
        if (::testing::Test::HasFatalFailure()) break;
    }
    expect_same(list, model);
    // The runs with edits inside records did meet records with an open gap.
    if (run.splices) {
        // Only the runs with splices reach the cases that count gapped reads.
        EXPECT_GT(gapped_reads, 0);
    }
    // Destroyed before counting blocks, so the count can return to its starting value.
    destroy_list(list);
    // Every block of the list went back with it.
    EXPECT_EQ(arena_blocks_in_use(), blocks_before);
}

// Fan-outs of 2, 3 and 7 build deep trees from few records. The runs with lines up to 600000 bytes
// take fewer steps.
INSTANTIATE_TEST_SUITE_P(
    FanOuts, ModelComparison,
    ::testing::Values(ModelRun{100, 1, 6000, 400, 0}, ModelRun{100, 2, 6000, 40, 0},
                      ModelRun{3, 3, 4000, 20, 0}, ModelRun{2, 4, 3000, 9, 0},
                      ModelRun{7, 5, 5000, 60, 0}, ModelRun{100, 6, 4000, 300, 3000},
                      ModelRun{100, 7, 1000, 100, 600000}, ModelRun{100, 8, 3000, 60, 0, true},
                      ModelRun{3, 9, 2000, 12, 3000, true},
                      ModelRun{100, 10, 800, 40, 600000, true}),
    [](const ::testing::TestParamInfo<ModelRun>& info) {
        // Each run has a different seed, so every test name is unique.
        return "fan_out_" + std::to_string(info.param.fan_out) + "_seed_" +
               std::to_string(info.param.seed);
    });

} // namespace
} // namespace ko::storage
