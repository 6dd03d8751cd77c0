// Reading a file of 1,000,000 lines of 60 bytes (60 MB) into a fresh list, best of three:
// with the line-end mode given (-m), with the line ends and UTF-8 detected (the default), and
// two UTF-8 files of the same size, detected and narrowed: one of prose with an accent every
// ten characters or so, one with every fifth character accented.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "bench_support.hpp"
#include "files/file_reading.hpp"
#include "files/item_list_lines.hpp"
#include "storage/item_list.hpp"

namespace {

namespace files = ko::files;
namespace storage = ko::storage;

constexpr int kLines = 1000000;

// 58 bytes and CR LF.
std::string ascii_line(int number) {
    std::string line = "line " + std::to_string(number) + ": the quick brown fox jumps over";
    line.resize(58, '.');
    return line + "\r\n";
}

// 58 bytes of UTF-8 (nine two-byte characters and one of three bytes) and CR LF.
std::string utf8_line(int number) {
    std::string line = "l\xc3\xadne " + std::to_string(number) +
                       ": \xc3\xa9t\xc3\xa9 \xc3\xa0 \xc3\xb1"
                       "and\xc3\xba \xe2\x82\xac \xc3\xbc"
                       "ber fa\xc3\xa7"
                       "ade \xc3\xa7";
    line.resize(58, '.');
    return line + "\r\n";
}

// 58 bytes of UTF-8 prose (five two-byte characters) and CR LF.
std::string prose_line(int number) {
    std::string line = std::to_string(number) +
                       " la fen\xc3\xaatre \xc3\xa9tait ouverte, d\xc3\xa9j\xc3\xa0 tr\xc3\xa8s";
    line.resize(58, '.');
    return line + "\r\n";
}

files::ReadWriteSettings detecting() {
    files::ReadWriteSettings s;
    s.eol_string = "\n";
    s.detect_line_ends = true;
    s.detect_utf8 = true;
    return s;
}

double best_read_ms(const std::string& path, const files::ReadWriteSettings& settings,
                    benchmark::State& state) {
    double best = 1e12;
    for (int i = 0; i < 3; ++i) {
        storage::ItemList* list = storage::create_list();
        files::ItemListLines lines(list);
        files::TextFlags flags;
        const auto start = std::chrono::steady_clock::now();
        const files::ReadFileResult read = files::read_text_file(path, lines, settings, flags);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        best = std::min(best, ms);
        if (read.error != 0 || storage::item_count(list) < kLines)
            state.SkipWithError("the test text could not be read");
        storage::destroy_list(list);
    }
    return best;
}

void BM_ReadDetecting(benchmark::State& state) {
    ko::bench::ScratchFile ascii("ascii.txt", kLines, ascii_line);
    ko::bench::ScratchFile prose("prose.txt", kLines, prose_line);
    ko::bench::ScratchFile utf8("utf8.txt", kLines, utf8_line);
    for (auto _ : state) {
        const double given = best_read_ms(ascii.path, files::ReadWriteSettings{}, state);
        const double detected = best_read_ms(ascii.path, detecting(), state);
        const double prose_ms = best_read_ms(prose.path, detecting(), state);
        const double narrowed = best_read_ms(utf8.path, detecting(), state);
        state.counters["ascii_mode_given_ms"] = given;
        state.counters["ascii_detected_ms"] = detected;
        state.counters["prose_detected_ms"] = prose_ms;
        state.counters["utf8_detected_ms"] = narrowed;
        state.counters["detected_over_given"] = detected / given;
        state.counters["prose_over_ascii"] = prose_ms / detected;
        state.counters["utf8_over_ascii"] = narrowed / detected;
    }
}
BENCHMARK(BM_ReadDetecting)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
