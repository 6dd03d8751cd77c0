// Saving a million-line text of about 60 MB through the program's save (encode, write, fsync,
// rename) against `cp` of the same file into the same directory, both with a warm cache.
// Reported: the times, the fsync of the copy alone, and the peak memory each needs beyond
// what was in use before (the text itself is loaded before the save is timed).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_support.hpp"
#include "files/file_reading.hpp"
#include "files/file_saving.hpp"
#include "files/item_list_lines.hpp"
#include "storage/item_list.hpp"

extern char** environ;

namespace {

namespace files = ko::files;
namespace storage = ko::storage;

constexpr int kLines = 1000000;

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One line of the test text: about 60 bytes with its CR LF, some lines indented by a TAB run,
// so that the writer's tab handling is part of the work as in ordinary source text.
std::string text_line(int number) {
    static constexpr const char* kWords[] = {"alpha",   "bravo", "charlie", "delta", "echo",
                                             "foxtrot", "golf",  "hotel",   "india", "juliet"};
    std::string line = (number % 4 == 0) ? "\t" : "";
    line += "line " + std::to_string(number) + ":";
    for (int w = 0; line.size() < 56; ++w) {
        line += ' ';
        line += kWords[(number + w) % 10];
    }
    return line + "\r\n";
}

// The text of the side-by-side run in a terminal (bench/peers): a TAB run inside every line,
// every fourth line indented by a TAB, UNIX line ends. Its many tab runs make it the harder
// text for the writer.
std::string tabbed_line(int number) {
    char line[96];
    std::snprintf(line, sizeof line,
                  "%sline %07d\talpha beta gamma delta epsilon zeta eta theta iota\n",
                  number % 4 == 0 ? "\t" : "", number);
    return line;
}

// Peak resident memory of this process is reset before a measurement and read afterwards.
long status_kilobytes(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0) return std::strtol(line.c_str() + n + 1, nullptr, 10);
    return -1;
}

bool reset_peak_memory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    return static_cast<bool>(clear.flush());
}

bool run(const char* const* argv) {
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
        return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs `cp source target`; returns the seconds.
bool run_cp(const std::string& source, const std::string& target, double& seconds) {
    const char* argv[] = {"cp", source.c_str(), target.c_str(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    const bool done = run(argv);
    seconds = seconds_since(start);
    return done;
}

// The peak resident memory of `cp source target` in kB, or −1 when it cannot be told. The
// rusage of a child counts the memory of the process it was started from, so cp is started
// from the small time(1) program, which reports cp's own peak.
long cp_peak_kilobytes(const std::string& source, const std::string& target) {
    const std::string report = target + ".peak";
    const char* argv[] = {"/usr/bin/time", "-f",           "%M",   "-o", report.c_str(), "cp",
                          source.c_str(),  target.c_str(), nullptr};
    if (::access(argv[0], X_OK) != 0 || !run(argv)) return -1;
    std::ifstream in(report);
    long kb = -1;
    in >> kb;
    ::unlink(report.c_str());
    ::unlink(target.c_str());
    return kb;
}

double fsync_file(const std::string& path) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return seconds_since(start);
}

class NullSink final : public files::ByteSink {
  public:
    bool put(const char*, std::size_t length) override {
        bytes += length;
        return true;
    }
    std::size_t bytes = 0;
};

bool same_bytes(const std::string& a, const std::string& b) {
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::string one(1 << 20, '\0'), two(1 << 20, '\0');
    for (;;) {
        x.read(one.data(), static_cast<std::streamsize>(one.size()));
        y.read(two.data(), static_cast<std::streamsize>(two.size()));
        if (x.gcount() != y.gcount()) return false;
        if (x.gcount() == 0) return true;
        if (std::memcmp(one.data(), two.data(), static_cast<std::size_t>(x.gcount())) != 0)
            return false;
    }
}

void save_against_cp(benchmark::State& state, std::string (*line_of)(int)) {
    const ko::bench::ScratchFile scratch("source.txt", kLines, line_of);
    const long cp_kb = cp_peak_kilobytes(scratch.path, scratch.dir + "/probe.txt");
    storage::ItemList* list = storage::create_list();
    files::ItemListLines lines(list);
    files::ReadWriteSettings settings;
    settings.detect_line_ends = true; // as the program reads: each file keeps its line ends
    files::TextFlags flags;
    // The load's peak shows that the measurement sees memory when there is some to see.
    const long rss_before_load = status_kilobytes("VmRSS:");
    const bool load_peak_reset = reset_peak_memory();
    const auto load_start = std::chrono::steady_clock::now();
    const files::ReadFileResult read = files::read_text_file(scratch.path, lines, settings, flags);
    const double load_seconds = seconds_since(load_start);
    const long load_kb = load_peak_reset ? status_kilobytes("VmHWM:") - rss_before_load : -1;
    if (read.error != 0 || lines.count() < kLines) {
        state.SkipWithError("the test text could not be read");
        storage::destroy_list(list);
        return;
    }
    const std::string saved = scratch.dir + "/saved.txt";
    const std::string copied = scratch.dir + "/copied.txt";
    const std::string unsynced = scratch.dir + "/unsynced.txt";
    double best_save = 1e9, best_cp = 1e9, best_fsync = 1e9, best_encode = 1e9, best_cpu = 1e9;
    long save_kb = 0;
    for (auto _ : state) {
        // The copy first, so that both start from a warm cache of the source.
        double cp_seconds = 0;
        if (!run_cp(scratch.path, copied, cp_seconds)) {
            state.SkipWithError("cp failed");
            break;
        }
        best_cp = std::min(best_cp, cp_seconds);
        best_fsync = std::min(best_fsync, fsync_file(copied));

        // The writer's own work: the bytes go nowhere.
        {
            NullSink nowhere;
            const auto start = std::chrono::steady_clock::now();
            files::encode_lines(lines, files::whole_text(), settings,
                                files::whole_text_options(flags), nowhere);
            best_cpu = std::min(best_cpu, seconds_since(start));
            benchmark::DoNotOptimize(nowhere.bytes);
        }

        // The writer alone, without the fsync: the part that compares with cp itself.
        {
            const auto start = std::chrono::steady_clock::now();
            const int fd = ::open(unsynced.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            files::FdSink sink(fd);
            const int status = files::encode_lines(lines, files::whole_text(), settings,
                                                   files::whole_text_options(flags), sink);
            ::close(fd);
            best_encode = std::min(best_encode, seconds_since(start));
            if (status != 0) state.SkipWithError("writing the text failed");
        }

        const long rss_before = status_kilobytes("VmRSS:");
        const bool peak_reset = reset_peak_memory();
        const auto start = std::chrono::steady_clock::now();
        const files::SaveResult result = files::save_text(saved, lines, settings, flags);
        best_save = std::min(best_save, seconds_since(start));
        if (peak_reset) save_kb = std::max(save_kb, status_kilobytes("VmHWM:") - rss_before);
        if (result.error != 0) {
            state.SkipWithError(result.message.c_str());
            break;
        }
        if (!same_bytes(scratch.path, saved) || !same_bytes(scratch.path, unsynced)) {
            state.SkipWithError("the saved text differs from the file read");
            break;
        }
        ::unlink(copied.c_str());
        ::unlink(unsynced.c_str());
    }
    const auto close_start = std::chrono::steady_clock::now();
    storage::destroy_list(list);
    state.counters["close_ms"] = seconds_since(close_start) * 1e3;
    struct stat st {};
    ::stat(scratch.path.c_str(), &st);
    state.counters["file_MB"] = static_cast<double>(st.st_size) / 1e6;
    state.counters["save_ms"] = best_save * 1e3;
    state.counters["encode_write_ms"] = best_encode * 1e3;
    state.counters["encode_only_ms"] = best_cpu * 1e3;
    state.counters["cp_ms"] = best_cp * 1e3;
    state.counters["fsync_ms"] = best_fsync * 1e3;
    // The aim: a save within four copies plus the fsync.
    state.counters["save_over_cp_plus_fsync"] = best_save / (best_cp + best_fsync);
    state.counters["save_less_fsync_over_cp"] = (best_save - best_fsync) / best_cp;
    state.counters["encode_over_cp"] = best_encode / best_cp;
    state.counters["save_peak_extra_kB"] = static_cast<double>(save_kb);
    state.counters["load_peak_extra_kB"] = static_cast<double>(load_kb);
    state.counters["load_ms"] = load_seconds * 1e3;
    state.counters["cp_peak_kB"] = static_cast<double>(cp_kb);
}
void BM_SaveMillionLinesAgainstCp(benchmark::State& state) {
    save_against_cp(state, text_line);
}
BENCHMARK(BM_SaveMillionLinesAgainstCp)->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_SaveMillionTabbedLinesAgainstCp(benchmark::State& state) {
    save_against_cp(state, tabbed_line);
}
BENCHMARK(BM_SaveMillionTabbedLinesAgainstCp)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
