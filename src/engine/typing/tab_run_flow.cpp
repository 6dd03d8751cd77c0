/*
 * Keeps runs of TAB bytes aligned to tab stops after an edit shifts the text in front of them.
 * text_columns measures the columns of the bytes in front of a run, and flow_tab_run uses that to
 * find where the run stands now and where it stood before the shift. A run that ended on a stop
 * before the shift is resized in place.
 */
#include "engine/typing/tab_run_flow.hpp"

#include <cstddef>

#include "platform/unicode_text.hpp"

namespace ko::engine {

namespace {

constexpr char kTab = '\t';
constexpr char kEscape = 27;

// Rounds the quotient down for negative `a`; expects `b` > 0.
int floor_div(int a, int b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

int text_columns(std::string_view bytes, bool escape_pairs, bool utf8) {
    // Non-ASCII UTF-8 uses the platform's display width, where escape pairs get no special count.
    if (utf8 && !platform::is_ascii(bytes)) return static_cast<int>(platform::display_width(bytes));
    int columns = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // An ESC with a following byte counts once; a trailing ESC counts as one column.
        if (escape_pairs && bytes[i] == kEscape && i + 1 < bytes.size()) ++i;
        ++columns;
    }
    return columns;
}

TabRunFlow flow_tab_run(std::string& line, int changed_end, int column_shift, int spacing,
                        bool escape_pairs, bool utf8) {
    TabRunFlow flow;
    // Each early return leaves `offset` at −1.
    if (spacing < 1 || column_shift == 0 || changed_end < 0) return flow;
    const auto from = static_cast<std::size_t>(changed_end);
    if (from >= line.size()) return flow;
    const std::size_t begin = line.find(kTab, from);
    if (begin == std::string::npos) return flow;
    std::size_t end = begin;
    while (end < line.size() && line[end] == kTab)
        ++end;
    const int size = static_cast<int>(end - begin);
    const int column = text_columns(std::string_view(line).substr(0, begin), escape_pairs, utf8);
    const int old_column = column - column_shift;
    const int old_end = old_column + size;
    // A run that did not end at a stop is no tab: it stays as it is.
    if (old_column < 0 || old_end % spacing != 0) return flow;
    // Stops the run crossed before. Example: spacing 8, old_column 5, size 3 gives old_end 8, so
    // tabs is 1 − 0 = 1.
    const int tabs = old_end / spacing - floor_div(old_column, spacing);
    // Continuing the example with a shift of +2: column 7 gives new_end (0 + 1) × 8 = 8, so
    // new_size is 1. Because tabs is at least 1, new_size is never below 1.
    const int new_end = (column / spacing + tabs) * spacing;
    const int new_size = new_end - column;
    if (new_size == size) return flow;
    line.replace(begin, end - begin, static_cast<std::size_t>(new_size), kTab);
    flow.offset = static_cast<int>(begin);
    flow.old_size = size;
    flow.new_size = new_size;
    return flow;
}

} // namespace ko::engine
