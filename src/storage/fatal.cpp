#include "storage/fatal.hpp"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace ko::storage {

namespace {

FatalState g_fatal_state;
thread_local WorkerEnd* t_worker_end = nullptr;

// Plain write(2) calls: the fatal path may run with the heap exhausted or damaged.
void write_stderr(std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

void write_default(const char* format) {
    write_stderr(fatal_text(format));
    write_stderr("\n");
}

[[noreturn]] void exit_now(const FatalHooks& hooks) {
    if (hooks.exit_program != nullptr) hooks.exit_program(1);
    // An exit hook that returns has broken its promise; end here all the same.
    std::_Exit(1);
}

} // namespace

FatalState& fatal_state() {
    return g_fatal_state;
}

void set_fatal_hooks(const FatalHooks& hooks) {
    g_fatal_state.hooks = hooks;
}

std::string_view fatal_text(const char* format) {
    std::string_view text = format != nullptr ? format : "";
    constexpr std::string_view padding = "%79s\r";
    if (text.starts_with(padding)) text.remove_prefix(padding.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

void hand_fatal_errors_to(WorkerEnd& end) {
    end.state.store(WorkerEnd::kWorking);
    end.format.store(nullptr);
    t_worker_end = &end;
}

void finish_worker(WorkerEnd& end) {
    t_worker_end = nullptr;
    end.state.store(WorkerEnd::kDone);
    end.state.notify_all();
}

void await_worker(WorkerEnd& end) {
    int state = end.state.load();
    while (state == WorkerEnd::kWorking) {
        end.state.wait(state);
        state = end.state.load();
    }
    if (state == WorkerEnd::kFatal) fatal_error(end.format.load());
}

bool fatal_out_of_memory() {
    const char* format = g_fatal_state.format;
    return format != nullptr && fatal_text(format).ends_with("out of memory");
}

void fatal_error(const char* format) {
    if (WorkerEnd* worker = t_worker_end) {
        worker->format.store(format);
        worker->state.store(WorkerEnd::kFatal);
        worker->state.notify_all();
        // The main thread ends the program; this thread only waits for that.
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    }
    FatalState& state = g_fatal_state;
    const FatalHooks hooks = state.hooks;
    if (state.handling) {
        // Raised from inside the fatal path itself (typically out of memory while the
        // emergency save writes): saving again would only recurse.
        write_default(format);
        exit_now(hooks);
    }
    state.handling = true;
    state.format = format;
    if (hooks.write_message != nullptr)
        hooks.write_message(format);
    else
        write_default(format);
    if (hooks.emergency_save != nullptr) hooks.emergency_save();
    if (hooks.wait_for_key != nullptr && hooks.wait_for_key()) {
        char key = 0;
        [[maybe_unused]] ssize_t got = ::read(STDIN_FILENO, &key, 1);
    }
    exit_now(hooks);
}

} // namespace ko::storage
