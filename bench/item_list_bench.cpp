// Speed and size of the item list on a text of a million 60-byte lines.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstring>
#include <random>
#include <vector>

#include "storage/item_list.hpp"

namespace {

using namespace ko::storage;

constexpr std::int32_t kLines = 1000000;
constexpr std::size_t kLineBytes = 60;

void append_line(ItemList* list, const char* text) {
    char* data = insert_item(list, item_count(list) + 1, kLineBytes);
    std::memcpy(data, text, kLineBytes);
    set_item_length(list, data, std::int32_t(kLineBytes));
}

ItemList* million_lines() {
    ItemList* list = create_list();
    char text[kLineBytes];
    std::memset(text, 'x', sizeof text);
    for (std::int32_t n = 0; n < kLines; ++n)
        append_line(list, text);
    return list;
}

// Seconds per record, shown by the library as ns.
benchmark::Counter per_record(double records) {
    return benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate |
                                           benchmark::Counter::kInvert);
}

void BM_AppendMillionLines(benchmark::State& state) {
    char text[kLineBytes];
    std::memset(text, 'x', sizeof text);
    for (auto _ : state) {
        ItemList* list = create_list();
        for (std::int32_t n = 0; n < kLines; ++n)
            append_line(list, text);
        state.PauseTiming();
        destroy_list(list);
        state.ResumeTiming();
    }
    state.counters["per_record"] = per_record(kLines);
}
BENCHMARK(BM_AppendMillionLines)->Unit(benchmark::kMillisecond);

// The walk itself: the list's own cost of stepping from record to record.
void BM_WalkMillionLines(benchmark::State& state) {
    ItemList* list = million_lines();
    for (auto _ : state) {
        std::int64_t n = 0;
        for (char* data = first_item(list); data != nullptr; data = next_item(list))
            ++n;
        benchmark::DoNotOptimize(n);
    }
    state.counters["per_record"] = per_record(kLines);
    destroy_list(list);
}
BENCHMARK(BM_WalkMillionLines)->Unit(benchmark::kMillisecond);

// The same walk when each step also reads the record's length, as every real walk does
// (writing, searching, drawing): it touches one heap block per line.
void BM_WalkReadingLengths(benchmark::State& state) {
    ItemList* list = million_lines();
    for (auto _ : state) {
        std::int64_t bytes = 0;
        std::int32_t length = 0;
        for (char* data = first_item(list, &length); data != nullptr;
             data = next_item(list, &length))
            bytes += length;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["per_record"] = per_record(kLines);
    destroy_list(list);
}
BENCHMARK(BM_WalkReadingLengths)->Unit(benchmark::kMillisecond);

void BM_RandomGetItem(benchmark::State& state) {
    ItemList* list = million_lines();
    constexpr int kLookups = 100000;
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::int32_t> number(1, kLines);
    std::vector<std::int32_t> numbers(kLookups);
    for (std::int32_t& n : numbers)
        n = number(rng);
    for (auto _ : state) {
        std::int64_t bytes = 0;
        std::int32_t length = 0;
        for (std::int32_t n : numbers) {
            get_item(list, n, &length);
            bytes += length;
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["per_lookup"] = per_record(kLookups);
    destroy_list(list);
}
BENCHMARK(BM_RandomGetItem)->Unit(benchmark::kMillisecond);

constexpr std::int32_t kBulk = 200000;

void BM_InsertItemsAtLineOne(benchmark::State& state) {
    ItemList* list = million_lines();
    for (auto _ : state) {
        insert_items(list, 1, kBulk, 0);
        state.PauseTiming();
        delete_items(list, 1, kBulk);
        state.ResumeTiming();
    }
    destroy_list(list);
}
BENCHMARK(BM_InsertItemsAtLineOne)->Unit(benchmark::kMillisecond);

void BM_DeleteItemsAtLineOne(benchmark::State& state) {
    ItemList* list = million_lines();
    for (auto _ : state) {
        state.PauseTiming();
        insert_items(list, 1, kBulk, 0);
        state.ResumeTiming();
        delete_items(list, 1, kBulk);
    }
    destroy_list(list);
}
BENCHMARK(BM_DeleteItemsAtLineOne)->Unit(benchmark::kMillisecond);

// Heap in use for a million 60-byte lines: records with their headers, the malloc overhead of
// each block, the slots and the nodes.
void BM_MemoryOfMillionLines(benchmark::State& state) {
    double bytes_per_line = 0;
    for (auto _ : state) {
        struct mallinfo2 before = mallinfo2();
        ItemList* list = million_lines();
        struct mallinfo2 after = mallinfo2();
        bytes_per_line =
            double((after.uordblks + after.hblkhd) - (before.uordblks + before.hblkhd)) /
            double(kLines);
        destroy_list(list);
    }
    state.counters["bytes_per_line"] = bytes_per_line;
}
BENCHMARK(BM_MemoryOfMillionLines)->Unit(benchmark::kMillisecond)->Iterations(1);

// Closing a window: the list of a million lines given back, with the blocks it held.
void BM_DestroyMillionLines(benchmark::State& state) {
    double blocks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ItemList* list = million_lines();
        blocks = double(list_memory(list).blocks);
        state.ResumeTiming();
        destroy_list(list);
    }
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_DestroyMillionLines)->Unit(benchmark::kMillisecond)->Iterations(5);

// A yardstick for walks that read each line's length: one 4-byte read every 80 bytes (the
// heap block of a 60-byte line) across a text-sized block of memory.
void BM_StrideReadReference(benchmark::State& state) {
    constexpr std::size_t kStride = 80;
    std::vector<char> heap(std::size_t(kLines) * kStride, 1);
    for (auto _ : state) {
        std::int64_t sum = 0;
        for (std::size_t at = 0; at < heap.size(); at += kStride) {
            std::int32_t word;
            std::memcpy(&word, &heap[at], sizeof word);
            sum += word;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_record"] = per_record(kLines);
}
BENCHMARK(BM_StrideReadReference)->Unit(benchmark::kMillisecond);

} // namespace
