/*
 * Tests run_replacements, which scans a byte source chunk by chunk for a pattern and writes the
 * replacement at each occurrence through a positioned write. Each test hands it a MemoryFile's
 * source and writer, the options (pattern, replacement, start, optional end, repeat, and sometimes
 * a chunk size), an optional question callback and an optional poll. It then checks the
 * ReplaceResult: how the run ended, the found and replaced counts, the cursor and the bytes left
 * in the file. With a null question callback, every occurrence is replaced without asking.
 */
#include "hex/replace_run.hpp"

#include "hex/memory_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ko::hex {
namespace {

using testing::MemoryFile;

// Returns a question callback that gives the listed answers in order and then `no` once they run
// out, logging each offset it is asked about into `asked`. The lambda is mutable so `next`
// advances between calls, and `asked` must outlive it.
ReplaceQuestion answers(std::vector<ReplaceAnswer> list, std::vector<std::int64_t>* asked) {
    return [list = std::move(list), asked, next = std::size_t{0}](std::int64_t at) mutable {
        asked->push_back(at);
        return next < list.size() ? list[next++] : ReplaceAnswer::no;
    };
}

// Chunk sizes from 1 byte up to kScanChunkBytes make occurrences straddle chunk edges, and the
// result must be the same for each.
TEST(ReplaceRun, ReplacesEveryOccurrenceAcrossChunksAndParts) {
    for (const std::size_t chunk :
         {std::size_t{1}, std::size_t{7}, std::size_t{256}, kScanChunkBytes}) {
        MemoryFile file{std::string(1000, '.')};
        // Occurrences at the start, across the part boundary at 256, across the part
        // boundary at 512 and at the very end; "AAB" holds one occurrence.
        file.bytes.replace(0, 2, "AB");
        // "AAB" at 254 puts the occurrence at 255, across the boundary at 256, so the expected
        // string is replaced at 255 and not at 254.
        file.bytes.replace(254, 3, "AAB");
        file.bytes.replace(511, 2, "AB");
        file.bytes.replace(998, 2, "AB");
        std::string expected = file.bytes;
        for (const std::size_t at : {0, 255, 511, 998})
            expected.replace(at, 2, "xy");
        const ReplaceResult run =
            run_replacements(file.source(), file.writer(),
                             {"AB", "xy", 0, std::nullopt, true, chunk}, nullptr, nullptr);
        // The cursor ends at 1000, the file size, just past the last occurrence at 998.
        EXPECT_EQ(run.end, RunEnd::not_found);
        EXPECT_EQ(run.found, 4);
        EXPECT_EQ(run.replaced, 4);
        EXPECT_EQ(run.cursor, 1000);
        EXPECT_EQ(file.bytes, expected) << "chunk " << chunk;
    }
}

// After the match at 0 the scan resumes at 2, past the replaced bytes, so it matches at 2 and
// leaves the lone A at 4.
TEST(ReplaceRun, OverlappingOccurrencesAreReplacedFromTheLeft) {
    MemoryFile file{"AAAAA"};
    const ReplaceResult run = run_replacements(
        file.source(), file.writer(), {"AA", "xy", 0, std::nullopt, true}, nullptr, nullptr);
    EXPECT_EQ(run.replaced, 2);
    EXPECT_EQ(file.bytes, "xyxyA");
}

// The scan resumes after the written replacement, so replacing "A" with "A" stops after 4
// occurrences with the cursor at 4.
TEST(ReplaceRun, AReplacementThatMatchesAgainIsNotReplacedForever) {
    MemoryFile file{"AAAA"};
    const ReplaceResult run = run_replacements(file.source(), file.writer(),
                                               {"A", "A", 0, std::nullopt, true}, nullptr, nullptr);
    EXPECT_EQ(run.end, RunEnd::not_found);
    EXPECT_FALSE(run.failed());
    EXPECT_EQ(run.replaced, 4);
    EXPECT_EQ(run.cursor, 4);
}

// These occurrences are not adjacent, so each is its own write, and the third write is the one at
// 8. It still counts as found but not as replaced.
TEST(ReplaceRun, TheFirstFailedWriteStopsTheRunAndOnlyWrittenOnesCount) {
    MemoryFile file{"AB..AB..AB..AB"};
    file.fail_write_number = 3;
    const ReplaceResult run = run_replacements(
        file.source(), file.writer(), {"AB", "xy", 0, std::nullopt, true}, nullptr, nullptr);
    EXPECT_EQ(run.end, RunEnd::write_failed);
    EXPECT_EQ(run.error, EIO);
    EXPECT_EQ(run.message, "Sector could not be written on disk");
    EXPECT_EQ(run.found, 3);
    EXPECT_EQ(run.replaced, 2);
    EXPECT_EQ(run.cursor, 8); // on the occurrence that could not be written
    EXPECT_EQ(file.bytes, "xy..xy..AB..AB");
    EXPECT_EQ(file.writes, 3);
}

struct AnswerCase {
    std::vector<ReplaceAnswer> answers;
    bool repeat;
    RunEnd end;
    int found, replaced;
    std::int64_t cursor;
    std::string after;
};

// In the first case, occurrences 0, 6 and 9 are replaced and the cursor reaches 11, the file's
// end. A stop via yes_then_stop writes that occurrence, while escape does not, and both leave the
// cursor on the occurrence's offset (3 or 0).
TEST(ReplaceRun, TheAnswersDecideEachOccurrence) {
    using enum ReplaceAnswer;
    // "AB" at 0, 3, 6 and 9.
    const AnswerCase cases[] = {
        {{yes, no, yes, yes}, true, RunEnd::not_found, 4, 3, 11, "xy.AB.xy.xy"},
        {{no, no, no, no}, true, RunEnd::not_found, 4, 0, 11, "AB.AB.AB.AB"},
        {{no, yes_then_stop}, true, RunEnd::stopped, 2, 1, 3, "AB.xy.AB.AB"},
        {{yes, escape}, true, RunEnd::stopped, 2, 1, 3, "xy.AB.AB.AB"},
        {{escape}, true, RunEnd::stopped, 1, 0, 0, "AB.AB.AB.AB"},
        // Without repetition the run ends at the first occurrence, whatever the answer.
        {{yes}, false, RunEnd::stopped, 1, 1, 0, "xy.AB.AB.AB"},
        {{no}, false, RunEnd::stopped, 1, 0, 0, "AB.AB.AB.AB"},
    };
    for (const AnswerCase& c : cases) {
        MemoryFile file{"AB.AB.AB.AB"};
        std::vector<std::int64_t> asked;
        const ReplaceResult run =
            run_replacements(file.source(), file.writer(), {"AB", "xy", 0, std::nullopt, c.repeat},
                             answers(c.answers, &asked), nullptr);
        EXPECT_EQ(run.end, c.end) << c.after;
        EXPECT_EQ(run.found, c.found) << c.after;
        EXPECT_EQ(run.replaced, c.replaced) << c.after;
        EXPECT_EQ(run.cursor, c.cursor) << c.after;
        EXPECT_EQ(file.bytes, c.after);
        // The callback is asked once per found occurrence, at 0, 3, 6 and 9; the offsets do not
        // shift because the replacement has the pattern's length.
        ASSERT_EQ(asked.size(), static_cast<std::size_t>(c.found));
        for (std::size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ(asked[i], 3 * std::int64_t(i));
    }
}

// With start 3 and end 10, the occurrences at 3 and 6 fit; the one at 9 would end at 11, past the
// end.
TEST(ReplaceRun, ABlockLimitKeepsWritesInsideTheBlock) {
    // Block from 3 up to (not including) 10: "AB" at 9 would end past it.
    MemoryFile file{"AB.AB.AB.AB"};
    const ReplaceResult run = run_replacements(
        file.source(), file.writer(), {"AB", "xy", 3, std::int64_t{10}, true}, nullptr, nullptr);
    EXPECT_EQ(run.replaced, 2);
    EXPECT_EQ(file.bytes, "AB.xy.xy.AB");

    // An empty block finds nothing, leaves the cursor at the start and writes nothing.
    MemoryFile empty_block{"AB.AB.AB.AB"};
    const ReplaceResult none =
        run_replacements(empty_block.source(), empty_block.writer(),
                         {"AB", "xy", 3, std::int64_t{3}, true}, nullptr, nullptr);
    EXPECT_EQ(none.end, RunEnd::not_found);
    EXPECT_EQ(none.found, 0);
    EXPECT_EQ(none.cursor, 3);
    EXPECT_EQ(empty_block.writes, 0);
}

TEST(ReplaceRun, AnInterruptionKeepsWhatWasAlreadyWritten) {
    MemoryFile file{std::string(5000, '.')};
    file.bytes.replace(10, 2, "AB");
    file.bytes.replace(4000, 2, "AB");
    int polls = 0;
    // A poll returning true lets the run go on, so this one stops on its second call, which comes
    // with the second 1000-byte chunk, after the write at 10 and before 4000 is reached.
    const SearchPoll stop_on_second_chunk = [&](std::int64_t) { return ++polls < 2; };
    const ReplaceResult run =
        run_replacements(file.source(), file.writer(), {"AB", "xy", 0, std::nullopt, true, 1000},
                         nullptr, stop_on_second_chunk);
    EXPECT_EQ(run.end, RunEnd::interrupted);
    EXPECT_EQ(run.replaced, 1);
    EXPECT_EQ(file.bytes.substr(10, 2), "xy");
    EXPECT_EQ(file.bytes.substr(4000, 2), "AB");
}

TEST(ReplaceRun, ARunOfCloseOccurrencesCanBeStoppedBetweenChunks) {
    // 5000 occurrences in one chunk: the break check is asked between them too.
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "AB.";
    MemoryFile file{text};
    int polls = 0;
    // The run stops on the third poll. Since every occurrence is followed by '.', each is a
    // separate write, so writes equal replacements.
    const SearchPoll stop_on_third = [&](std::int64_t) { return ++polls < 3; };
    const ReplaceResult run = run_replacements(
        file.source(), file.writer(), {"AB", "xy", 0, std::nullopt, true}, nullptr, stop_on_third);
    EXPECT_EQ(run.end, RunEnd::interrupted);
    EXPECT_GT(run.replaced, 0);
    EXPECT_LT(run.replaced, 5000);
    EXPECT_EQ(file.writes, run.replaced);
    // After n replacements the last one, at 3(n−1), ends at 3n−1, which is where the cursor stays.
    EXPECT_EQ(run.cursor, 3 * std::int64_t{run.replaced} - 1);
}

// Occurrences back to back are written together, across chunk boundaries, and a write of
// them that fails is tried again one occurrence at a time: the run stops where the file ends
// taking bytes, as when each was written alone.
TEST(ReplaceRun, OccurrencesBackToBackAreWrittenTogether) {
    for (const std::size_t chunk : {std::size_t{3}, std::size_t{8}, kScanChunkBytes}) {
        SCOPED_TRACE(chunk);
        MemoryFile file{"ABABAB.ABAB"};
        const ReplaceResult run =
            run_replacements(file.source(), file.writer(),
                             {"AB", "xy", 0, std::nullopt, true, chunk}, nullptr, nullptr);
        EXPECT_EQ(run.found, 5);
        EXPECT_EQ(run.replaced, 5);
        EXPECT_EQ(run.cursor, 11);
        EXPECT_EQ(file.bytes, "xyxyxy.xyxy");
        // With one whole-file chunk, the runs "ABABAB" and "ABAB" make exactly two writes; smaller
        // chunks are checked only for their result.
        if (chunk == kScanChunkBytes) {
            EXPECT_EQ(file.writes, 2);
        }
    }

    MemoryFile full{"ABABABAB"};
    // This writer refuses any write that ends past byte 5.
    const PositionedWrite up_to_five = [&full](std::int64_t offset, std::string_view data) {
        if (offset + std::int64_t(data.size()) > 5) return false;
        full.bytes.replace(std::size_t(offset), data.size(), data);
        return true;
    };
    // The eight-byte write of the whole run fails and is retried per occurrence: 0 and 2 succeed
    // and 4 fails, giving found 3, replaced 2 and cursor 4.
    const ReplaceResult run = run_replacements(
        full.source(), up_to_five, {"AB", "xy", 0, std::nullopt, true}, nullptr, nullptr);
    EXPECT_EQ(run.end, RunEnd::write_failed);
    EXPECT_EQ(run.found, 3);
    EXPECT_EQ(run.replaced, 2);
    EXPECT_EQ(run.cursor, 4);
    EXPECT_EQ(run.error, EIO);
    EXPECT_EQ(run.message, "Sector could not be written on disk");
    EXPECT_EQ(full.bytes, "xyxyABAB");
}

// A file of one byte over and over, a little more than 2^31 of them: the counts and the
// cursor go on past what 32 bits hold, and the message shows the count whole. The writes only
// count (nothing is stored): each begins where the one before ended, with the replacement.
TEST(ReplaceRun, CountsPassTwoToTheThirtyFirst) {
    // 2^31 + 5 bytes, all zero, served without being stored.
    constexpr std::int64_t size = (std::int64_t{1} << 31) + 5;
    const ByteSource zeros{[](std::int64_t offset, unsigned char* into, std::size_t count) {
        const std::int64_t n = std::min<std::int64_t>(std::int64_t(count), size - offset);
        if (n <= 0) return std::int64_t{0};
        std::memset(into, 0, std::size_t(n));
        return n;
    }};
    std::int64_t written = 0;
    std::int64_t writes = 0;
    bool contiguous = true;
    // Each write must start where the last one ended and begin and end with the replacement byte.
    const PositionedWrite count = [&](std::int64_t offset, std::string_view data) {
        contiguous =
            contiguous && offset == written && data.front() == '\xFF' && data.back() == '\xFF';
        written += std::int64_t(data.size());
        ++writes;
        return true;
    };
    std::int64_t polls = 0;
    // This poll always allows the run to continue and only counts the calls.
    const SearchPoll poll = [&polls](std::int64_t) { return ++polls > 0; };
    const ReplaceResult run = run_replacements(
        zeros, count, {std::string_view("\0", 1), "\xFF", 0, std::nullopt, true}, nullptr, poll);
    EXPECT_EQ(run.end, RunEnd::not_found);
    EXPECT_EQ(run.found, size);
    EXPECT_EQ(run.replaced, size);
    EXPECT_EQ(run.cursor, size);
    EXPECT_EQ(written, size);
    EXPECT_TRUE(contiguous);
    // Fewer than one write per thousand bytes shows that adjacent occurrences are batched.
    EXPECT_LT(writes, size / 1000);                   // written in runs, not byte by byte
    EXPECT_GT(polls, size / (std::int64_t{1} << 21)); // still asked whether to stop
    // The count 2147483653 appears whole, beyond a 32-bit signed range.
    EXPECT_EQ(replaced_message(run.replaced), "Pattern 2147483653 times replaced");
}

} // namespace
} // namespace ko::hex
