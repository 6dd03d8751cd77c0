#include "search/spare_matcher.hpp"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace ko::search {

namespace {

struct SpareThread {
    std::thread thread;
    std::function<bool()> ended;
};

struct Spares {
    std::mutex mutex;
    std::vector<SpareThread> threads;
};

// Never destroyed: a program that ends on a stop signal or a fatal error leaves through
// exit() without the shutdown step, and a joinable thread destroyed then would abort it.
Spares& spares() {
    static Spares* kept = new Spares;
    return *kept;
}

std::atomic<int> g_alive{0};

constexpr auto kPoll = std::chrono::milliseconds(50);

// With the lock held: joins the spares whose matches have ended; true when none is left.
bool reap(Spares& s) {
    std::erase_if(s.threads, [](SpareThread& spare) {
        if (spare.ended && !spare.ended()) return false;
        spare.thread.join();
        return true;
    });
    return s.threads.empty();
}

} // namespace

void keep_spare_matcher(std::thread thread, std::function<bool()> ended) {
    Spares& s = spares();
    const std::lock_guard lock(s.mutex);
    reap(s);
    s.threads.push_back({std::move(thread), std::move(ended)});
}

bool spare_matcher_gone() {
    Spares& s = spares();
    const std::lock_guard lock(s.mutex);
    return reap(s);
}

bool wait_for_spare_matcher(const std::function<bool()>& stop) {
    while (!spare_matcher_gone()) {
        if (stop && stop()) return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

bool join_spare_matcher(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!spare_matcher_gone()) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

int matcher_threads_alive() {
    return g_alive.load();
}

MatcherThreadCount::MatcherThreadCount() {
    ++g_alive;
}

MatcherThreadCount::~MatcherThreadCount() {
    --g_alive;
}

} // namespace ko::search
