#pragma once
// Pieces the benchmarks share: a screen that keeps only the last message, the engine set up
// on it, a text put into the current window, and a scratch directory holding one generated
// text file.

#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen_headless.hpp"
#include "storage/item_list.hpp"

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

// The engine afresh on a quiet screen with a scripted host; reset again at the end.
struct EngineBench {
    QuietScreen screen;
    ko::engine::ScriptedHost host;
    int previous = 0;
    bool quit = false;

    EngineBench() {
        ko::engine::reset_engine();
        ko::engine::engine().screen = &screen;
        ko::engine::engine().host = &host;
        ko::engine::install_message_hook(ko::engine::status_writer);
    }
    ~EngineBench() { ko::engine::reset_engine(); }
    EngineBench(const EngineBench&) = delete;
    EngineBench& operator=(const EngineBench&) = delete;

    void run(int code, int character = 0) {
        ko::engine::execute_command(code, character, &previous, &quit);
    }
};

// A new window holding `lines` lines, line_of(n) giving the text of line n.
template <typename LineOf> void open_filled_window(int lines, LineOf line_of) {
    namespace storage = ko::storage;
    ko::engine::open_window(storage::kFanOut, nullptr, true, false);
    ko::engine::EngineValues& v = ko::engine::engine().values;
    storage::insert_items(v.list, 2, lines - 1, 0);
    char* data = storage::first_item(v.list);
    for (int n = 1; data; ++n) {
        const std::string text = line_of(n);
        data = storage::resize_item(v.list, n, text.size());
        std::memcpy(data, text.data(), text.size());
        storage::set_item_length(v.list, data, static_cast<std::int32_t>(text.size()));
        data = storage::next_item(v.list);
    }
    v.line_count = storage::item_count(v.list);
}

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
