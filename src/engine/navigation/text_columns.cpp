/*
 * Converts between byte columns and display columns of the current window's lines and steps from
 * one character to the next. Every line-based function first checks utf8_text; in an 8-bit text it
 * falls back to plain byte arithmetic, and otherwise it reads the line through line_view and asks
 * the platform Unicode helpers. caret_window_column builds on these, subtracting the window's left
 * offset from the cursor's display column.
 */
#include "engine/navigation/text_columns.hpp"

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/typing/line_edit.hpp"
#include "platform/unicode_text.hpp"

namespace ko::engine {

bool record_utf8(int number) {
    // Record numbers run from 1 to kMaxWindows; any other number counts as not UTF-8 and never
    // indexes the window table.
    if (number < 1 || number > kMaxWindows) return false;
    return engine().windows[number].utf8_text != 0;
}

bool utf8_text() {
    // Without a list there is no text, so the current record is not consulted at all.
    return engine().values.list && record_utf8(current_record());
}

int display_column_in(std::string_view text, int column) {
    // Columns below 1, such as −1 for a whole line or 0 for unset, pass through unchanged.
    if (column < 1) return column;
    // The width of the bytes before the column, plus one: for a line starting with the two-byte
    // "é" (one cell), byte column 3 gives width 1, so display column 2.
    return static_cast<int>(platform::display_width(text, static_cast<std::size_t>(column - 1))) +
           1;
}

int byte_column_in(std::string_view text, int display) {
    if (display < 1) return display;
    return static_cast<int>(
               platform::offset_at_display_column(text, static_cast<std::size_t>(display - 1))) +
           1;
}

int display_column(int line, int column) {
    if (!utf8_text()) return column;
    return display_column_in(line_view(line), column);
}

int byte_column(int line, int display) {
    if (!utf8_text()) return display;
    return byte_column_in(line_view(line), display);
}

int next_char_column(int line, int column) {
    // In an 8-bit text, and for columns below 1, one byte is one character.
    if (!utf8_text() || column < 1) return column + 1;
    const std::string_view text = line_view(line);
    // Behind the end of the line each column is one byte, matching display_column_in, which counts
    // one cell a byte there.
    if (static_cast<std::size_t>(column) > text.size()) return column + 1;
    return static_cast<int>(platform::next_cluster(text, static_cast<std::size_t>(column - 1))) + 1;
}

int previous_char_column(int line, int column) {
    if (!utf8_text() || column <= 1) return column - 1;
    const std::string_view text = line_view(line);
    if (static_cast<std::size_t>(column - 1) > text.size()) return column - 1;
    return static_cast<int>(
               platform::previous_cluster(text, static_cast<std::size_t>(column - 1))) +
           1;
}

int char_start_column(int line, int column) {
    if (!utf8_text() || column < 1) return column;
    const std::string_view text = line_view(line);
    // At or behind the end there is no character to cover, so the column stays as given.
    if (static_cast<std::size_t>(column - 1) >= text.size()) return column;
    return static_cast<int>(platform::cluster_start(text, static_cast<std::size_t>(column - 1))) +
           1;
}

int cursor_display_column() {
    return display_column(cursor_line(), cursor_column());
}

int caret_window_column() {
    const EngineValues& v = engine().values;
    // An 8-bit text uses the stored window column as it is; a UTF-8 text derives it from the
    // display column, so wide characters move the caret by their cells.
    if (!utf8_text()) return v.col;
    return cursor_display_column() - v.left;
}

} // namespace ko::engine
