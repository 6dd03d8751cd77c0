#pragma once
// Tab stops: the listed stops, the spacing behind the last of them and the last column, as
// KO_TAB and the tab option give them ("5:12:37:6S70E").

#include <cstdint>
#include <string_view>
#include <vector>

namespace ko::engine {

struct TabSettings {
    std::vector<std::int32_t> stops; // ascending columns ≥ 1
    std::int32_t spacing = 8;        // behind the last stop; 0 = none
    std::int32_t last_column = 0;    // 0 = none
};

// Reads "tab1:tab2…tabn:[xS][yE]" into `settings`. 0 on success; 1 after an error, which is
// shown (caret hidden): the stops are then cleared, spacing and last column kept.
int parse_tabs(std::string_view text, TabSettings& settings);
// The same on the engine's options.
int parse_tabs(std::string_view text);

// The tab stop right of `column`, or 0 when there is none (spacing 0 behind the last stop).
std::int64_t next_tab_stop(const TabSettings& settings, int column);
// The tab stop BTAB goes to from `column` (> 1).
int previous_tab_stop(const TabSettings& settings, int column);
// The engine's current settings.
TabSettings current_tab_settings();

} // namespace ko::engine
