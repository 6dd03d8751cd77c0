/*
 * Paces the byte scanner's poll. Each call first checks for a break; once kProgressDelay has
 * passed since construction, it shows the text plus a percentage or kilobyte count, at most once
 * per kProgressInterval.
 */
#include "hex/search_progress.hpp"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

namespace ko::hex {

namespace {

constexpr auto kProgressDelay = std::chrono::milliseconds(500);
constexpr auto kProgressInterval = std::chrono::milliseconds(100);

} // namespace

SearchProgress::SearchProgress(std::function<bool()> interrupted,
                               std::function<void(const std::string&)> show, std::string text,
                               std::uint64_t total, Clock clock)
    : m_interrupted(std::move(interrupted)), m_show(std::move(show)), m_text(std::move(text)),
      m_total(total), m_clock(std::move(clock)), m_started(m_clock()), m_shown(m_started) {}

bool SearchProgress::operator()(std::int64_t reached) {
    // The break check runs on every call, before any timing, so a stop is seen even while nothing
    // is shown yet.
    if (m_interrupted && m_interrupted()) return false;
    const auto now = m_clock();
    if (now - m_started < kProgressDelay) return true;
    if (m_ever_shown && now - m_shown < kProgressInterval) return true;
    m_ever_shown = true;
    m_shown = now;
    char where[48];
    if (m_total > 0) {
        const std::uint64_t done = reached < 0 ? 0 : std::uint64_t(reached);
        // Clamped so that a reached offset past total shows 100%; total 1000 and reached 250 give
        // " 25%".
        std::snprintf(where, sizeof where, " %d%%",
                      static_cast<int>(std::min<std::uint64_t>(done, m_total) * 100 / m_total));
    } else {
        std::snprintf(where, sizeof where, " %" PRId64 " KB", reached / 1024);
    }
    if (m_show) m_show(m_text + where);
    return true;
}

} // namespace ko::hex
