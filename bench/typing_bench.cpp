// Typing and undo at scale: 10,000 keystrokes in the middle of a million-line text and in a
// single 10 MB line, then 10,000 undos and redos of them. Each keystroke is the whole command:
// undo record, change, pinned positions, change flags, repaint request and status line.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstring>
#include <string>

#include "bench_support.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/cell_renderer.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen_headless.hpp"
#include "engine/screen/view.hpp"
#include "storage/item_list.hpp"

namespace {

using namespace ko::engine;
namespace storage = ko::storage;

constexpr int kKeystrokes = 10000;

struct Bench : ko::bench::EngineBench {
    Bench() { open_window(storage::kFanOut, nullptr, true, false); }
};

void fill_lines(int count, std::size_t bytes) {
    EngineValues& v = engine().values;
    storage::resize_item(v.list, 1, bytes);
    storage::insert_items(v.list, 2, count - 1, bytes);
    const std::string text(bytes, 'x');
    char* data = storage::first_item(v.list);
    while (data) {
        std::memcpy(data, text.data(), bytes);
        storage::set_item_length(v.list, data, static_cast<std::int32_t>(bytes));
        data = storage::next_item(v.list);
    }
    v.line_count = storage::item_count(v.list);
}

std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

// Types 10,000 characters at the cursor, then undoes and redoes all of them; reports the
// time per keystroke, undo and redo, and the heap growth per keystroke.
void type_undo_redo(benchmark::State& state, Bench& bench) {
    for (auto _ : state) {
        const std::size_t heap_before = heap_in_use();
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeystrokes; ++i)
            bench.run(0, 'a' + i % 26);
        auto typed = std::chrono::steady_clock::now();
        const std::size_t heap_after = heap_in_use();
        for (int i = 0; i < kKeystrokes; ++i)
            bench.run(MISC_U);
        auto undone = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeystrokes; ++i)
            bench.run(MISC_R);
        auto redone = std::chrono::steady_clock::now();
        const auto micro = [](auto a, auto b) {
            return std::chrono::duration<double, std::micro>(b - a).count() / kKeystrokes;
        };
        state.counters["us_per_key"] = micro(start, typed);
        state.counters["us_per_undo"] = micro(typed, undone);
        state.counters["us_per_redo"] = micro(undone, redone);
        state.counters["heap_bytes_per_key"] =
            (static_cast<double>(heap_after) - static_cast<double>(heap_before)) / kKeystrokes;
    }
}

void BM_TypeInMillionLineText(benchmark::State& state) {
    Bench bench;
    fill_lines(1000000, 60);
    show_position(500000, 30, false);
    type_undo_redo(state, bench);
}
BENCHMARK(BM_TypeInMillionLineText)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr int kTenMegabytes = 10 * 1024 * 1024;

// The store keeps a gap at the cursor of a long line: typing in its middle moves only the
// bytes between two changes.
void BM_TypeInTheMiddleOfATenMegabyteLine(benchmark::State& state) {
    Bench bench;
    fill_lines(1, kTenMegabytes);
    show_position(1, kTenMegabytes / 2, false);
    type_undo_redo(state, bench);
}
BENCHMARK(BM_TypeInTheMiddleOfATenMegabyteLine)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each keystroke followed by the paint of the window, as the terminal and the window front
// end do it: the screen reads the line around its gap.
void BM_TypeAndPaintInTheMiddleOfATenMegabyteLine(benchmark::State& state) {
    Bench bench;
    fill_lines(1, kTenMegabytes);
    show_position(1, kTenMegabytes / 2, false);
    for (auto _ : state) {
        std::size_t cells = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeystrokes; ++i) {
            bench.run(0, 'a' + i % 26);
            cells += render_window().size();
        }
        auto typed = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(cells);
        state.counters["us_per_key"] =
            std::chrono::duration<double, std::micro>(typed - start).count() / kKeystrokes;
    }
}
BENCHMARK(BM_TypeAndPaintInTheMiddleOfATenMegabyteLine)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Deleting from the middle of a 10 MB line: DELCHAR, then BACKSPACE, 10,000 times each.
void BM_DeleteInTheMiddleOfATenMegabyteLine(benchmark::State& state) {
    Bench bench;
    fill_lines(1, kTenMegabytes);
    show_position(1, kTenMegabytes / 2, false);
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeystrokes; ++i)
            bench.run(DELCHAR);
        auto deleted = std::chrono::steady_clock::now();
        for (int i = 0; i < kKeystrokes; ++i)
            bench.run(BACKSPACE);
        auto backspaced = std::chrono::steady_clock::now();
        const auto micro = [](auto a, auto b) {
            return std::chrono::duration<double, std::micro>(b - a).count() / kKeystrokes;
        };
        state.counters["us_per_delchar"] = micro(start, deleted);
        state.counters["us_per_backspace"] = micro(deleted, backspaced);
    }
}
BENCHMARK(BM_DeleteInTheMiddleOfATenMegabyteLine)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_TypeAtTheEndOfATenMegabyteLine(benchmark::State& state) {
    Bench bench;
    fill_lines(1, kTenMegabytes);
    show_position(1, kTenMegabytes + 1, false);
    type_undo_redo(state, bench);
}
BENCHMARK(BM_TypeAtTheEndOfATenMegabyteLine)->Iterations(1)->Unit(benchmark::kMillisecond);

// Near the end: the bytes moved per keystroke stay few while the line is 10 MB long.
void BM_TypeNearTheEndOfATenMegabyteLine(benchmark::State& state) {
    Bench bench;
    fill_lines(1, kTenMegabytes);
    show_position(1, kTenMegabytes - 100, false);
    type_undo_redo(state, bench);
}
BENCHMARK(BM_TypeNearTheEndOfATenMegabyteLine)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
