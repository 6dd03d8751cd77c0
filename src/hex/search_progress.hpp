#pragma once
// What a long hex search does between chunks: the break check, and once it has run for half
// a second a status line telling how far it got, renewed ten times a second.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace ko::hex {

class SearchProgress {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // `text`: the running message ("Searching \"…\" ..."), to which the share searched (of
    // `total` bytes; 0 = size unknown, then the kilobytes searched) is added.
    SearchProgress(std::function<bool()> interrupted, std::function<void(const std::string&)> show,
                   std::string text, std::uint64_t total,
                   Clock clock = &std::chrono::steady_clock::now);

    // The poll of the byte scanner: false when the user asked to stop.
    bool operator()(std::int64_t reached);

  private:
    std::function<bool()> m_interrupted;
    std::function<void(const std::string&)> m_show;
    std::string m_text;
    std::uint64_t m_total;
    Clock m_clock;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_shown; // when the progress was last shown
    bool m_ever_shown = false;
};

} // namespace ko::hex
