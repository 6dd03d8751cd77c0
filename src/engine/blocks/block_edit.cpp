#include "engine/blocks/block_edit.hpp"

#include <algorithm>
#include <cstring>

#include "engine/core/engine_state.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/typing/line_edit.hpp"
#include "engine/undo/undo.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

EngineValues& values() {
    return engine().values;
}

// Lines inserted behind (line, split): positions on the line at or behind the split go to
// line + lines at their column − split + 1 + `shift`; positions on later lines move down.
void follow_split(int line, int split, int lines, int shift) {
    rebuild_pinned();
    for (PinnedPosition& entry : engine().pinned.entries) {
        Position& p = *entry.position;
        if (p.line <= 0 || p.column == 0) continue;
        if (p.line > line) {
            p.line += lines;
        } else if (p.line == line && (p.column == -1 || p.column >= split)) {
            p.line += lines;
            if (p.column != -1) p.column = p.column - split + 1 + shift;
        }
    }
}

// Lines first + 1 … last deleted and the rest of line `last` from `rest` on joined to line
// `first` at `join` (1-based columns): positions follow the text they stood on.
void follow_join(int first, int join, int last, int rest) {
    rebuild_pinned();
    const int removed = last - first;
    for (PinnedPosition& entry : engine().pinned.entries) {
        Position& p = *entry.position;
        if (p.line <= 0 || p.column == 0 || p.line < first) continue;
        // Inside the deleted text: a block end (inclusive) stops just before the join.
        const int stop = entry.block_end ? join - 1 : join;
        if (p.line > last) {
            p.line -= removed;
        } else if (p.line == last && (p.column == -1 || p.column >= rest)) {
            p.line = first;
            if (p.column != -1) p.column = p.column - rest + join;
        } else if (p.line > first || p.column == -1 || p.column >= join) {
            if (p.line == first && p.column == -1) continue;
            p.line = first;
            p.column = stop;
        }
    }
}

// Puts `lines` into the list as lines at … at + n − 1, each made once at its size.
void store_new_lines(int at, const std::vector<std::string_view>& lines) {
    storage::ItemList* list = values().list;
    std::vector<std::size_t> sizes(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        sizes[i] = lines[i].size();
    storage::insert_sized_items(list, at, static_cast<std::int32_t>(lines.size()), sizes.data());
    // One walk along the new records.
    char* data = storage::get_item(list, at);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) data = storage::next_item(list);
        if (!lines[i].empty()) std::memcpy(data, lines[i].data(), lines[i].size());
        storage::set_item_length(list, data, static_cast<std::int32_t>(lines[i].size()));
    }
}

} // namespace

void replace_in_line(int line, int start, int removed, std::string_view inserted, bool group) {
    const int length = line_length(line);
    std::string padded;
    if (start > length) {
        padded.assign(static_cast<std::size_t>(start - length), ' ');
        padded.append(inserted);
        inserted = padded;
        start = length;
        removed = 0;
    }
    removed = std::clamp(removed, 0, length - start);
    const int kept_tail = length - start - removed;
    record_line_change(line, start, kept_tail, group);
    const std::int64_t new_length =
        std::int64_t{length} - removed + static_cast<std::int64_t>(inserted.size());
    char* data = line_room(line, std::max<std::int64_t>(new_length, length));
    const auto size = static_cast<std::ptrdiff_t>(inserted.size());
    std::memmove(data + start + size, data + start + removed, static_cast<std::size_t>(kept_tail));
    if (!inserted.empty()) std::memcpy(data + start, inserted.data(), inserted.size());
    set_line_length(line, static_cast<std::int32_t>(new_length));
    finish_line(line);
}

void insert_lines_recorded(int at, const std::vector<std::string_view>& lines, bool group) {
    if (lines.empty()) return;
    EngineValues& v = values();
    const auto n = static_cast<int>(lines.size());
    for (int i = 0; i < n; ++i) {
        undo_record(at + i, cursor_line(), cursor_column(), kUndoLineInserted, group || i > 0,
                    true);
    }
    store_new_lines(at, lines);
    v.line_count += n;
    move_positions_lines(at, 1, n);
}

void delete_lines_recorded(int first, int n, bool group) {
    EngineValues& v = values();
    if (n <= 0) return;
    bool keep_one = false;
    if (n >= v.line_count) {
        // The text keeps its first line, emptied.
        keep_one = true;
        n = v.line_count - 1;
        first = 2;
    }
    // Recorded from the last line back, so that undo puts them back with one insertion.
    for (int line = first + n - 1; line >= first; --line) {
        undo_record(line, cursor_line(), cursor_column(), kUndoLineDeleted,
                    group || line != first + n - 1, true);
    }
    const int first_length = keep_one ? line_length(1) : 0;
    if (keep_one) replace_in_line(1, 0, first_length, {}, group || n > 0);
    if (n > 0) {
        storage::delete_items(v.list, first, n);
        v.line_count -= n;
        move_positions_lines(first, 1, -n);
    }
    if (keep_one && first_length > 0) move_positions_chars(1, 1, -first_length);
}

InsertedBlock insert_stream_text(int line, int column, const BlockText& text, bool group) {
    InsertedBlock block;
    block.begin = {line, column, 0};
    // The pieces, and an empty one behind a final line end.
    const int k = text.count() - (text.line_end ? 0 : 1);
    const auto piece = [&text](int i) {
        return i < text.count() ? text.piece(i) : std::string_view();
    };
    const std::string_view current = line_view(line);
    const auto length = static_cast<int>(current.size());
    // The first piece's tabs keep their stops from the column it began at (behind a pad of
    // spaces that brings a short line to the cursor).
    const auto first_piece_kept = [&] {
        set_next_change_kept(text.first_column - std::max(column - 1 - length, 0),
                             text.first_cut_run, true);
    };
    if (k == 0) {
        const std::string_view only = piece(0);
        first_piece_kept();
        replace_in_line(line, column - 1, 0, only, group);
        const int size = static_cast<int>(only.size()) + new_bytes_grown();
        move_positions_chars(line, column, size);
        block.end = {line, column - 1 + size, 0};
        return block;
    }
    std::vector<std::string_view> fresh;
    fresh.reserve(static_cast<std::size_t>(k));
    if (column == 1 && piece(k).empty()) {
        // Whole lines in front of the cursor line, which stays as it is.
        for (int i = 0; i < k; ++i)
            fresh.push_back(piece(i));
        insert_lines_recorded(line, fresh, group);
        block.end = {line + k - 1, -1, 0};
        return block;
    }
    const std::string_view last = piece(k);
    block.end = last.empty() ? Position{line + k - 1, -1, 0}
                             : Position{line + k, static_cast<int>(last.size()), 0};
    std::string joined(last);
    if (column - 1 < length) joined.append(current.substr(static_cast<std::size_t>(column - 1)));
    // The columns the text behind the cursor moves by, for its tabs to keep their stops, and
    // whether the cursor stood inside a tab.
    const bool escapes = engine().options.escape_display == 1;
    const int tail_shift =
        text_columns(last, escapes, utf8_text()) -
        text_columns(current.substr(0, static_cast<std::size_t>(std::min(column - 1, length))),
                     escapes, utf8_text());
    const bool cut_run = column >= 2 && column <= length &&
                         current[static_cast<std::size_t>(column - 2)] == '\t' &&
                         current[static_cast<std::size_t>(column - 1)] == '\t';
    first_piece_kept();
    replace_in_line(line, column - 1, length - (column - 1), piece(0), group);
    for (int i = 1; i < k; ++i)
        fresh.push_back(piece(i));
    fresh.push_back(joined);
    // The new lines are recorded without moving positions; the split moves them once.
    EngineValues& v = values();
    for (int i = 0; i < k; ++i)
        undo_record(line + 1 + i, cursor_line(), cursor_column(), kUndoLineInserted, true, true);
    store_new_lines(line + 1, fresh);
    v.line_count += k;
    finish_line(line + k);
    follow_split(line, column, k, static_cast<int>(last.size()));
    if (column - 1 < length)
        flow_tab_run_at(line + k, static_cast<int>(last.size()), tail_shift, cut_run);
    return block;
}

InsertedBlock write_column_text(int line, int column, const BlockText& text, bool group) {
    // A column block pushes the columns behind it aside, tabs included.
    const TabFlowPause keep_columns;
    const int last_column = engine().options.last_column;
    InsertedBlock block;
    block.begin = {line, column, 0};
    int width = text.width;
    if (last_column != 0) width = std::min(width, std::max(last_column - column + 1, 0));
    const int count = text.count();
    const int missing = line + count - 1 - values().line_count;
    if (missing > 0) {
        insert_lines_recorded(values().line_count + 1,
                              std::vector<std::string_view>(static_cast<std::size_t>(missing)),
                              group);
        group = true;
    }
    if (utf8_text()) {
        // Display columns: each piece goes over the cells from the cursor's display column
        // on, whatever bytes the characters there take.
        const int display = display_column(line, column);
        int end_column = column;
        for (int i = 0; i < count; ++i) {
            const int target = line + i;
            const std::string_view piece = text.piece(i);
            std::string padded(line_view(target));
            const int length = static_cast<int>(padded.size());
            int at = byte_column(target, display);
            if (at > length + 1) {
                padded.append(static_cast<std::size_t>(at - length - 1), ' ');
                replace_in_line(target, length, 0, padded.substr(static_cast<std::size_t>(length)),
                                group || i > 0);
                group = true;
            }
            const std::string_view now = line_view(target);
            const int end = byte_column_in(now, display + width);
            const int overwritten =
                std::clamp(end - at, 0, static_cast<int>(now.size()) - (at - 1));
            replace_in_line(target, at - 1, overwritten, piece, group || i > 0);
            if (i == count - 1) end_column = at + static_cast<int>(piece.size()) - 1;
        }
        block.end = {line + count - 1, std::max(char_start_column(line + count - 1, end_column), 1),
                     0};
        return block;
    }
    for (int i = 0; i < count; ++i) {
        const int target = line + i;
        const std::string_view piece = text.piece(i).substr(0, static_cast<std::size_t>(width));
        const int length = line_length(target);
        const int overwritten = std::clamp(length - (column - 1), 0, width);
        replace_in_line(target, column - 1, overwritten, piece, group || i > 0);
    }
    block.end = {line + count - 1, column + width - 1, 0};
    return block;
}

namespace {

// Removes bytes span.from … span.to − 1 of `line`; within a last column that the line
// reaches, the text behind it stays where it is and the gap is filled with spaces.
void remove_span(int line, const LineSpan& span, bool group) {
    const int last_column = engine().options.last_column;
    const int length = line_length(line);
    const int count = span.to - span.from;
    if (last_column != 0 && length >= last_column) {
        const int moved = last_column - span.to;
        std::string shifted(line_view(line).substr(span.to, moved));
        shifted.append(static_cast<std::size_t>(count), ' ');
        replace_in_line(line, span.from, count + moved, shifted, group);
    } else {
        replace_in_line(line, span.from, count, {}, group);
        move_positions_chars(line, span.from + 1, -count);
    }
}

// A stream block over several lines within a last column: the rest of its last line up to
// the last column joins the first line, and the text behind the last column stays in place
// on both lines; the last line stays (blank up to the last column) when it has such text.
void remove_within_last_column(int first, int begin, int last, int rest, bool group) {
    const EngineValues& v = values();
    const auto limit = static_cast<std::size_t>(engine().options.last_column);
    const std::string first_text(line_view(first));
    const std::string last_text(line_view(last));
    const std::size_t from = std::min<std::size_t>(rest - 1, last_text.size());
    std::string joined = first_text.substr(0, std::min<std::size_t>(begin - 1, first_text.size()));
    joined.resize(static_cast<std::size_t>(begin - 1), ' ');
    joined += last_text.substr(from, std::min(last_text.size(), limit) - std::min(from, limit));
    if (first_text.size() > limit) {
        joined.resize(limit, ' ');
        joined += first_text.substr(limit);
    }
    const bool keep_last = last_text.size() > limit;
    const int deleted_end = keep_last ? last - 1 : last;
    // The kept last line changes before the lines in front of it go, so that undo finds it
    // at its place again.
    if (keep_last) {
        replace_in_line(last, 0, static_cast<int>(limit), std::string(limit, ' '), group);
        group = true;
    }
    for (int line = deleted_end; line > first; --line) {
        undo_record(line, cursor_line(), cursor_column(), kUndoLineDeleted,
                    group || line != deleted_end, true);
    }
    replace_in_line(first, 0, static_cast<int>(first_text.size()), joined, true);
    if (deleted_end > first) {
        storage::delete_items(v.list, first + 1, deleted_end - first);
        values().line_count -= deleted_end - first;
        move_positions_lines(first + 1, 1, -(deleted_end - first));
    }
}

} // namespace

void remove_block_text(const BlockArea& area, bool group) {
    const int last_column = engine().options.last_column;
    if (area.column) {
        // A column block takes its columns away, tabs behind it included.
        const TabFlowPause keep_columns;
        for (int line = area.first_line; line <= area.last_line; ++line) {
            const LineSpan span = block_span_on_line(area, line, line_length(line));
            if (span.from >= span.to) continue;
            remove_span(line, span, group);
            group = true;
        }
        return;
    }
    const EngineValues& v = values();
    const int first = area.first_line;
    const int begin = area.first_column;
    int last = area.last_line;
    int rest = area.last_column == -1 ? 1 : area.last_column + 1; // first column kept on `last`
    if (area.last_column == -1) {
        if (last < v.line_count) {
            ++last;
        } else {
            rest = line_length(last) + 1;
        }
    }
    if (begin == 1 && (rest == 1 || (rest > line_length(last) && area.last_column == -1))) {
        // Whole lines.
        const int n = rest == 1 ? last - first : last - first + 1;
        delete_lines_recorded(first, n, group);
        return;
    }
    if (last == first) {
        const int length = line_length(first);
        LineSpan span{std::min(begin - 1, length), std::min(rest - 1, length)};
        if (last_column != 0) span.to = std::min(span.to, last_column);
        if (span.to > span.from) remove_span(first, span, group);
        return;
    }
    if (last_column != 0) {
        remove_within_last_column(first, begin, last, rest, group);
        return;
    }
    const std::string_view last_text = line_view(last);
    const std::string kept(last_text.substr(std::min<std::size_t>(rest - 1, last_text.size())));
    // Where the kept text stood, for the tabs in it to flow to its new column.
    const bool escapes = engine().options.escape_display == 1;
    const int kept_column =
        text_columns(last_text.substr(0, std::min<std::size_t>(rest - 1, last_text.size())),
                     escapes, utf8_text());
    const bool cut_run = rest >= 2 && static_cast<std::size_t>(rest - 1) < last_text.size() &&
                         last_text[static_cast<std::size_t>(rest - 2)] == '\t' &&
                         last_text[static_cast<std::size_t>(rest - 1)] == '\t';
    for (int line = last; line > first; --line) {
        undo_record(line, cursor_line(), cursor_column(), kUndoLineDeleted, group || line != last,
                    true);
    }
    const int first_length = line_length(first);
    const int from = begin - 1;
    // The kept text's tabs keep their stops at its new column (behind a pad of spaces that
    // brings a short first line to the block's column).
    set_next_change_kept(kept_column - std::max(from - first_length, 0), cut_run);
    replace_in_line(first, from, first_length - std::min(from, first_length),
                    kept.empty() ? std::string_view() : std::string_view(kept), true);
    storage::delete_items(v.list, first + 1, last - first);
    values().line_count -= last - first;
    follow_join(first, begin, last, rest);
}

} // namespace ko::engine
