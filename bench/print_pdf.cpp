// Lays out and writes a text of a million lines (about 57 MB, every fourth line indented by a
// TAB) to a PDF file through the terminal's printer (Qt without a display), with print wrap on.
// Reported: the time (and the processor time, which a busy machine does not inflate), the pages,
// the file's size and the peak memory beyond the text itself. A tenth of the text is printed first,
// so that the two peaks show whether memory grows with the page count.
//
//   build/release/bench/ko_print_bench [LINES]

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/print/print_service.hpp"
#include "files/text_lines.hpp"
#include "frontend/qt/qt_printing.hpp"

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double peak_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

std::vector<std::string> text(int count) {
    static constexpr const char* kWords[] = {"alpha",   "bravo", "charlie", "delta", "echo",
                                             "foxtrot", "golf",  "hotel",   "india", "juliet"};
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        std::string line = (i % 4 == 0) ? "\t" : "";
        line += "line " + std::to_string(i) + ":";
        for (int w = 0; line.size() < 56; ++w) {
            line += ' ';
            line += kWords[(i + w) % 10];
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

int print_run(ko::frontend::OffscreenPrintService& service, int count, const std::string& pdf) {
    ko::files::VectorLines lines(text(count));
    const double before = peak_mib();
    ko::engine::PrintRequest request;
    request.document_name = "million.txt";
    request.lines = &lines;
    request.wrap = true;
    request.margins = {1500, 1500, 1500, 1500};
    request.font = ko::platform::default_printer_font();
    request.font.dec_point_size = 100;
    ko::engine::PrintDestination destination;
    destination.pdf_file = pdf;
    const double cpu_start = cpu_seconds();
    const auto start = std::chrono::steady_clock::now();
    const ko::engine::PrintOutcome outcome = service.print(destination, request);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (outcome.failed()) {
        std::fprintf(stderr, "%s\n", outcome.message.c_str());
        return 1;
    }
    const double cpu = cpu_seconds() - cpu_start;
    std::printf("%d lines: %.2f s (%.2f s of processor time), %d pages, PDF %.1f MiB, peak %.1f "
                "MiB (%.1f MiB with the "
                "text alone)\n",
                count, seconds, cpu, outcome.totals.pages_printed,
                static_cast<double>(std::filesystem::file_size(pdf)) / (1024.0 * 1024.0),
                peak_mib(), before);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int lines = argc > 1 ? std::atoi(argv[1]) : 1'000'000;
    const std::string pdf =
        (std::filesystem::temp_directory_path() / "ko_print_bench.pdf").string();
    ko::frontend::OffscreenPrintService service;
    int status = print_run(service, lines / 10, pdf);
    if (status == 0) status = print_run(service, lines, pdf);
    std::filesystem::remove(pdf);
    return status;
}
