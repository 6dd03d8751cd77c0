// Keystroke to repaint on a million-line file: one typed character through execute_command
// (undo record, change, pinned positions, status line) and the visible rows rendered into
// cells, at the start, in the middle and at the end of the text. And opening the file into a
// window with the first screen rendered, against reading the file alone.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench_support.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/edit_services.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/screen/cell_renderer.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen_headless.hpp"
#include "engine/screen/view.hpp"
#include "files/file_reading.hpp"
#include "files/item_list_lines.hpp"
#include "storage/item_list.hpp"

namespace {

using namespace ko::engine;
namespace files = ko::files;
namespace storage = ko::storage;

constexpr int kLines = 1000000;
constexpr int kKeystrokes = 2000; // per place in the text

double micro_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
        .count();
}

std::string text_line(int number) {
    return "line " + std::to_string(number) + ": the quick brown fox jumps over the dog\r\n";
}

struct Scratch : ko::bench::ScratchFile {
    Scratch() : ScratchFile("million.txt", kLines, text_line) {}
};

struct Editor {
    ko::bench::QuietScreen screen;
    ScriptedHost host;
    int previous = 0;
    bool quit = false;

    Editor() {
        reset_engine();
        reset_file_commands();
        reset_edit_services();
        engine().screen = &screen;
        engine().host = &host;
        install_message_hook(status_writer);
        install_file_commands();
    }
    ~Editor() {
        reset_engine();
        reset_file_commands();
        reset_edit_services();
    }
    bool open(const std::string& name) {
        return open_window(storage::kFanOut, name.c_str(), true, true) == 1;
    }
    void run(int code, int character = 0) { execute_command(code, character, &previous, &quit); }
};

// Cells rendered, summed so that the rendering cannot be left out.
std::size_t rendered_bytes(const std::vector<std::vector<Cell>>& rows) {
    std::size_t sum = 0;
    for (const auto& row : rows)
        for (const Cell& cell : row)
            sum += cell.byte;
    return sum;
}

void BM_KeystrokeToRepaint(benchmark::State& state) {
    Scratch scratch;
    Editor editor;
    if (!editor.open(scratch.path) || engine().values.line_count < kLines) {
        state.SkipWithError("the test text could not be opened");
        return;
    }
    struct Place {
        const char* name;
        int line;
    };
    const Place places[] = {{"start", 1}, {"middle", kLines / 2}, {"end", kLines}};
    std::size_t sink = 0;
    // The size of the painted area, so that a run that paints nothing shows.
    const auto screen = render_window();
    state.counters["rows"] = static_cast<double>(screen.size());
    state.counters["cells_per_row"] = screen.empty() ? 0.0 : static_cast<double>(screen[0].size());
    for (auto _ : state) {
        for (const Place& place : places) {
            show_position(place.line, 10, false);
            double total = 0;
            double worst = 0;
            for (int i = 0; i < kKeystrokes; ++i) {
                const auto start = std::chrono::steady_clock::now();
                editor.run(0, 'a' + i % 26);
                sink += rendered_bytes(render_window());
                const double took = micro_since(start);
                total += took;
                worst = std::max(worst, took);
            }
            state.counters[std::string(place.name) + "_mean_us"] = total / kKeystrokes;
            state.counters[std::string(place.name) + "_worst_us"] = worst;
        }
    }
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_KeystrokeToRepaint)->Iterations(1)->Unit(benchmark::kMillisecond);

// Best of three: reading the file into a fresh list, then opening it into a window (the
// same read, the window record and its flags) and rendering the first screen.
void BM_OpenAndFirstScreenAgainstRead(benchmark::State& state) {
    Scratch scratch;
    double best_read = 1e12;
    double best_open = 1e12;
    std::size_t sink = 0;
    for (auto _ : state) {
        {
            storage::ItemList* list = storage::create_list();
            files::ItemListLines lines(list);
            files::TextFlags flags;
            const auto start = std::chrono::steady_clock::now();
            const files::ReadFileResult read =
                files::read_text_file(scratch.path, lines, files::ReadWriteSettings{}, flags);
            best_read = std::min(best_read, micro_since(start));
            if (read.error != 0) state.SkipWithError("the test text could not be read");
            storage::destroy_list(list);
        }
        {
            Editor editor;
            const auto start = std::chrono::steady_clock::now();
            const bool opened = editor.open(scratch.path);
            sink += rendered_bytes(render_window());
            best_open = std::min(best_open, micro_since(start));
            if (!opened) state.SkipWithError("the test text could not be opened");
        }
    }
    benchmark::DoNotOptimize(sink);
    state.counters["read_ms"] = best_read / 1e3;
    state.counters["open_and_render_ms"] = best_open / 1e3;
    state.counters["open_over_read"] = best_open / best_read;
}
BENCHMARK(BM_OpenAndFirstScreenAgainstRead)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
