// The hex search over a file of 1 GiB read from the page cache: an 8-byte pattern that is not
// there, searched from the first byte to the last (in text, in zeros and in random bytes), and a
// replace-all of 100,000 occurrences through the FINDSTR/REPLSTR command path, whose writes
// go to the file one by one.
//
// The files are made once in $TMPDIR (else /tmp) and removed at the end.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "hex/byte_scan.hpp"
#include "hex/device_byte_io.hpp"
#include "hex/hex_editor.hpp"
#include "hex/hex_search_commands.hpp"
#include "hex/hex_search_state.hpp"
#include "hex/hex_ui.hpp"

namespace {

using namespace ko::hex;

constexpr std::int64_t kGiB = std::int64_t{1} << 30;
constexpr int kHits = 100000;

std::string temp_name(const char* leaf) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + leaf;
}

// Writes `size` bytes made by `fill` (called per 1 MiB block) unless the file is there.
template <typename Fill> std::string make_file(const char* leaf, std::int64_t size, Fill fill) {
    const std::string name = temp_name(leaf);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) std::abort();
    std::vector<unsigned char> block(1 << 20);
    for (std::int64_t at = 0; at < size; at += std::int64_t(block.size())) {
        fill(at, block);
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - at, block.size()));
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) std::abort();
    }
    ::close(fd);
    return name;
}

void fill_text(std::int64_t at, std::vector<unsigned char>& block) {
    static const char kLine[] = "00000000 the quick brown fox jumps over a lazy dog, again.\r\n";
    for (std::size_t i = 0; i < block.size(); ++i) {
        block[i] = static_cast<unsigned char>(kLine[(std::size_t(at) + i) % (sizeof kLine - 1)]);
    }
}

void fill_random(std::int64_t at, std::vector<unsigned char>& block) {
    std::mt19937_64 random(static_cast<std::uint64_t>(at));
    for (std::size_t i = 0; i < block.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(block.data() + i, &value, 8);
    }
}

// Reads the file once so that the timed runs find it in the page cache.
void warm(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY);
    std::vector<char> buffer(1 << 20);
    while (::read(fd, buffer.data(), buffer.size()) > 0) {
    }
    ::close(fd);
}

void search_absent(benchmark::State& state, const char* leaf,
                   void (*fill)(std::int64_t, std::vector<unsigned char>&), std::string pattern) {
    const std::string name = make_file(leaf, kGiB, fill);
    warm(name);
    ko::platform::DevHandle handle = ko::platform::dev_open(name.c_str(), O_RDONLY);
    const ByteSource source = device_byte_source(handle);
    for (auto _ : state) {
        const ScanResult r = find_bytes(source, pattern, 0, std::nullopt, nullptr);
        if (r.outcome != ScanOutcome::not_found) state.SkipWithError("the pattern was found");
    }
    state.SetBytesProcessed(state.iterations() * kGiB);
    ko::platform::dev_close(handle);
    ::unlink(name.c_str());
}

void BM_HexSearchAbsentInText(benchmark::State& state) {
    search_absent(state, "ko_hex_bench_text", fill_text, "quick f0");
}
void fill_zeros(std::int64_t, std::vector<unsigned char>& block) {
    std::fill(block.begin(), block.end(), 0);
}

// Zeros, as in a disk image, with a pattern whose first bytes are zeros too.
void BM_HexSearchAbsentInZeros(benchmark::State& state) {
    search_absent(state, "ko_hex_bench_zeros", fill_zeros, std::string("\0\0\0\0\0\0\0\1", 8));
}
void BM_HexSearchAbsentInRandomBytes(benchmark::State& state) {
    search_absent(state, "ko_hex_bench_random", fill_random, "\x13\x57\x9B\xDF\x02\x46\x8A\xCE");
}

// Answers the options prompt, never asks anything else.
class BenchUi : public HexUi {
  public:
    std::vector<std::string> answers;
    std::size_t next = 0;
    std::string last;
    void message(const std::string& text) override { last = text; }
    void wait_seconds(int) override {}
    void beep() override {}
    void redraw() override {}
    bool ask_string(const std::string&, const char*, std::string& answer, std::size_t) override {
        if (next >= answers.size()) return false;
        answer = answers[next++];
        return true;
    }
    bool ask_file_name(const std::string&, std::string&) override { return false; }
    int ask_yes_no_escape(const std::string&) override { return kHexYes; }
    int read_answer_key(const std::string&, const std::string&) override { return kHexYes; }
};

// 100,000 occurrences of "KO-HIT-1" spread over a file of 1 GiB of text; each run replaces
// them all, the next one puts them back.
void BM_HexReplaceAll100000(benchmark::State& state) {
    constexpr std::int64_t kSpacing = kGiB / kHits;
    const std::string name = make_file("ko_hex_bench_hits", kGiB, fill_text);
    const int fd = ::open(name.c_str(), O_WRONLY);
    for (std::int64_t hit = 0; hit < kHits; ++hit) {
        if (::pwrite(fd, "KO-HIT-1", 8, hit * kSpacing + 5) != 8) std::abort();
    }
    ::close(fd);
    warm(name);
    BenchUi ui;
    HexEditor hex;
    hex_open(hex, ko::platform::dev_open(name.c_str(), O_RDWR), name, ui, true, false);
    bool forward = true;
    for (auto _ : state) {
        reset_hex_search_state();
        hex_start(hex, 0);
        hex.hex_field = false;
        ui.next = 0;
        ui.answers = {forward ? "KO-HIT-1" : "KO-HIT-2", forward ? "KO-HIT-2" : "KO-HIT-1", "*"};
        hex_replace(hex);
        if (ui.last != "Pattern 100000 times replaced") state.SkipWithError(ui.last.c_str());
        forward = !forward;
    }
    hex_close(hex);
    ::unlink(name.c_str());
}

BENCHMARK(BM_HexSearchAbsentInText)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_HexSearchAbsentInZeros)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();
BENCHMARK(BM_HexSearchAbsentInRandomBytes)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2)
    ->UseRealTime();
BENCHMARK(BM_HexReplaceAll100000)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

} // namespace
