/*
 * Reads tab texts into stop lists, spacing and last column, and computes the tab stops around a
 * column. The text-taking parse_tabs shows the first error and clears only the stops. The engine
 * overload starts from the current options and writes all three settings back, even after an
 * error.
 */
#include "engine/typing/tab_stops.hpp"

#include <algorithm>
#include <climits>

#include "engine/core/engine_state.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/number_text.hpp"
#include "engine/screen/screen.hpp"

namespace ko::engine {

namespace {

// The message of a wrong tab text; nullptr when the text is right.
const char* read_tabs(std::string_view text, TabSettings& result) {
    bool spacing_set = false;
    bool last_column_set = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::int64_t value = 0;
        // `read` is the count of digits taken; values are capped at INT32_MAX.
        const int read = read_digits(text.substr(at), 10, INT32_MAX, value);
        if (read <= 0) return "Illegal tab value specified";
        at += static_cast<std::size_t>(read);
        // The end of the text acts as ':', so a final bare number is a stop.
        const char separator = at < text.size() ? text[at] : ':';
        const auto number = static_cast<std::int32_t>(value);
        if (separator == ':') {
            if (number == 0) return "Illegal tab value specified (value=0)";
            if (!result.stops.empty() && number < result.stops.back()) {
                return "Illegal tab value specified (not ascending)";
            }
            result.stops.push_back(number);
        } else if (separator == 'S' || separator == 's') {
            if (spacing_set) return "Tabvalue is set more than once";
            spacing_set = true;
            result.spacing = number;
        } else if (separator == 'E' || separator == 'e') {
            if (last_column_set) return "Lastcolumn is set more than once";
            last_column_set = true;
            result.last_column = number;
        } else {
            return "Illegal tab value specified";
        }
        // This may step past the end, which ends the loop.
        ++at; // the separator
    }
    // Only a text with no ':' at all gets the default spacing 8: "5" lists stop 5 with spacing 8,
    // while "5:" lists it with no spacing.
    if (text.find(':') == std::string_view::npos && result.spacing == 0) result.spacing = 8;
    return nullptr;
}

} // namespace

int parse_tabs(std::string_view text, TabSettings& settings) {
    TabSettings result;
    // Starts from 0 rather than the struct's 8, so listed stops get no spacing unless 'S' gives
    // one.
    result.spacing = 0;
    if (const char* message = read_tabs(text, result)) {
        caret_hide();
        show_message(message);
        settings.stops.clear();
        return 1;
    }
    settings = std::move(result);
    return 0;
}

int parse_tabs(std::string_view text) {
    Options& o = engine().options;
    TabSettings settings = current_tab_settings();
    const int status = parse_tabs(text, settings);
    o.tab_stops = std::move(settings.stops);
    o.tab_spacing = settings.spacing;
    o.last_column = settings.last_column;
    return status;
}

TabSettings current_tab_settings() {
    const Options& o = engine().options;
    return {o.tab_stops, o.tab_spacing, o.last_column};
}

std::int64_t next_tab_stop(const TabSettings& settings, int column) {
    // This is the first listed stop strictly right of `column`.
    const auto listed = std::upper_bound(settings.stops.begin(), settings.stops.end(), column);
    if (listed != settings.stops.end()) return *listed;
    if (settings.spacing <= 0) return 0;
    const std::int64_t from = settings.stops.empty() ? 1 : settings.stops.back();
    const std::int64_t c = column;
    // Stops repeat every `spacing` columns from the last listed stop or column 1. Example: from 1,
    // spacing 8, column 5 gives 5 + 8 − 4 = 9.
    return c + settings.spacing - (c - from) % settings.spacing;
}

int previous_tab_stop(const TabSettings& settings, int column) {
    const std::vector<std::int32_t>& stops = settings.stops;
    if ((stops.empty() || column > stops.back()) && settings.spacing > 0) {
        const int from = stops.empty() ? 1 : stops.back();
        // Example: from 1, spacing 8, column 9 gives distance 0, taken as 8, so the result is 1.
        // Column 12 gives 9.
        int distance = (column - from) % settings.spacing;
        if (distance == 0) distance = settings.spacing;
        return std::max(column - distance, from);
    }
    // The stop before the first one at or right of the cursor.
    const auto at_or_right = std::lower_bound(stops.begin(), stops.end(), column);
    // With no listed stop left of `column`, this goes to column 1.
    if (at_or_right == stops.begin()) return 1;
    return *(at_or_right - 1);
}

} // namespace ko::engine
