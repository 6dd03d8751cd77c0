/*
 * Turns the marks of the current window into a BlockArea clipped to the text, and reads the
 * block's bytes from it. current_block_area must run first: it normalizes a stream end at column 1
 * and an end past the last line. In a UTF-8 text it also widens the inclusive last column and
 * computes a column block's display columns. block_span_on_line and block_span_in then give each
 * line's byte range, read_block_text walks the lines in order to collect the pieces, and
 * copy_overlaps_block compares a paste target with the same area.
 */
#include "engine/blocks/block_area.hpp"

#include <algorithm>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/typing/line_edit.hpp"
#include "platform/unicode_text.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

// A column of −1 (to the line end) sorts behind every real column.
long long column_order(int column) {
    return column == -1 ? (1LL << 40) : column;
}

} // namespace

bool copy_overlaps_block(const BlockArea& area, const BlockText& text, int line, int column) {
    if (area.column) {
        // Column block: the pasted rectangle, at least one column wide, overlaps the block's
        // rectangle in both lines and columns.
        const int last_line = line + text.count() - 1;
        const long long last = column + std::max(text.width, 1) - 1;
        return line <= area.last_line && last_line >= area.first_line &&
               column_order(column) <= column_order(area.last_column) && last >= area.first_column;
    }
    // Stream block: the target lies between the begin and the inclusive end.
    const bool after_begin =
        line > area.first_line || (line == area.first_line && column >= area.first_column);
    const bool before_end =
        line < area.last_line ||
        (line == area.last_line && column_order(column) <= column_order(area.last_column));
    return after_begin && before_end;
}

bool current_block_area(BlockArea& area) {
    const Engine& e = engine();
    const EngineValues& v = e.values;
    if (!v.list || !block_marked(v.line_count)) return false;
    area = {};
    // Block kind 1 is a column block; every other value gives a stream block.
    area.column = e.options.block_kind == 1;
    area.first_line = v.block_begin.line;
    area.first_column = v.block_begin.column;
    area.last_line = v.block_end.line;
    area.last_column = v.block_end.column;
    if (!area.column && area.last_column == 0) {
        // The cursor stood at column 1 when the end was marked: the line before, whole.
        area.last_line -= 1;
        area.last_column = -1;
    }
    // Select all marks one line past the text.
    if (area.last_line > v.line_count) {
        area.last_line = v.line_count;
        area.last_column = -1;
    }
    if (utf8_text() && area.first_line >= 1 && area.first_line <= area.last_line) {
        area.utf8 = true;
        // The inclusive end names a character by its first byte: it takes all its bytes.
        if (area.last_column > 0)
            area.last_column = next_char_column(area.last_line, area.last_column) - 1;
        // The last display column is the cell before the character after the inclusive end, so a
        // wide last character counts whole.
        if (area.column) {
            area.first_display = display_column(area.first_line, area.first_column);
            area.last_display = area.last_column == -1
                                    ? -1
                                    : display_column(area.last_line, area.last_column + 1) - 1;
        }
    }
    // The result is false when the clipped range is empty, as for a stream end marked at column 1
    // of the begin line.
    return area.first_line >= 1 && area.first_line <= area.last_line;
}

LineSpan block_span_in(const BlockArea& area, int line, std::string_view text) {
    // The two span functions call each other only under opposite conditions, so they never loop.
    if (!area.utf8 || !area.column)
        return block_span_on_line(area, line, static_cast<int>(text.size()));
    const auto length = static_cast<int>(text.size());
    const auto start_of = [&](int display) {
        // The first character whose first cell is at or right of `display` (1-based).
        int column = byte_column_in(text, display);
        // When the byte column found starts left of `display`, the start moves to the next
        // cluster, so a wide character belongs only to the range holding its first cell.
        if (column <= length && display_column_in(text, column) < display)
            column = static_cast<int>(
                         platform::next_cluster(text, static_cast<std::size_t>(column - 1))) +
                     1;
        return column;
    };
    LineSpan span{std::min(start_of(area.first_display), length + 1) - 1, length};
    // The end is one byte before the first character starting at or right of last_display + 1.
    if (area.last_display != -1) span.to = std::min(start_of(area.last_display + 1) - 1, length);
    const int last_column = engine().options.last_column;
    if (last_column != 0) span.to = std::min(span.to, start_of(last_column + 1) - 1);
    // An empty range comes out as from == to.
    span.from = std::min(span.from, span.to);
    return span;
}

LineSpan block_span_on_line(const BlockArea& area, int line, int length) {
    if (area.utf8 && area.column) return block_span_in(area, line, line_view(line));
    // Example: a column block 5 … 8 on a 6-byte line gives 4 … 6. `from` can exceed `to` when the
    // block starts behind the line end.
    LineSpan span{0, length};
    if (area.column || line == area.first_line) span.from = area.first_column - 1;
    if ((area.column || line == area.last_line) && area.last_column != -1) {
        span.to = std::min(span.to, area.last_column);
    }
    const int last_column = engine().options.last_column;
    if (last_column != 0) span.to = std::min(span.to, last_column);
    return span;
}

BlockText read_block_text(const BlockArea& area) {
    BlockText text;
    int first = area.first_line;
    if (!area.column && first < area.last_line &&
        area.first_column > static_cast<int>(line_view(first).size())) {
        ++first;
    }
    int width = 0;
    if (area.column && area.utf8) {
        // Pieces of a UTF-8 text's column block, padded to its width in display columns.
        width = area.last_display == -1 ? 0 : area.last_display - area.first_display + 1;
        std::vector<std::string> pieces;
        std::vector<int> widths;
        for (int line = first; line <= area.last_line; ++line) {
            const std::string_view content = line_view(line);
            const LineSpan span = block_span_in(area, line, content);
            pieces.emplace_back(content.substr(span.from, span.to - span.from));
            widths.push_back(static_cast<int>(platform::display_width(pieces.back())));
            if (area.last_display == -1) width = std::max(width, widths.back());
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            text.bytes += pieces[i];
            text.bytes.append(static_cast<std::size_t>(std::max(width - widths[i], 0)), ' ');
            text.ends.push_back(text.bytes.size());
        }
        text.width = width;
        return text;
    }
    if (area.column) {
        width = area.last_column == -1 ? 0 : area.last_column - area.first_column + 1;
        const int last_column = engine().options.last_column;
        if (last_column != 0)
            width = std::min(width, std::max(last_column - area.first_column + 1, 0));
        // A column block to the line ends is as wide as its longest piece.
        for (int line = first; line <= area.last_line; ++line) {
            const LineSpan span =
                block_span_on_line(area, line, static_cast<int>(line_view(line).size()));
            width = std::max(width, span.to - span.from);
        }
        text.width = width;
    }
    text.ends.reserve(static_cast<std::size_t>(area.last_line - first + 1));
    // One allocation for the whole text: a big block is not copied again as it grows.
    storage::ItemList* list = engine().values.list;
    // The first call of each pass fetches `first` by number and every later call steps to the next
    // item, so lines must be walked in order from `first`.
    const auto walk = [list, first](int line) {
        std::int32_t length = 0;
        const char* data = line == first ? storage::get_item(list, line, &length)
                                         : storage::next_item(list, &length);
        return std::string_view(data, static_cast<std::size_t>(length));
    };
    std::size_t total = 0;
    for (int line = first; line <= area.last_line; ++line) {
        const std::size_t length = walk(line).size();
        // Column pieces take exactly `width` bytes; stream lines reserve their full length as an
        // upper bound.
        total += area.column ? static_cast<std::size_t>(width) : length;
    }
    text.bytes.reserve(total);
    for (int line = first; line <= area.last_line; ++line) {
        const std::string_view content = walk(line);
        LineSpan span = block_span_on_line(area, line, static_cast<int>(content.size()));
        // When the first line was skipped, the new first line is read from its start.
        if (!area.column && line == first && line != area.first_line) span.from = 0;
        if (!area.column && line == first && span.from > 0) {
            const auto from = static_cast<std::size_t>(span.from);
            text.first_column = text_columns(content.substr(0, from),
                                             engine().options.escape_display == 1, area.utf8);
            // Because from > 0, the byte before the cut can be read; the run test asks whether a
            // TAB stands on both sides of the cut.
            text.first_cut_run =
                from < content.size() && content[from - 1] == '\t' && content[from] == '\t';
        }
        if (span.from < span.to) text.bytes.append(content.substr(span.from, span.to - span.from));
        if (area.column) {
            // The padding is never negative, since the first pass made `width` at least every
            // span's length.
            text.bytes.append(static_cast<std::size_t>(width - std::max(span.to - span.from, 0)),
                              ' ');
        }
        text.ends.push_back(text.bytes.size());
    }
    text.line_end = !area.column && area.last_column == -1;
    return text;
}

// For example, −1 becomes 4294967295.
unsigned long message_column(int column) {
    return static_cast<std::uint32_t>(column);
}

} // namespace ko::engine
