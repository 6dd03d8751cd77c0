#pragma once
// Pieces the benchmarks share: a screen that keeps only the last message, and a scratch
// directory holding one generated text file.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/screen_headless.hpp"

namespace ko::bench {

// The headless screen keeps every message for the tests; here only the last one is kept, so
// that the heap growth and the time are the editor's own.
class QuietScreen : public ko::engine::HeadlessScreen {
  public:
    QuietScreen() : HeadlessScreen(80, 25) {}
    void set_message_line(std::string_view text) override { last.assign(text); }
    std::string message_line() const override { return last; }
    std::string last;
};

// A fresh directory under the temporary directory with the file `name` of `lines` lines,
// line(n) giving line n with its line end; removed with everything in it at the end.
struct ScratchFile {
    std::string dir;
    std::string path;

    template <typename LineOf> ScratchFile(const char* name, int lines, LineOf line) {
        std::string pattern = (std::filesystem::temp_directory_path() / "ko_bench_XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        path = dir + "/" + name;
        std::ofstream out(path, std::ios::binary);
        std::string chunk;
        for (int n = 1; n <= lines; ++n) {
            chunk += line(n);
            if (chunk.size() > (1 << 20)) {
                out << chunk;
                chunk.clear();
            }
        }
        out << chunk;
    }
    ~ScratchFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
};

} // namespace ko::bench
