#pragma once
// The matcher thread that outlives its search. The expression library cannot stop a match
// once it runs, so a match the user abandons runs on to its end on its own thread, kept here
// as a spare. A search that needs a matcher thread while a spare still runs waits for it
// (asking its stop question meanwhile): searches one after the other leave at most one spare,
// however often they are stopped, and searches running side by side (find in files) at most
// one each. The program's shutdown step joins them. The threads are counted, so that tests
// can see that none piles up.

#include <chrono>
#include <functional>
#include <thread>

namespace ko::search {

// Takes the thread of an abandoned match; `ended` tells, without blocking, whether its match
// has ended and the thread is about to return (the spares that have ended are joined now).
void keep_spare_matcher(std::thread thread, std::function<bool()> ended);

// Whether no spare thread runs (those whose matches have ended are joined now).
bool spare_matcher_gone();

// Waits for the spare threads to end, asking `stop` every 50 ms; false when `stop` said yes
// before they ended (the spares are then still there).
bool wait_for_spare_matcher(const std::function<bool()>& stop);

// The shutdown step: joins the spare threads, waiting at most `limit` for their matches.
// False when the match still runs after that: a match the library cannot stop may run for
// ever, and the program's end must not wait for it.
bool join_spare_matcher(std::chrono::milliseconds limit = std::chrono::seconds(5));

// Matcher threads alive: the one of a running search and the spare.
int matcher_threads_alive();

// For the matcher threads themselves: counts one for as long as it lives.
class MatcherThreadCount {
  public:
    MatcherThreadCount();
    ~MatcherThreadCount();
    MatcherThreadCount(const MatcherThreadCount&) = delete;
    MatcherThreadCount& operator=(const MatcherThreadCount&) = delete;
};

} // namespace ko::search
