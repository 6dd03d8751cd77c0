/*
 * Changes the text for the block and paste commands: bytes replaced inside one line, whole lines
 * inserted or deleted, stream and column text put in, and a marked block removed. Each change
 * writes its undo records first (record_line_change or undo_record) and only then alters the item
 * list, so every step can join the undo group of the step before through the group flag.
 * replace_in_line never moves pinned positions. Callers move them afterwards with
 * move_positions_chars or move_positions_lines, or with follow_split and follow_join when lines
 * are split or joined. line_count is kept equal to the item count by hand after each insertion or
 * deletion.
 */
#include "engine/block_edit.hpp"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.hpp"
#include "engine/line_edit.hpp"
#include "engine/pinned_positions.hpp"
#include "engine/undo.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

EngineValues& values() {
    return engine().values;
}

// Overwrites the whole of `line` with `bytes` without an undo record or position change; both
// callers record the line as inserted beforehand.
void store_line(int line, std::string_view bytes) {
    storage::ItemList* list = values().list;
    char* data = storage::resize_item(list, line, bytes.size());
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    storage::set_item_length(list, data, static_cast<std::int32_t>(bytes.size()));
}

// Lines inserted behind (line, split): positions on the line at or behind the split go to
// line + lines at their column − split + 1 + `shift`; positions on later lines move down.
void follow_split(int line, int split, int lines, int shift) {
    rebuild_pinned();
    for (PinnedPosition& entry : engine().pinned.entries) {
        Position& p = *entry.position;
        // Unset positions (line ≤ 0) and those at column 0 are left alone. Example: split 5, 2
        // lines inserted, last piece 3 bytes: a position at column 5 goes two lines down to column
        // 5 − 5 + 1 + 3 = 4, just behind the inserted piece. A line end position (−1) moves down
        // with its column unchanged.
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
        // Example: join 4, rest 7: the byte at column 7 of `last` lands at column 4 of `first`.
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

int line_length(int line) {
    return static_cast<int>(line_view(line).size());
}

} // namespace

// `start` is a 0-based byte offset and `removed` the byte count replaced there by `inserted`; the
// caller moves positions.
void replace_in_line(int line, int start, int removed, std::string_view inserted, bool group) {
    const int length = line_length(line);
    std::string padded;
    // A start behind the line end pads with spaces. Example: length 3, start 5, inserted "ab"
    // becomes two spaces plus "ab" written at offset 3, giving a 7-byte line. `padded` lives to
    // the end of the function because `inserted` then views it.
    if (start > length) {
        padded.assign(static_cast<std::size_t>(start - length), ' ');
        padded.append(inserted);
        inserted = padded;
        start = length;
        removed = 0;
    }
    // The tail never runs past the line end, and a negative count removes nothing.
    removed = std::clamp(removed, 0, length - start);
    const int kept_tail = length - start - removed;
    // The undo record must be taken while the line still holds its old bytes.
    record_line_change(line, start, kept_tail, group);
    const std::int64_t new_length =
        std::int64_t{length} - removed + static_cast<std::int64_t>(inserted.size());
    // The room holds the larger of the old and new length, so the tail move below stays inside it
    // whether the line grows or shrinks.
    char* data = line_room(line, std::max<std::int64_t>(new_length, length));
    const auto size = static_cast<std::ptrdiff_t>(inserted.size());
    // The tail's source and destination overlap, hence memmove.
    std::memmove(data + start + size, data + start + removed, static_cast<std::size_t>(kept_tail));
    if (!inserted.empty()) std::memcpy(data + start, inserted.data(), inserted.size());
    set_line_length(line, static_cast<std::int32_t>(new_length));
    finish_line(line);
}

void insert_lines_recorded(int at, const std::vector<std::string>& lines, bool group) {
    if (lines.empty()) return;
    EngineValues& v = values();
    const auto n = static_cast<int>(lines.size());
    // Only the first record takes the caller's group flag and the rest always join it, so one undo
    // removes all n lines.
    for (int i = 0; i < n; ++i) {
        undo_record(at + i, cursor_line(), cursor_column(), kUndoLineInserted, group || i > 0,
                    true);
    }
    storage::insert_items(v.list, at, n, 0);
    for (int i = 0; i < n; ++i)
        store_line(at + i, lines[static_cast<std::size_t>(i)]);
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
    // When deletions were recorded above, the emptying joins their group.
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
    std::vector<std::string> pieces = text.lines;
    if (text.line_end) pieces.emplace_back();
    // `k` counts the line breaks put in; a trailing line end adds an empty last piece.
    const auto k = static_cast<int>(pieces.size()) - 1;
    const std::string_view current = line_view(line);
    const auto length = static_cast<int>(current.size());
    // No line break: a plain insertion with an inclusive end, so "abc" at column 4 ends at column
    // 6.
    if (k == 0) {
        replace_in_line(line, column - 1, 0, pieces[0], group);
        move_positions_chars(line, column, static_cast<int>(pieces[0].size()));
        block.end = {line, column - 1 + static_cast<int>(pieces[0].size()), 0};
        return block;
    }
    if (column == 1 && pieces[static_cast<std::size_t>(k)].empty()) {
        // Whole lines in front of the cursor line, which stays as it is.
        pieces.pop_back();
        insert_lines_recorded(line, pieces, group);
        block.end = {line + k - 1, -1, 0};
        return block;
    }
    std::string tail;
    // The tail behind the cursor is copied before replace_in_line changes the line that `current`
    // views.
    if (column - 1 < length) tail.assign(current.substr(static_cast<std::size_t>(column - 1)));
    const std::string& last = pieces[static_cast<std::size_t>(k)];
    // The end comes from the last piece before the tail is appended; an empty last piece ends the
    // block at the line end of the line before it.
    block.end = last.empty() ? Position{line + k - 1, -1, 0}
                             : Position{line + k, static_cast<int>(last.size()), 0};
    const int last_size = static_cast<int>(last.size());
    pieces.back() += tail;
    // Line `line` keeps its bytes before the column followed by the first piece; the tail ends up
    // at the end of the last new line.
    replace_in_line(line, column - 1, length - (column - 1), pieces[0], group);
    pieces.erase(pieces.begin());
    // The new lines are recorded without moving positions; the split moves them once.
    EngineValues& v = values();
    // These records are always grouped because replace_in_line above has already recorded its
    // change.
    for (int i = 0; i < k; ++i)
        undo_record(line + 1 + i, cursor_line(), cursor_column(), kUndoLineInserted, true, true);
    storage::insert_items(v.list, line + 1, k, 0);
    for (int i = 0; i < k; ++i)
        store_line(line + 1 + i, pieces[static_cast<std::size_t>(i)]);
    v.line_count += k;
    finish_line(line + k);
    // Passing `last_size` makes the positions on the tail land right behind the last piece.
    follow_split(line, column, k, last_size);
    return block;
}

InsertedBlock write_column_text(int line, int column, const BlockText& text, bool group) {
    const int last_column = engine().options.last_column;
    InsertedBlock block;
    block.begin = {line, column, 0};
    int width = text.width;
    // The width is cut at the last column option. Example: last column 80, column 78, width 5
    // gives 3; a column right of the last one gives 0.
    if (last_column != 0) width = std::min(width, std::max(last_column - column + 1, 0));
    const auto count = static_cast<int>(text.lines.size());
    // Lines missing below the end of the text are appended empty first, and everything after that
    // joins their undo group.
    const int missing = line + count - 1 - values().line_count;
    if (missing > 0) {
        insert_lines_recorded(values().line_count + 1,
                              std::vector<std::string>(static_cast<std::size_t>(missing)), group);
        group = true;
    }
    for (int i = 0; i < count; ++i) {
        const int target = line + i;
        const std::string_view piece =
            std::string_view(text.lines[static_cast<std::size_t>(i)]).substr(0, width);
        const int length = line_length(target);
        // Only bytes already inside the rectangle are overwritten, up to the width; the rest of
        // the piece is inserted, and replace_in_line pads a line that is too short. No pinned
        // position is moved here.
        const int overwritten = std::clamp(length - (column - 1), 0, width);
        replace_in_line(target, column - 1, overwritten, piece, group || i > 0);
    }
    block.end = {line + count - 1, column + width - 1, 0};
    return block;
}

void remove_block_text(const BlockArea& area, bool group) {
    const int last_column = engine().options.last_column;
    if (area.column) {
        for (int line = area.first_line; line <= area.last_line; ++line) {
            const int length = line_length(line);
            const LineSpan span = block_span_on_line(area, line, length);
            if (span.from >= span.to) continue;
            const int count = span.to - span.from;
            // Example: last column 10, span 2 … 5: the 5 bytes at offsets 5 … 9 move to offset 2
            // and 3 spaces fill offsets 7 … 9, so the line keeps its length and no position moves.
            if (last_column != 0 && length >= last_column) {
                // The text behind the last column stays where it is.
                const std::string spaces(static_cast<std::size_t>(count), ' ');
                const int moved = last_column - span.to;
                std::string shifted(line_view(line).substr(span.to, moved));
                shifted += spaces;
                replace_in_line(line, span.from, count + moved, shifted, group);
            } else {
                replace_in_line(line, span.from, count, {}, group);
                move_positions_chars(line, span.from + 1, -count);
            }
            // Every line after the first changed one joins the same undo group.
            group = true;
        }
        return;
    }
    const EngineValues& v = values();
    const int first = area.first_line;
    const int begin = area.first_column;
    int last = area.last_line;
    int rest = area.last_column == -1 ? 1 : area.last_column + 1; // first column kept on `last`
    // A stream block to a line end takes that line end too, so the join keeps the next line from
    // column 1; the text's last line has no line end, so nothing of it is kept.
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
    // Both ends are clamped to the line length, so a block lying wholly behind the line end
    // removes nothing.
    if (last == first) {
        const int length = line_length(first);
        const int from = std::min(begin - 1, length);
        const int to = std::min(rest - 1, length);
        if (to <= from) return;
        replace_in_line(first, from, to - from, {}, group);
        move_positions_chars(first, from + 1, -(to - from));
        return;
    }
    const std::string_view last_text = line_view(last);
    // The kept rest of `last` is copied before any line changes, because the view does not outlive
    // them.
    const std::string kept(last_text.substr(std::min<std::size_t>(rest - 1, last_text.size())));
    // The deleted lines are recorded from the last one back, all before the first line changes.
    for (int line = last; line > first; --line) {
        undo_record(line, cursor_line(), cursor_column(), kUndoLineDeleted, group || line != last,
                    true);
    }
    const int first_length = line_length(first);
    const int from = begin - 1;
    // When `begin` lies behind the end of the first line, nothing is removed there and
    // replace_in_line pads with spaces up to it before the kept rest.
    replace_in_line(first, from, first_length - std::min(from, first_length),
                    kept.empty() ? std::string_view() : std::string_view(kept), true);
    storage::delete_items(v.list, first + 1, last - first);
    values().line_count -= last - first;
    follow_join(first, begin, last, rest);
}

} // namespace ko::engine
