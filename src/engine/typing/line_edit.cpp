#include "engine/typing/line_edit.hpp"

#include <algorithm>
#include <cstring>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/typing/tab_layout.hpp"
#include "engine/undo/undo.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

// Long lines grow in steps of about 1/64 of their length (at most 64 KiB, at least 16 bytes)
// so that typing into them reallocates seldom and the slack stays small.
std::int64_t room_with_slack(std::int64_t length) {
    const std::int64_t slack = std::clamp<std::int64_t>(length / 64, 16, 65536);
    return std::min<std::int64_t>(length + slack, storage::kMaxLineLength);
}

// The change that record_line_change announced, for finish_line to lay the line's tabs out
// again: bytes in front of `start` and the last `tail` bytes stay; the bytes between took
// `removed_columns` columns; `cut_run` tells that the kept end began inside a run of TAB
// bytes.
struct AnnouncedChange {
    int line = 0; // 0: none
    int start = 0;
    int tail = 0;
    int old_length = 0;
    int removed_columns = 0;
    bool cut_front = false; // the change began inside a run of TAB bytes
    bool cut_run = false;
    NewBytes put;
    int first_tab_column = -1; // where the first TAB byte behind the change stood; −1: none
};

AnnouncedChange announced;
NewBytes next_change_bytes;
int put_grown = 0; // what the last layout added to the new bytes' TABs
int tab_flow_suspended = 0;

// Index of the first TAB byte at or behind `from`, −1 when none.
int find_tab(const storage::ItemSpans& spans, int from) {
    for (int part = 0; part < 2; ++part) {
        const char* run = part == 0 ? spans.front : spans.back;
        const int base = part == 0 ? 0 : spans.front_length;
        const int size = part == 0 ? spans.front_length : spans.back_length;
        const int skip = std::clamp(from - base, 0, size);
        if (size - skip <= 0) continue;
        const void* hit = std::memchr(run + skip, '\t', static_cast<std::size_t>(size - skip));
        if (hit) return base + static_cast<int>(static_cast<const char*>(hit) - run);
    }
    return -1;
}

bool any_tab(const storage::ItemSpans& spans) {
    return (spans.front_length > 0 &&
            std::memchr(spans.front, '\t', static_cast<std::size_t>(spans.front_length))) ||
           (spans.back_length > 0 &&
            std::memchr(spans.back, '\t', static_cast<std::size_t>(spans.back_length)));
}

TabLayout current_tab_layout() {
    return {tab_flow_spacing(), engine().options.escape_display == 1, utf8_text()};
}

// Puts `laid` in place of line `line` (whose bytes are `now`), changing only the bytes
// between the first and the last that differ.
void replace_line_bytes(int line, std::string_view now, std::string_view laid) {
    std::size_t front = 0;
    while (front < now.size() && front < laid.size() && now[front] == laid[front])
        ++front;
    std::size_t back = 0;
    while (back < now.size() - front && back < laid.size() - front &&
           now[now.size() - 1 - back] == laid[laid.size() - 1 - back])
        ++back;
    if (front == now.size() && front == laid.size()) return;
    splice_line(line, static_cast<int>(front), static_cast<int>(now.size() - front - back),
                laid.substr(front, laid.size() - front - back));
}

// Lays out the tabs of `line` from `pieces` (their bytes are those of the line, in order) and
// moves the pinned positions behind each kept tab that changed length. `old_offsets` gives,
// for each piece, the byte offset of its start in the line as the pinned positions see it.
void lay_out_line(int line, const std::vector<TabPiece>& pieces,
                  const std::vector<int>& old_offsets) {
    std::vector<MovedTab> moved;
    const TabLayout layout = current_tab_layout();
    const std::string laid = lay_out_tabs(pieces, layout, &moved);
    const std::string now = span_bytes(line_spans(line), 0, line_length(line));
    // Tabs never push the line past a last column: it then stays as the change left it.
    const int last_column = engine().options.last_column;
    if (last_column != 0 && laid.size() > now.size() &&
        text_columns(laid, layout.escape_pairs, layout.utf8) > last_column) {
        return;
    }
    // New bytes, and a copy of old ones (no offset: no position stands on them yet), grow
    // for the caller, which moves what stands behind them (new_bytes_grown).
    const auto fresh = [&](const MovedTab& tab) {
        const auto piece = static_cast<std::size_t>(tab.piece);
        return !pieces[piece].kept || old_offsets[piece] < 0;
    };
    for (const MovedTab& tab : moved)
        if (fresh(tab)) put_grown += tab.grown;
    replace_line_bytes(line, now, laid);
    for (const MovedTab& tab : moved) {
        if (fresh(tab)) continue;
        const int old_end = old_offsets[static_cast<std::size_t>(tab.piece)] + tab.old_end;
        if (tab.grown > 0) move_positions_chars(line, old_end + 1, tab.grown);
        if (tab.grown < 0) move_positions_chars(line, old_end + tab.grown + 1, tab.grown);
    }
}

// Lays the tabs of `line` out again after the change announced for it. The pinned positions
// are still where they stood before the change: the callers move them for their own change
// afterwards.
void lay_out_announced_change(int line) {
    put_grown = 0;
    const AnnouncedChange change = announced;
    announced.line = 0;
    if (change.line != line || !tab_runs_flow()) return;
    const storage::ItemSpans spans = line_spans(line);
    const int length = spans.length();
    const int changed_end = length - change.tail;
    if (changed_end < change.start || !any_tab(spans)) return;
    const std::string text = span_bytes(spans, 0, length);
    const std::string_view view(text);
    const TabLayout layout = current_tab_layout();
    std::vector<TabPiece> pieces(3);
    pieces[0].bytes = view.substr(0, static_cast<std::size_t>(change.start));
    pieces[0].kept = true;
    pieces[0].tab_after = change.cut_front;
    pieces[1].bytes = view.substr(static_cast<std::size_t>(change.start),
                                  static_cast<std::size_t>(changed_end - change.start));
    pieces[1].form = change.put.form;
    pieces[1].kept = change.put.kept;
    pieces[1].column = change.put.column;
    pieces[1].tab_before = change.put.cut_run;
    pieces[2].bytes = view.substr(static_cast<std::size_t>(changed_end));
    pieces[2].kept = true;
    pieces[2].tab_before = change.cut_run;
    pieces[2].first_tab_column = change.first_tab_column;
    pieces[2].column =
        text_columns(pieces[0].bytes, layout.escape_pairs, layout.utf8) + change.removed_columns;
    const int old_tail_start = change.old_length - change.tail;
    // New bytes that grew (a TAB put in as a file holds it) move what stands behind them.
    lay_out_line(line, pieces, {0, change.put.copied ? -1 : old_tail_start, old_tail_start});
}

} // namespace

int new_bytes_grown() {
    return put_grown;
}

void set_next_change_form(TabForm form) {
    next_change_bytes = {};
    next_change_bytes.form = form;
}

void set_next_change_kept(int column, bool cut_run, bool copied) {
    next_change_bytes = {};
    next_change_bytes.kept = true;
    next_change_bytes.copied = copied;
    next_change_bytes.column = column;
    next_change_bytes.cut_run = cut_run;
}

void flow_tab_run_at(int line, int changed_end, int column_shift, bool cut_run) {
    if (!tab_runs_flow() || line < 1 || line > engine().values.line_count) return;
    const storage::ItemSpans spans = line_spans(line);
    if (changed_end < 0 || changed_end > spans.length() || !any_tab(spans)) return;
    const std::string text = span_bytes(spans, 0, spans.length());
    const std::string_view view(text);
    const TabLayout layout = current_tab_layout();
    std::vector<TabPiece> pieces(2);
    pieces[0].bytes = view.substr(0, static_cast<std::size_t>(changed_end));
    pieces[0].kept = true;
    pieces[1].bytes = view.substr(static_cast<std::size_t>(changed_end));
    pieces[1].kept = true;
    pieces[1].tab_before = cut_run;
    pieces[1].column =
        text_columns(pieces[0].bytes, layout.escape_pairs, layout.utf8) - column_shift;
    lay_out_line(line, pieces, {0, changed_end});
}

bool binary_text() {
    const int number = current_record();
    return number >= 1 && number <= kMaxWindows && engine().windows[number].binary_file != 0;
}

bool trims_lines() {
    const Options& o = engine().options;
    return (o.trim_trailing || o.trim_changed) && !binary_text();
}

bool tab_runs_flow() {
    const Options& o = engine().options;
    return o.keep_tabs && o.interpret_tabs && tab_flow_suspended == 0 && !binary_text();
}

int tab_flow_spacing() {
    const int spacing = engine().options.tab_spacing;
    return spacing < 1 ? 8 : spacing;
}

TabFlowPause::TabFlowPause() {
    ++tab_flow_suspended;
}

TabFlowPause::~TabFlowPause() {
    --tab_flow_suspended;
}

bool is_blank(unsigned char c) {
    return c == ' ' || (c == '\t' && engine().options.keep_tabs && !binary_text());
}

bool column_allowed(int column) {
    const int last_column = engine().options.last_column;
    if (last_column == 0 || column <= last_column) return true;
    show_messagef("You may can not make changes after column %d", last_column);
    beep();
    return false;
}

bool line_length_allowed(long long length) {
    if (length >= 0 && storage::line_length_fits(static_cast<std::size_t>(length))) return true;
    show_messagef("Line too long (at most %zu characters)", storage::kMaxLineLength);
    beep();
    return false;
}

std::string_view line_view(int line) {
    const EngineValues& v = engine().values;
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
    return 0;
}

int line_indent(int line) {
    for (int l = std::min(line, engine().values.line_count); l >= 1; --l) {
        const int column = first_non_blank(line_view(l));
        if (column > 0) return column;
    }
    return 1;
}

int unindent_column(int line, int column) {
    for (int l = std::min(line - 1, engine().values.line_count); l >= 1; --l) {
        const int indent = first_non_blank(line_view(l));
        if (indent > 0 && indent < column) return indent;
    }
    return 1;
}

std::int32_t trim_line(const char* data, std::int32_t length) {
    if (!trims_lines()) return length;
    while (length > 0 && is_blank(static_cast<unsigned char>(data[length - 1])))
        --length;
    return length;
}

std::int32_t drop_stray_escapes(char* data, std::int32_t length) {
    if (engine().options.escape_display != 1) return length;
    std::int32_t kept = 0;
    for (std::int32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(data[i]);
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
    if (length <= storage::item_capacity(data)) return data;
    return storage::resize_item(list, line, static_cast<std::size_t>(room_with_slack(length)));
}

void set_line_length(int line, std::int32_t length) {
    storage::ItemList* list = engine().values.list;
    storage::set_item_length(list, storage::get_item(list, line), length);
}

void finish_line(int line) {
    lay_out_announced_change(line);
    storage::ItemList* list = engine().values.list;
    if (engine().options.escape_display != 1) {
        // Only trimming: the end of the line is read and cut around its gap.
        const storage::ItemSpans spans = line_spans(line);
        std::int32_t kept = spans.length();
        if (trims_lines()) {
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
    announced.line = 0;
    const NewBytes put = next_change_bytes;
    next_change_bytes = {};
    if (tab_runs_flow()) {
        const int changed_end = length - tail;
        const auto tab_at = [&](int i) { return i >= 0 && i < length && text.at(i) == '\t'; };
        announced = {line,
                     start,
                     tail,
                     length,
                     text_columns(span_bytes(text, start, changed_end - start),
                                  o.escape_display == 1, utf8_text()),
                     tab_at(start - 1) && tab_at(start),
                     changed_end > start && tab_at(changed_end - 1) && tab_at(changed_end),
                     put};
        // Where the first TAB behind the change stood, counted over the whole line: the bytes
        // in front of it may have joined a cluster of the changed ones.
        if (const int at = find_tab(text, changed_end); at >= 0) {
            announced.first_tab_column =
                text_columns(span_bytes(text, 0, at), o.escape_display == 1, utf8_text());
        }
        // The tabs the layout may touch stay inside the record: the run cut in front of the
        // change, and behind it the cut run and the next whole one, whose first tab takes up
        // the shift.
        while (tab_at(start - 1))
            --start;
        int end = changed_end;
        for (int runs = 0, at = changed_end; runs < 2; ++runs) {
            while (at < length && !tab_at(at))
                ++at;
            if (at == length) break;
            while (tab_at(at))
                ++at;
            end = at;
        }
        tail = std::min(tail, length - end);
    }
    if (o.escape_display == 1) {
        // A dropped escape may stand anywhere in the line.
        start = 0;
        tail = 0;
    }
    if (trims_lines()) {
        const bool ends_blank =
            length > 0 && is_blank(static_cast<unsigned char>(text.at(length - 1)));
        // Trailing blanks of the kept end would be trimmed away.
        if (tail > 0 && ends_blank) tail = 0;
        // When the changed part ends the line, trimming may reach back over blanks before it.
        if (tail == 0) {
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
        undo_record(number, cursor_line(), cursor_column(), kUndoLineInserted, recorded, true);
        storage::insert_item(v.list, number, 0);
        v.line_count = number;
        recorded = true;
    }
    return recorded;
}

} // namespace ko::engine
