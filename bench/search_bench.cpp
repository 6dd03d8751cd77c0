// Search and replace over a million-line text of 60 MB in which 300,000 lines hold "alpha":
// a plain string that is not there, searched from the first line to the last; every "alpha"
// replaced by "omega" (as a string and as the expression "al[a-z]ha") and the whole run
// undone, with the heap kept by the undo of the run.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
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
#include "engine/search/search_state.hpp"
#include "search/search_lines.hpp"
#include "storage/item_list.hpp"

namespace {

using namespace ko::engine;
namespace storage = ko::storage;
namespace search = ko::search;

constexpr int kLines = 1000000;

// Line n (without line end): 60 bytes; three lines in ten hold "alpha".
std::string line_text(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%08d the quick brown fox jumps over %s lazy dog ok", n,
                  n % 10 < 3 ? "alpha" : "a big");
    return text;
}

struct Bench : ko::bench::EngineBench {
    Bench() { ko::bench::open_filled_window(kLines, line_text); }
};

std::size_t heap_in_use() {
    return mallinfo2().uordblks;
}

void find_absent(benchmark::State& state, bool ignore_case) {
    Bench bench;
    search::SearchRequest request;
    request.list = engine().values.list;
    request.bytes = "absent words";
    request.last_line = kLines;
    request.ignore_case = ignore_case;
    for (auto _ : state) {
        benchmark::DoNotOptimize(search::search_lines(request));
    }
}

void BM_FindAbsentString(benchmark::State& state) {
    find_absent(state, false);
}
BENCHMARK(BM_FindAbsentString)->Unit(benchmark::kMillisecond);

void BM_FindAbsentStringIgnoringCase(benchmark::State& state) {
    find_absent(state, true);
}
BENCHMARK(BM_FindAbsentStringIgnoringCase)->Unit(benchmark::kMillisecond);

// REPLSTR with "*" from the first line, then one MISC_U; the replace and the undo timed apart.
void replace_all_and_undo(benchmark::State& state, const char* letters, const char* text) {
    Bench bench;
    for (auto _ : state) {
        show_position(1, 1, false);
        bench.host.answers.push_back({ScriptedAnswer::Find, letters});
        bench.host.answers.push_back({ScriptedAnswer::Text, text});
        bench.host.answers.push_back({ScriptedAnswer::Text, "omega"});
        const std::size_t heap_before = heap_in_use();
        const auto start = std::chrono::steady_clock::now();
        bench.run(REPLSTR);
        const auto replaced = std::chrono::steady_clock::now();
        const std::size_t heap_after = heap_in_use();
        bench.run(MISC_U);
        const auto undone = std::chrono::steady_clock::now();
        const auto milli = [](auto a, auto b) {
            return std::chrono::duration<double, std::milli>(b - a).count();
        };
        state.SetIterationTime(milli(start, replaced) / 1000);
        state.counters["replaced"] = search_state().replaced;
        state.counters["replace_ms"] = milli(start, replaced);
        state.counters["undo_ms"] = milli(replaced, undone);
        state.counters["undo_heap_MB"] =
            (static_cast<double>(heap_after) - static_cast<double>(heap_before)) / 1e6;
    }
}

void BM_ReplaceAllString(benchmark::State& state) {
    replace_all_and_undo(state, "*c", "alpha");
}
BENCHMARK(BM_ReplaceAllString)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ReplaceAllStringIgnoringCase(benchmark::State& state) {
    replace_all_and_undo(state, "*", "alpha");
}
BENCHMARK(BM_ReplaceAllStringIgnoringCase)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_ReplaceAllExpression(benchmark::State& state) {
    replace_all_and_undo(state, "r*c", "al[a-z]ha");
}
BENCHMARK(BM_ReplaceAllExpression)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
