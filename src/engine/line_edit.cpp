/*
 * Line-level editing helpers over the current file's item list, whose lines are numbered from 1.
 * Reads go through line_view (contiguous bytes) or line_spans (a line that may hold a gap). Writes
 * either splice bytes or ask line_room for capacity, write in place, then set the length and call
 * finish_line. finish_line drops stray escapes and trailing blanks as the options ask, and
 * record_line_change widens the span it gives undo to cover what that cleanup may remove.
 * mark_changed then sets the change flags and the undo position after the edit.
 */
#include "engine/line_edit.hpp"

#include <algorithm>
#include <cstring>

#include "engine/engine_state.hpp"
#include "engine/host.hpp"
#include "engine/message_line.hpp"
#include "engine/undo.hpp"
#include "engine/window_table.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

// Long lines grow in steps of about 1/64 of their length (at most 64 KiB, at least 16 bytes)
// so that typing into them reallocates seldom and the slack stays small.
std::int64_t room_with_slack(std::int64_t length) {
    // Example: a 6400-byte line gets 100 bytes of slack (room 6500); a 100-byte line gets the
    // minimum 16 (room 116).
    const std::int64_t slack = std::clamp<std::int64_t>(length / 64, 16, 65536);
    return std::min<std::int64_t>(length + slack, storage::kMaxLineLength);
}

} // namespace

bool is_blank(unsigned char c) {
    // A tab counts as blank only when tabs are kept; otherwise it is treated as text.
    return c == ' ' || (c == '\t' && engine().options.keep_tabs);
}

bool column_allowed(int column) {
    const int last_column = engine().options.last_column;
    // A last_column of 0 means no limit.
    if (last_column == 0 || column <= last_column) return true;
    show_messagef("You may can not make changes after column %d", last_column);
    beep();
    return false;
}

bool line_length_allowed(long long length) {
    // A negative length is refused before the unsigned check, which would otherwise see it as
    // huge.
    if (length >= 0 && storage::line_length_fits(static_cast<std::size_t>(length))) return true;
    show_messagef("Line too long (at most %zu characters)", storage::kMaxLineLength);
    beep();
    return false;
}

std::string_view line_view(int line) {
    const EngineValues& v = engine().values;
    // Line numbers outside 1 … line_count, or no list, give an empty view rather than an error.
    if (!v.list || line < 1 || line > v.line_count) return {};
    std::int32_t length = 0;
    const char* data = storage::get_item(v.list, line, &length);
    return {data, static_cast<std::size_t>(length)};
}

storage::ItemSpans line_spans(int line) {
    const EngineValues& v = engine().values;
    if (!v.list || line < 1 || line > v.line_count) return {};
    return storage::item_spans(v.list, line);
}

int line_length(int line) {
    return line_spans(line).length();
}

std::string span_bytes(const storage::ItemSpans& spans, int offset, int count) {
    // Both values are clamped to the line: with length 10, offset 8 and count 5 give 2 bytes.
    offset = std::clamp(offset, 0, spans.length());
    count = std::clamp(count, 0, spans.length() - offset);
    std::string bytes(static_cast<std::size_t>(count), '\0');
    storage::copy_span_bytes(spans, offset, count, bytes.data());
    return bytes;
}

void splice_line(int line, int offset, int removed, std::string_view bytes) {
    storage::splice_item(engine().values.list, line, offset, removed, bytes.data(),
                         static_cast<std::int32_t>(bytes.size()));
}

int first_non_blank(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!is_blank(static_cast<unsigned char>(text[i]))) return static_cast<int>(i) + 1;
    }
    // The column is 1-based, so 0 can mean an empty or all-blank line.
    return 0;
}

int line_indent(int line) {
    // Blank lines are passed over upwards; with none above having text, the indent is column 1.
    for (int l = std::min(line, engine().values.line_count); l >= 1; --l) {
        const int column = first_non_blank(line_view(l));
        if (column > 0) return column;
    }
    return 1;
}

int unindent_column(int line, int column) {
    // Starts one line above and takes the first indent left of `column`, so repeated calls step
    // outwards.
    for (int l = std::min(line - 1, engine().values.line_count); l >= 1; --l) {
        const int indent = first_non_blank(line_view(l));
        if (indent > 0 && indent < column) return indent;
    }
    return 1;
}

std::int32_t trim_line(const char* data, std::int32_t length) {
    if (!engine().options.trim_trailing) return length;
    while (length > 0 && is_blank(static_cast<unsigned char>(data[length - 1])))
        --length;
    return length;
}

std::int32_t drop_stray_escapes(char* data, std::int32_t length) {
    if (engine().options.escape_display != 1) return length;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
        // An escape is kept only when a byte follows it that is_escape_follower accepts; the line
        // is compacted in place.
        if (c == kEsc &&
            (i + 1 >= length || !is_escape_follower(static_cast<unsigned char>(data[i + 1])))) {
            continue;
        }
        data[kept++] = data[i];
    }
    return kept;
}

char* line_room(int line, std::int64_t length) {
    storage::ItemList* list = engine().values.list;
    char* data = storage::get_item(list, line);
    // Existing capacity is reused; growing goes through room_with_slack and may move the line, so
    // only the returned pointer is valid.
    if (length <= storage::item_capacity(data)) return data;
    return storage::resize_item(list, line, static_cast<std::size_t>(room_with_slack(length)));
}

void set_line_length(int line, std::int32_t length) {
    storage::ItemList* list = engine().values.list;
    storage::set_item_length(list, storage::get_item(list, line), length);
}

void finish_line(int line) {
    storage::ItemList* list = engine().values.list;
    // Without escape dropping the line need not be contiguous, so it is cut through its spans
    // instead of its raw data.
    if (engine().options.escape_display != 1) {
        // Only trimming: the end of the line is read and cut around its gap.
        const storage::ItemSpans spans = line_spans(line);
        std::int32_t kept = spans.length();
        if (engine().options.trim_trailing) {
            while (kept > 0 && is_blank(static_cast<unsigned char>(spans.at(kept - 1))))
                --kept;
        }
        if (kept != spans.length()) splice_line(line, kept, spans.length() - kept, {});
        return;
    }
    std::int32_t length = 0;
    char* data = storage::get_item(list, line, &length);
    std::int32_t kept = drop_stray_escapes(data, length);
    kept = trim_line(data, kept);
    if (kept != length) storage::set_item_length(list, data, kept);
}

void record_line_change(int line, int start, int tail, bool group) {
    const Options& o = engine().options;
    const storage::ItemSpans text = line_spans(line);
    const int length = text.length();
    start = std::clamp(start, 0, length);
    tail = std::clamp(tail, 0, length - start);
    if (o.escape_display == 1) {
        // A dropped escape may stand anywhere in the line.
        start = 0;
        tail = 0;
    }
    if (o.trim_trailing) {
        const bool ends_blank =
            length > 0 && is_blank(static_cast<unsigned char>(text.at(length - 1)));
        // Trailing blanks of the kept end would be trimmed away.
        if (tail > 0 && ends_blank) tail = 0;
        // When the changed part ends the line, trimming may reach back over blanks before it.
        if (tail == 0) {
            // Example: in "ab  X" with X changed at the end, start moves back from 4 to 2, since
            // trimming may take the two blanks as well.
            while (start > 0 && is_blank(static_cast<unsigned char>(text.at(start - 1))))
                --start;
        }
    }
    undo_record_span(line, cursor_line(), cursor_column(), group, true, start, tail);
}

void mark_changed(int line, int column, int line_after, int column_after) {
    EngineValues& v = engine().values;
    set_change_flags(v.change_flags, kChangedAll);
    v.last_change = {line, column, 0};
    undo_after(line_after, column_after);
    // After the flags: the backup clears "changed since the backup" again.
    count_recorded_changes();
}

bool append_lines_up_to(int line) {
    EngineValues& v = engine().values;
    bool recorded = false;
    while (v.line_count < line) {
        const int number = v.line_count + 1;
        // Only the first inserted line starts a new undo group; each later one joins it through
        // `recorded`.
        undo_record(number, cursor_line(), cursor_column(), kUndoLineInserted, recorded, true);
        storage::insert_item(v.list, number, 0);
        v.line_count = number;
        recorded = true;
    }
    return recorded;
}

} // namespace ko::engine
