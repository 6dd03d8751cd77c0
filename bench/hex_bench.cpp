// The hex editor on a sparse file of 5 GiB with data at its end: the first screen (open,
// show the part, build the view), at the start and at the end of the file, and paging through
// 10,000 parts with the view built after each step. Neither depends on the size of the file:
// only the shown part is read.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "hex/hex_editor.hpp"
#include "hex/hex_goto.hpp"
#include "hex/hex_view.hpp"

namespace {

namespace hex = ko::hex;

class QuietUi final : public hex::HexUi {
  public:
    void message(const std::string&) override {}
    void wait_seconds(int) override {}
    void beep() override {}
    void redraw() override {}
    bool ask_string(const std::string&, const char*, std::string&, std::size_t) override {
        return false;
    }
    bool ask_file_name(const std::string&, std::string&) override { return false; }
    int ask_yes_no_escape(const std::string&) override { return hex::kHexEscape; }
    int read_answer_key(const std::string&, const std::string&) override { return hex::kHexEscape; }
};

constexpr std::uint64_t kSize = 5ull << 30;

// The sparse file, made once for the whole run and removed at exit.
const std::string& sparse_file() {
    static const std::string path = [] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ko_hex_bench_XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0 || ::ftruncate(fd, off_t(kSize)) != 0) std::abort();
        std::string tail(64 * 1024, 'x');
        if (::pwrite(fd, tail.data(), tail.size(), off_t(kSize - tail.size())) !=
            ssize_t(tail.size()))
            std::abort();
        ::close(fd);
        std::atexit([] { ::unlink(sparse_file().c_str()); });
        return pattern;
    }();
    return path;
}

void first_screen(benchmark::State& state, std::uint64_t offset) {
    const std::string& path = sparse_file();
    QuietUi ui;
    for (auto _ : state) {
        hex::HexEditor editor;
        hex::hex_open(editor, ko::platform::dev_open(path.c_str(), O_RDWR), path, ui, true, false);
        if (!hex::hex_start(editor, offset)) state.SkipWithError("not shown");
        const hex::HexView view = hex::render_hex_view(editor);
        benchmark::DoNotOptimize(view.lines.data());
        hex::hex_close(editor);
    }
}

void BM_HexFirstScreenAtStart(benchmark::State& state) {
    first_screen(state, 0);
}
BENCHMARK(BM_HexFirstScreenAtStart)->Unit(benchmark::kMicrosecond);

void BM_HexFirstScreenAtEnd(benchmark::State& state) {
    first_screen(state, kSize - 1);
}
BENCHMARK(BM_HexFirstScreenAtEnd)->Unit(benchmark::kMicrosecond);

// NPAGE 10,000 times from the part 10,000 before the end, the view built each time.
void BM_HexPaging10000Parts(benchmark::State& state) {
    const std::string& path = sparse_file();
    QuietUi ui;
    constexpr int kParts = 10000;
    for (auto _ : state) {
        hex::HexEditor editor;
        hex::hex_open(editor, ko::platform::dev_open(path.c_str(), O_RDWR), path, ui, true, false);
        hex::hex_start(editor, kSize - std::uint64_t(kParts) * hex::kPartSize);
        for (int i = 0; i < kParts; ++i) {
            hex::hex_page_down(editor);
            const hex::HexView view = hex::render_hex_view(editor);
            benchmark::DoNotOptimize(view.lines.data());
        }
        if (editor.part_index != kSize / hex::kPartSize) state.SkipWithError("did not page");
        hex::hex_close(editor);
    }
    state.SetItemsProcessed(std::int64_t(kParts) * state.iterations()); // parts per second
}
BENCHMARK(BM_HexPaging10000Parts)->Unit(benchmark::kMillisecond);

} // namespace
