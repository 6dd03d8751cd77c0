#include "engine/files/preloaded_text.hpp"

#include <thread>

#include "engine/files/cmd_file.hpp"
#include "files/item_list_lines.hpp"
#include "platform/quiet_thread.hpp"
#include "storage/fatal.hpp"

namespace ko::engine {

namespace {

// Written by the reading thread only until it is joined; read by the main thread only after.
struct Preload {
    std::thread thread;
    storage::WorkerEnd end;
    std::string name;
    files::ReadWriteSettings settings;
    PreloadedText text;
};

// Never destroyed: a program that ends while the thread still reads must not end it first.
Preload& preload() {
    static Preload& state = *new Preload;
    return state;
}

} // namespace

void wait_for_preloaded_text() {
    Preload& p = preload();
    if (!p.thread.joinable()) return;
    // Out of memory while reading ends the program here, on the main thread.
    storage::await_worker(p.end);
    p.thread.join();
}

void preload_text(const std::string& name) {
    Preload& p = preload();
    if (p.thread.joinable() || p.text.list) return;
    p.name = name;
    p.settings = read_write_settings();
    p.text = PreloadedText{};
    p.text.list = storage::create_list(storage::kFanOut);
    p.end.state.store(storage::WorkerEnd::kWorking);
    p.thread = platform::start_quiet_thread([&p] {
        storage::hand_fatal_errors_to(p.end);
        {
            files::ItemListLines lines(p.text.list);
            p.text.result = files::read_text_file(p.name, lines, p.settings, p.text.flags);
        }
        storage::finish_worker(p.end);
    });
    if (!p.thread.joinable()) drop_preloaded_text();
}

bool take_preloaded_text(const std::string& name, const files::ReadWriteSettings& settings,
                         PreloadedText& taken) {
    Preload& p = preload();
    wait_for_preloaded_text();
    if (!p.text.list) return false;
    if (name != p.name || !(settings == p.settings)) {
        drop_preloaded_text();
        return false;
    }
    taken = std::move(p.text);
    p.text = PreloadedText{};
    return true;
}

void drop_preloaded_text() {
    Preload& p = preload();
    wait_for_preloaded_text();
    if (p.text.list) storage::destroy_list(p.text.list);
    p.text = PreloadedText{};
}

} // namespace ko::engine
