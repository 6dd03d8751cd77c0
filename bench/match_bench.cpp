// Match lists and window compare on big inputs: list all of "alpha" in a million-line text
// where 300,000 lines hold it (time until the list is complete, heap per entry beyond its
// text); compare of two million-line texts that differ only in their last line, plain and
// ignoring all blanks; find in files of a plain word over a tree on disk (KO_BENCH_TREE,
// directories separated by ",", and KO_BENCH_WORD; the system's include, doc and Python
// folders by default), with the time until the first entry.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "bench_support.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/search/cmd_match_list.hpp"
#include "engine/search/find_in_files.hpp"
#include "engine/search/match_list.hpp"
#include "engine/search/search_state.hpp"
#include "search/expression.hpp"
#include "storage/item_list.hpp"

namespace {

using namespace ko::engine;
namespace storage = ko::storage;
namespace search = ko::search;
using Clock = std::chrono::steady_clock;

constexpr int kLines = 1000000;

std::string line_text(int n, bool last_differs) {
    char text[64];
    std::snprintf(text, sizeof text, "%08d the quick brown  fox jumps over %s lazy dog ok", n,
                  last_differs && n == kLines ? "other"
                  : n % 10 < 3                ? "alpha"
                                              : "a big");
    return text;
}

// Opens a window of kLines lines.
void open_text(bool last_differs) {
    open_window(storage::kFanOut, last_differs ? "b" : "a", true, false);
    EngineValues& v = engine().values;
    storage::insert_items(v.list, 2, kLines - 1, 0);
    char* data = storage::first_item(v.list);
    for (int n = 1; data; ++n) {
        const std::string text = line_text(n, last_differs);
        data = storage::resize_item(v.list, n, text.size());
        std::memcpy(data, text.data(), text.size());
        storage::set_item_length(v.list, data, static_cast<std::int32_t>(text.size()));
        data = storage::next_item(v.list);
    }
    v.line_count = storage::item_count(v.list);
    v.rows = 20;
    v.columns = 81;
    show_position(1, 1, true);
}

struct Bench : ko::bench::EngineBench {
    ~Bench() { wait_for_find_in_files(); }
};

// Small blocks and the big ones the allocator maps of its own.
std::size_t heap_in_use() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

double milli(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

void BM_ListAllMillionLines(benchmark::State& state) {
    Bench bench;
    open_text(false);
    SearchState& s = search_state();
    s.search_text = s.search_bytes = "alpha";
    s.kind = kKindFindString;
    engine().options.ignore_case = 0;
    for (auto _ : state) {
        bench.host.lists.clear();
        const std::size_t heap_before = heap_in_use();
        const auto start = Clock::now();
        bench.run(LISTOC);
        const auto done = Clock::now();
        const std::size_t heap_after = heap_in_use();
        const MatchList& list = *bench.host.lists.back();
        std::size_t text = 0;
        for (std::size_t i = 0; i < list.size(); ++i)
            text += list.entry(i).text.size();
        state.SetIterationTime(milli(start, done) / 1000);
        state.counters["entries"] = static_cast<double>(list.size());
        state.counters["bytes_per_entry_beyond_text"] =
            (static_cast<double>(heap_after) - static_cast<double>(heap_before) -
             static_cast<double>(text)) /
            static_cast<double>(list.size());
    }
}
BENCHMARK(BM_ListAllMillionLines)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void compare(benchmark::State& state, bool ignore_blanks) {
    Bench bench;
    open_text(true);
    open_text(false);
    engine().options.compare_ignore_spaces = ignore_blanks ? 1 : 0;
    for (auto _ : state) {
        show_position(1, 1, true);
        engine().windows[2].cursor = {1, 1, 0};
        bench.previous = 0;
        const auto start = Clock::now();
        bench.run(WINDOW_C);
        state.SetIterationTime(milli(start, Clock::now()) / 1000);
        if (cursor_line() != kLines) state.SkipWithError("the difference was not found");
    }
}

void BM_CompareMillionLines(benchmark::State& state) {
    compare(state, false);
}
BENCHMARK(BM_CompareMillionLines)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CompareMillionLinesIgnoringBlanks(benchmark::State& state) {
    compare(state, true);
}
BENCHMARK(BM_CompareMillionLinesIgnoringBlanks)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FindInFilesTree(benchmark::State& state) {
    const char* tree = std::getenv("KO_BENCH_TREE");
    const char* word = std::getenv("KO_BENCH_WORD");
    // KO_BENCH_EXPRESSION set: the word is an expression.
    search::Expression expression;
    if (std::getenv("KO_BENCH_EXPRESSION")) {
        search::CompiledSearch compiled = search::compile_expression(word ? word : "static", false);
        if (compiled.failed()) {
            state.SkipWithError(compiled.message.c_str());
            return;
        }
        expression = std::move(compiled.expression);
    }
    for (auto _ : state) {
        auto list = std::make_shared<MatchList>(MatchListKind::files, "w", "", 0, 0);
        FindInFilesRequest request;
        request.directories = tree ? tree : "/usr/include,/usr/share/doc,/usr/lib/python3";
        request.file_types = "*";
        request.subdirectories = true;
        request.search.bytes = word ? word : "static";
        request.search.expression = expression.get();
        request.settings.eol_string = "\n"; // the UNIX line ends of the files searched
        // As the program reads files: UTF-8 ones are narrowed, which takes them through the
        // reader rather than the raw scan.
        request.settings.detect_utf8 = true;
        const auto start = Clock::now();
        start_find_in_files(list, request);
        // Woken by the list itself, as the terminal's result window is, rather than polling
        // it: the benchmark's own wake-ups do not count against the search.
        list->wait_for_entries(0, std::chrono::hours(1));
        const auto first = Clock::now();
        list->wait_finished();
        const auto done = Clock::now();
        state.SetIterationTime(milli(start, done) / 1000);
        state.counters["entries"] = static_cast<double>(list->size());
        state.counters["first_entry_ms"] = milli(start, first);
        wait_for_find_in_files();
    }
}
BENCHMARK(BM_FindInFilesTree)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
