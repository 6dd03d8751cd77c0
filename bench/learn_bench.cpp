// The learn buffer over a million-line text: ten learned commands (find "alpha", change it,
// go to the next line) executed over the file until the search finds nothing more, with the
// heap kept afterwards (the undo records of the changes).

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
#include "engine/core/run_loop.hpp"
#include "engine/core/window_table.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/search/search_state.hpp"
#include "storage/item_list.hpp"

namespace {

using namespace ko::engine;
namespace storage = ko::storage;

constexpr int kLines = 1000000;

// Line n: 60 bytes; three lines in ten hold "alpha".
std::string line_text(int n) {
    char text[64];
    std::snprintf(text, sizeof text, "%08d the quick brown fox jumps over %s lazy dog ok", n,
                  n % 10 < 3 ? "alpha" : "a big");
    return text;
}

// Plays the buffer as the key reader does: each played item is the next command.
class PlayedSource final : public CommandSource {
  public:
    bool next_command(SourceCommand& command) override {
        int character = 0;
        int code = 0;
        if (!learn_next_played_item(character, code)) return false;
        command = {code, character, false};
        return true;
    }
};

void BM_LearnExecuteOverFile(benchmark::State& state) {
    for (auto _ : state) {
        ko::bench::EngineBench bench;
        ko::bench::open_filled_window(kLines, line_text);
        restore_search("alpha", "", "", false, {});
        // Ten commands: find, change "al" to "AL", mark the line's end, to the next line.
        learn_set_items(
            {-NEXTSTR, -DELCHAR, -DELCHAR, 'A', 'L', -LEND, '!', -DOWN, -LBEGIN, -RIGHT});
        show_position(1, 1, false);
        const std::size_t heap_before = mallinfo2().uordblks;
        const auto start = std::chrono::steady_clock::now();
        execute_command(LEARN_FILE, 0, nullptr, nullptr);
        PlayedSource source;
        run_loop(source);
        const auto end = std::chrono::steady_clock::now();
        const std::size_t heap_after = mallinfo2().uordblks;
        const double ms = std::chrono::duration<double, std::milli>(end - start).count();
        state.SetIterationTime(ms / 1000);
        state.counters["execute_ms"] = ms;
        state.counters["heap_growth_MB"] =
            (static_cast<double>(heap_after) - static_cast<double>(heap_before)) / 1e6;
        state.counters["done"] = bench.screen.last == "Execute done ..." ? 1 : 0;
    }
}
BENCHMARK(BM_LearnExecuteOverFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
