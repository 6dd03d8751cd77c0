/*
 * Builds the text of the current window's marked block for the clipboard, lines joined by LF. A
 * column block takes the same column range from each of its lines and ends each with LF; a line
 * block runs from the begin column of its first line to the end column of its last. The helper
 * columns_of clamps each range to the line.
 */
#include "frontend/term/terminal_clipboard.hpp"

#include <algorithm>

#include "engine/block_marks.hpp"
#include "engine/engine_state.hpp"
#include "engine/line_edit.hpp"

namespace ko::term {

using namespace ko::engine;

namespace {

// Columns first … last (1-based, inclusive; last −1 = to the end) of a line.
std::string columns_of(std::string_view line, int first, int last) {
    // Clamped on both sides: for "abcdef", first 3 and last 10 give columns 3 to 6, "cdef"; first
    // 0 reads from column 1; first 8 gives from > to and so an empty string.
    const auto length = static_cast<int>(line.size());
    const int from = std::max(first, 1);
    const int to = last < 0 ? length : std::min(last, length);
    if (from > to) return {};
    return std::string(
        line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1)));
}

} // namespace

std::string block_text() {
    const Engine& e = engine::engine();
    const EngineValues& v = e.values;
    // No list, or no block marked within the list's lines, gives an empty text.
    if (!v.list || !block_marked(v.line_count)) return {};
    Position begin = v.block_begin;
    Position end = v.block_end;
    const bool column_block = e.options.block_kind == 1;
    if (!column_block && end.column == 0) {
        // An end at column 0 stands for the whole line before it.
        end.line -= 1;
        // Column −1 also makes the last line end with LF below, so a block of whole lines ends
        // with LF.
        end.column = -1;
    }
    // A block end past the last line is cut back, so no missing line is read.
    end.line = std::min(end.line, v.line_count);
    std::string text;
    for (int line = begin.line; line <= end.line; ++line) {
        const std::string_view content = line_view(line);
        if (column_block) {
            text += columns_of(content, begin.column, end.column);
            text += '\n';
            continue;
        }
        const int first = line == begin.line ? begin.column : 1;
        const int last = line == end.line ? end.column : -1;
        text += columns_of(content, first, last);
        if (line != end.line || end.column == -1) text += '\n';
    }
    return text;
}

} // namespace ko::term
