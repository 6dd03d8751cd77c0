// Block commands at scale, in a text of 1,000,000 lines of 60 bytes (60 MB): copy, move and
// delete of a 200,000-line stream block, a paste of 200,000 lines (12 MB) from the clipboard,
// each followed by its undo; a column fill and an upper-case change over every line.
// Each figure is the whole command: undo records, item-list change, pinned positions.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstring>
#include <string>

#include "bench_support.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "storage/item_list.hpp"

namespace {

using namespace ko::engine;
namespace storage = ko::storage;

constexpr int kLines = 1000000;
constexpr int kBlockLines = 200000;
constexpr std::size_t kLineBytes = 60;

struct Bench : ko::bench::EngineBench {
    Bench() {
        open_window(storage::kFanOut, nullptr, true, false);
        EngineValues& v = engine().values;
        storage::resize_item(v.list, 1, kLineBytes);
        storage::insert_items(v.list, 2, kLines - 1, kLineBytes);
        std::string text(kLineBytes, 'x');
        for (std::size_t i = 0; i < kLineBytes; i += 7)
            text[i] = 'a';
        char* data = storage::first_item(v.list);
        while (data) {
            std::memcpy(data, text.data(), kLineBytes);
            storage::set_item_length(v.list, data, static_cast<std::int32_t>(kLineBytes));
            data = storage::next_item(v.list);
        }
        v.line_count = storage::item_count(v.list);
        engine().options.block_persistent = 1;
    }

    void mark(Position begin, Position end) {
        engine().values.block_begin = begin;
        engine().values.block_end = end;
    }
};

double thread_millis() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Runs `work` and puts its time on `name`: processor time of this thread ("_cpu_ms", the
// figure to compare while other programs load the machine) and elapsed time ("_ms").
void measure(benchmark::State& state, const char* name, auto&& work) {
    const double cpu = thread_millis();
    const auto start = std::chrono::steady_clock::now();
    work();
    const auto elapsed = std::chrono::steady_clock::now() - start;
    state.counters[std::string(name) + "_ms"] =
        std::chrono::duration<double, std::milli>(elapsed).count();
    state.counters[std::string(name) + "_cpu_ms"] = thread_millis() - cpu;
}

// `code` on a 200,000-line stream block of whole lines with the cursor at line 700,001;
// reports the command and its undo in milliseconds.
void stream_block_command(benchmark::State& state, int code) {
    Bench bench;
    for (auto _ : state) {
        bench.mark({100001, 1, 0}, {100000 + kBlockLines, -1, 0});
        show_position(700001, 1, false);
        measure(state, "command", [&] { bench.run(code); });
        measure(state, "undo", [&] { bench.run(MISC_U); });
    }
}

void BM_CopyStreamBlock(benchmark::State& state) {
    stream_block_command(state, BLOCK_C);
}
BENCHMARK(BM_CopyStreamBlock)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MoveStreamBlock(benchmark::State& state) {
    stream_block_command(state, BLOCK_M);
}
BENCHMARK(BM_MoveStreamBlock)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_DeleteStreamBlock(benchmark::State& state) {
    stream_block_command(state, BLOCK_Y);
}
BENCHMARK(BM_DeleteStreamBlock)->Iterations(1)->Unit(benchmark::kMillisecond);

// A stream block that begins and ends inside lines: the join of its first and last line.
void BM_DeleteStreamBlockInsideLines(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        bench.mark({100001, 30, 0}, {100000 + kBlockLines, 20, 0});
        show_position(100001, 30, false);
        measure(state, "command", [&] { bench.run(BLOCK_Y); });
        measure(state, "undo", [&] { bench.run(MISC_U); });
    }
}
BENCHMARK(BM_DeleteStreamBlockInsideLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PasteTwelveMegabytes(benchmark::State& state) {
    Bench bench;
    std::string text;
    for (int i = 0; i < kBlockLines; ++i) {
        text.append(kLineBytes - 2, 'p');
        text += "\r\n";
    }
    bench.host.set_clipboard_text(text);
    for (auto _ : state) {
        show_position(500001, 1, false);
        measure(state, "command", [&] { bench.run(PASTECLIP); });
        measure(state, "undo", [&] { bench.run(MISC_U); });
    }
}
BENCHMARK(BM_PasteTwelveMegabytes)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ColumnFillMillionLines(benchmark::State& state) {
    Bench bench;
    engine().options.block_kind = 1;
    bench.host.answers.push_back({ScriptedAnswer::Text, "#"});
    for (auto _ : state) {
        bench.mark({1, 10, 0}, {kLines, 20, 0});
        measure(state, "command", [&] { bench.run(BLOCK_I); });
        measure(state, "undo", [&] { bench.run(MISC_U); });
    }
}
BENCHMARK(BM_ColumnFillMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_UpperCaseMillionLines(benchmark::State& state) {
    Bench bench;
    for (auto _ : state) {
        bench.mark({1, 1, 0}, {kLines + 1, -1, 0});
        measure(state, "command", [&] { bench.run(BLOCK_P); });
        measure(state, "undo", [&] { bench.run(MISC_U); });
    }
}
BENCHMARK(BM_UpperCaseMillionLines)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
