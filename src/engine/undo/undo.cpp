// Undo lists: one doubly linked list of records per window. A new record is allocated with
// its first text in the same block, so a keystroke costs one small allocation.

#include "engine/undo/undo.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/edit_services.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "storage/checked_alloc.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

constexpr int kUndoDirection = 0;
constexpr int kRedoDirection = 1;

EngineValues& values() {
    return engine().values;
}

char* inline_text(UndoRecord* record) {
    return reinterpret_cast<char*>(record + 1);
}

UndoRecord* new_record(std::size_t inline_length) {
    void* block = storage::checked_zalloc(sizeof(UndoRecord) + inline_length);
    return new (block) UndoRecord{};
}

// A copy of `bytes`; an empty text is kept as no text.
char* copy_text(std::string_view bytes) {
    if (bytes.empty()) return nullptr;
    auto* text = static_cast<char*>(storage::checked_malloc(bytes.size()));
    std::memcpy(text, bytes.data(), bytes.size());
    return text;
}

void free_text0(UndoRecord* record) {
    if (record->text0 != inline_text(record)) std::free(record->text0);
    record->text0 = nullptr;
}

void free_record(UndoRecord* record) {
    delete record->pieces;
    free_text0(record);
    std::free(record->text1);
    std::free(record);
}

void free_older_from(UndoRecord* record) {
    while (record) {
        UndoRecord* older = record->older;
        free_record(record);
        record = older;
    }
}

// A record that can still be applied: set, and its line inside the text (a deleted line may
// come back just behind the last one).
bool usable(const UndoRecord* record) {
    if (!record || record->line <= 0) return false;
    const int limit = values().line_count + (record->kind == kUndoLineDeleted ? 1 : 0);
    return record->line <= limit;
}

// Record line numbers do not follow changes made through another window of the same text:
// those records could only damage it now.
void invalidate_other_windows() {
    Engine& e = engine();
    EngineValues& v = e.values;
    for (int i = 1; i <= kMaxWindows; ++i) {
        WindowRecord& rec = e.windows[i];
        if (rec.list != v.list || &rec.undo_list == v.undo_list) continue;
        // Marked records are always an unbroken run up to the oldest one.
        for (UndoRecord* r = rec.undo_list; r && r->line != 0; r = r->older)
            r->line = 0;
    }
}

void free_redo_records() {
    EngineValues& v = values();
    UndoRecord*& head = *v.undo_list;
    UndoRecord*& position = *v.undo_position;
    if (!position) {
        free_older_from(head);
        head = nullptr;
        return;
    }
    UndoRecord* redo = position->newer;
    while (redo) {
        UndoRecord* newer = redo->newer;
        free_record(redo);
        redo = newer;
    }
    position->newer = nullptr;
    head = position;
}

// Widens the line-changed record at the undo position so that it also covers a further
// change of the same line that keeps `start` bytes in front and `tail` bytes at the end.
void widen_record(UndoRecord* record, int start, int tail) {
    const storage::ItemSpans text = line_spans(record->line);
    const int length = text.length();
    start = std::clamp(start, 0, length);
    tail = std::clamp(tail, 0, length - start);
    const int new_start = std::min(start, record->start);
    const int new_tail = std::min(tail, record->tail);
    if (new_start == record->start && new_tail == record->tail) return;
    // The text before the first change: unchanged bytes around the kept span.
    // The kept front and tail of the record lie inside the line; only what is there is copied.
    const int back_begin = std::max(length - record->tail, 0);
    const auto front =
        static_cast<std::size_t>(std::max(std::min(record->start, length) - new_start, 0));
    const auto back = static_cast<std::size_t>(std::max(length - new_tail - back_begin, 0));
    const auto total = front + static_cast<std::size_t>(record->length0) + back;
    char* widened = nullptr;
    if (total > 0) {
        widened = static_cast<char*>(storage::checked_malloc(total));
        storage::copy_span_bytes(text, new_start, static_cast<std::int32_t>(front), widened);
        if (record->length0 > 0) {
            std::memcpy(widened + front, record->text0, static_cast<std::size_t>(record->length0));
        }
        storage::copy_span_bytes(text, back_begin, static_cast<std::int32_t>(back),
                                 widened + front + record->length0);
    }
    free_text0(record);
    record->text0 = widened;
    record->length0 = static_cast<std::int32_t>(total);
    record->start = new_start;
    record->tail = new_tail;
}

// Readies the current text's undo list for a new record: the redo records go and other
// windows of the text forget their positions. False when the text keeps no undo list.
bool begin_undo_record() {
    Engine& e = engine();
    EngineValues& v = e.values;
    if (!v.list || !v.undo_list || !v.undo_position) return false;
    // Closing a window frees its list through this hook.
    if (!e.hooks.free_undo_list) e.hooks.free_undo_list = free_undo_list;
    invalidate_other_windows();
    free_redo_records();
    return true;
}

void make_record(int line, int line_before, int column_before, int kind, bool group, bool count,
                 int start, int tail) {
    if (!begin_undo_record()) return;
    EngineValues& v = engine().values;
    UndoRecord* position = *v.undo_position;
    if (group && kind == kUndoLineChanged && position && position->line == line &&
        position->kind == kUndoLineChanged) {
        widen_record(position, start, tail);
        return;
    }
    // The changed span is read around the line's gap: typing keeps it in place.
    storage::ItemSpans text;
    int span_length = 0;
    if (kind != kUndoLineInserted) {
        // A line about to be inserted has no text yet.
        text = line_spans(line);
        const int length = text.length();
        if (kind != kUndoLineChanged) start = tail = 0;
        start = std::clamp(start, 0, length);
        tail = std::clamp(tail, 0, length - start);
        span_length = length - start - tail;
    } else {
        start = tail = 0;
    }
    UndoRecord* record = new_record(static_cast<std::size_t>(span_length));
    record->line = line;
    record->line_before = record->line_after = line_before;
    record->column_before = record->column_after = column_before;
    record->kind = static_cast<std::uint8_t>(kind);
    record->grouped = group ? 1 : 0;
    if (span_length > 0) {
        record->text0 = inline_text(record);
        storage::copy_span_bytes(text, start, span_length, record->text0);
    }
    record->length0 = span_length;
    record->start = start;
    record->tail = tail;
    record->older = position;
    if (position) position->newer = record;
    *v.undo_position = record;
    *v.undo_list = record;
    // Counted once the change is made: a backup written now would miss it.
    if (count) ++v.uncounted_changes;
}

// Keeps the line's current span for a redo of this record (a pieces record keeps its own).
void keep_for_redo(UndoRecord* record) {
    if (record->kind == kUndoLinePieces) return;
    const storage::ItemSpans text = line_spans(record->line);
    const int length = text.length();
    const int start = record->kind == kUndoLineChanged ? std::min(record->start, length) : 0;
    const int tail = record->kind == kUndoLineChanged ? record->tail : 0;
    std::free(record->text1);
    const int span = std::max(length - start - tail, 0);
    record->text1 = copy_text(span_bytes(text, start, span));
    record->length1 = span;
}

// Undo and redo of typing change the line around its gap, as typing does.
void write_line_span(int line, int start, int tail, const char* text, int length) {
    const int old_length = line_length(line);
    start = std::min(start, old_length);
    tail = std::min(tail, old_length - start);
    splice_line(line, start, old_length - start - tail,
                {text, static_cast<std::size_t>(std::max(length, 0))});
}

// Gives every line of a pieces record the bytes its pieces replaced; the record then holds
// the pieces that bring the lines back, so that undo and redo apply it alike.
void apply_pieces(UndoRecord* record) {
    const EngineValues& v = values();
    PieceLog reverse;
    std::string rebuilt;
    std::vector<LinePiece> back;
    record->pieces->for_each_line([&](std::int32_t line, const std::vector<LinePiece>& pieces) {
        if (line < 1 || line > v.line_count) return;
        const std::string_view now = line_view(line);
        rebuilt.clear();
        back.clear();
        std::size_t at = 0;
        for (const LinePiece& piece : pieces) {
            const std::size_t offset =
                std::clamp(static_cast<std::size_t>(piece.offset), at, now.size());
            const std::size_t end =
                std::min(offset + static_cast<std::size_t>(piece.length), now.size());
            rebuilt.append(now.substr(at, offset - at));
            back.push_back({static_cast<std::int32_t>(rebuilt.size()),
                            static_cast<std::int32_t>(piece.old.size()),
                            now.substr(offset, end - offset)});
            rebuilt.append(piece.old);
            at = end;
        }
        rebuilt.append(now.substr(at));
        reverse.add_line(line, back.data(), back.size());
        char* data = line_room(line, static_cast<std::int64_t>(rebuilt.size()));
        if (!rebuilt.empty()) std::memcpy(data, rebuilt.data(), rebuilt.size());
        set_line_length(line, static_cast<std::int32_t>(rebuilt.size()));
    });
    *record->pieces = std::move(reverse);
}

// Takes the last line of a pieces record into a record of its own, just newer than it, so
// that the line can be undone alone; returns that record (the record itself when it holds
// one line only).
UndoRecord* split_last_line(UndoRecord* record) {
    if (record->kind != kUndoLinePieces || record->pieces->line_count() < 2) return record;
    EngineValues& v = values();
    UndoRecord* last = new_record(0);
    last->pieces = new PieceLog;
    record->pieces->move_last_line(*last->pieces);
    last->line = last->pieces->last_line();
    record->line = record->pieces->last_line();
    last->kind = kUndoLinePieces;
    last->grouped = 1;
    last->line_before = record->line_before;
    last->column_before = record->column_before;
    last->line_after = record->line_after;
    last->column_after = record->column_after;
    last->older = record;
    last->newer = record->newer;
    if (record->newer) record->newer->older = last;
    record->newer = last;
    if (*v.undo_list == record) *v.undo_list = last;
    if (*v.undo_position == record) *v.undo_position = last;
    return last;
}

void apply_record(UndoRecord* record, int direction) {
    EngineValues& v = values();
    set_change_flags(v.change_flags, kChangedAll);
    const char* text = direction == kRedoDirection ? record->text1 : record->text0;
    const int length = direction == kRedoDirection ? record->length1 : record->length0;
    const int line = record->line;
    switch (record->kind) {
    case kUndoLineChanged:
        write_line_span(line, record->start, record->tail, text, length);
        break;
    case kUndoLinePieces:
        apply_pieces(record);
        break;
    case kUndoLineInserted:
        if (v.line_count <= 1) {
            // A text always keeps one line: the last one is emptied instead.
            set_line_length(line, 0);
        } else {
            storage::delete_item(v.list, line);
            --v.line_count;
            move_positions_lines(line, 1, -1);
        }
        v.last_change = {line, 1, 0};
        record->kind = kUndoLineDeleted;
        break;
    case kUndoLineDeleted: {
        char* data = storage::insert_item(v.list, line, static_cast<std::size_t>(length));
        if (length > 0) std::memcpy(data, text, static_cast<std::size_t>(length));
        storage::set_item_length(v.list, data, length);
        ++v.line_count;
        move_positions_lines(line, 1, 1);
        v.last_change = {line, 1, 0};
        record->kind = kUndoLineInserted;
        break;
    }
    default:
        break;
    }
}

// The record applied after `record` in `direction` within one undo or redo, or null.
UndoRecord* next_in_group(UndoRecord* record, int direction) {
    if (direction == kUndoDirection) return record->grouped ? record->older : nullptr;
    UndoRecord* next = record->newer;
    return next && next->grouped ? next : nullptr;
}

// Runs of line insertions or deletions on adjacent lines, as block commands record them, are
// applied with one bulk change of the item list instead of one change per line.
struct Run {
    UndoRecord* first = nullptr;
    int length = 1;
    int step = 0; // line of each record minus the line of the one before: 0, 1 or −1
};

Run find_run(UndoRecord* first, int direction) {
    Run run{first, 1, 0};
    const std::uint8_t kind = first->kind;
    if (kind != kUndoLineInserted && kind != kUndoLineDeleted) return run;
    const bool inserts = kind == kUndoLineDeleted; // applying a deleted line inserts it
    UndoRecord* last = first;
    for (UndoRecord* next = next_in_group(first, direction);
         next && next->line > 0 && next->kind == kind; next = next_in_group(next, direction)) {
        const int step = next->line - last->line;
        if (run.length == 1) {
            if (step != 0 && step != (inserts ? 1 : -1)) break;
            run.step = step;
        } else if (step != run.step) {
            break;
        }
        ++run.length;
        last = next;
    }
    return run;
}

// Applies a run of two or more records; false when it cannot be done in bulk (then nothing
// has changed). Returns the last record through `last`.
bool apply_run(const Run& run, int direction, UndoRecord*& last) {
    EngineValues& v = values();
    const int n = run.length;
    const int first_line = run.first->line;
    std::vector<UndoRecord*> records;
    records.reserve(static_cast<std::size_t>(n));
    for (UndoRecord* r = run.first; static_cast<int>(records.size()) < n;
         r = next_in_group(r, direction)) {
        records.push_back(r);
    }
    if (run.first->kind == kUndoLineDeleted) {
        // Insertions: ascending runs fill lines first … first + n − 1 in order; runs on one
        // line put the last record's line first.
        if (first_line > v.line_count + 1) return false;
        const auto record_at = [&](int i) {
            return run.step == 1 ? records[static_cast<std::size_t>(i)]
                                 : records[static_cast<std::size_t>(n - 1 - i)];
        };
        // Each line is made once at its length.
        std::vector<std::size_t> sizes(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const UndoRecord* r = record_at(i);
            sizes[static_cast<std::size_t>(i)] =
                static_cast<std::size_t>(direction == kRedoDirection ? r->length1 : r->length0);
        }
        storage::insert_sized_items(v.list, first_line, n, sizes.data());
        for (int i = 0; i < n; ++i) {
            UndoRecord* r = record_at(i);
            const char* text = direction == kRedoDirection ? r->text1 : r->text0;
            const int length = direction == kRedoDirection ? r->length1 : r->length0;
            char* data = storage::get_item(v.list, first_line + i);
            if (length > 0) std::memcpy(data, text, static_cast<std::size_t>(length));
            storage::set_item_length(v.list, data, length);
            r->kind = kUndoLineInserted;
        }
        v.line_count += n;
        move_positions_lines(first_line, 1, n);
    } else {
        // Deletions: on one line they remove the lines from it on, descending ones the lines
        // up to it.
        const int low = run.step == 0 ? first_line : first_line - n + 1;
        if (low < 1 || low + n - 1 > v.line_count || v.line_count - n < 1) return false;
        for (int i = 0; i < n; ++i) {
            UndoRecord* r = records[static_cast<std::size_t>(i)];
            if (direction == kUndoDirection) {
                const int line = run.step == 0 ? low + i : first_line - i;
                const std::string_view text = line_view(line);
                std::free(r->text1);
                r->text1 = copy_text(text);
                r->length1 = static_cast<std::int32_t>(text.size());
            }
            r->kind = kUndoLineDeleted;
        }
        storage::delete_items(v.list, low, n);
        v.line_count -= n;
        move_positions_lines(low, 1, -n);
    }
    last = records.back();
    set_change_flags(v.change_flags, kChangedAll);
    v.last_change = {last->line, 1, 0};
    return true;
}

// Applies `record` or, when it starts a run, the whole run; returns the last record applied.
UndoRecord* apply_step(UndoRecord* record, int direction) {
    const Run run = find_run(record, direction);
    UndoRecord* last = record;
    if (run.length > 1 && apply_run(run, direction, last)) return last;
    if (direction == kUndoDirection && record->kind != kUndoLineDeleted) keep_for_redo(record);
    apply_record(record, direction);
    return record;
}

void finish_applying(const UndoRecord* last, int direction) {
    if (direction == kRedoDirection) {
        show_position(last->line_after, last->column_after, true);
    } else {
        show_position(last->line_before, last->column_before, true);
    }
    count_change();
}

bool undo_possible() {
    const EngineValues& v = values();
    if (v.list && v.undo_position && usable(*v.undo_position)) return true;
    show_message("Nothing to undo!");
    return false;
}

// The record the next redo applies, or null with "Nothing to redo!" shown.
UndoRecord* record_to_redo() {
    const EngineValues& v = values();
    UndoRecord* record = nullptr;
    if (v.list && v.undo_position) {
        if (*v.undo_position) {
            record = (*v.undo_position)->newer;
        } else {
            record = *v.undo_list;
            while (record && record->older)
                record = record->older;
        }
    }
    if (usable(record)) return record;
    show_message("Nothing to redo!");
    return nullptr;
}

} // namespace

void undo_record(int line, int line_before, int column_before, int kind, bool group, bool count) {
    make_record(line, line_before, column_before, kind, group, count, 0, 0);
}

void undo_record_span(int line, int line_before, int column_before, bool group, bool count,
                      int start, int tail) {
    make_record(line, line_before, column_before, kUndoLineChanged, group, count, start, tail);
}

void undo_record_pieces(int line, int line_before, int column_before, bool group,
                        const LinePiece* pieces, std::size_t count) {
    EngineValues& v = engine().values;
    UndoRecord* position = v.list && v.undo_list && v.undo_position ? *v.undo_position : nullptr;
    const bool joins = group && position && position->kind == kUndoLinePieces &&
                       position->line > 0 && position->line < line;
    // A line that joins the newest record of its run finds nothing to invalidate or free: its
    // first line did that, and nothing else ran since.
    if (!(joins && position == *v.undo_list) && !begin_undo_record()) return;
    position = *v.undo_position;
    if (!joins) {
        UndoRecord* record = new_record(0);
        record->pieces = new PieceLog;
        record->line_before = record->line_after = line_before;
        record->column_before = record->column_after = column_before;
        record->kind = kUndoLinePieces;
        record->grouped = group ? 1 : 0;
        record->older = position;
        if (position) position->newer = record;
        *v.undo_position = record;
        *v.undo_list = record;
        position = record;
    }
    position->pieces->add_line(line, pieces, count);
    position->line = line;
    ++v.uncounted_changes;
}

void undo_after(int line_after, int column_after) {
    const EngineValues& v = values();
    if (!v.undo_list || !*v.undo_list) return;
    (*v.undo_list)->line_after = line_after;
    (*v.undo_list)->column_after = column_after;
}

void undo() {
    if (!undo_possible()) return;
    EngineValues& v = values();
    invalidate_other_windows();
    UndoRecord* record = *v.undo_position;
    while (true) {
        record = apply_step(record, kUndoDirection);
        *v.undo_position = record->older;
        if (!record->grouped || !usable(record->older)) break;
        record = record->older;
    }
    finish_applying(record, kUndoDirection);
}

void undo_line() {
    if (!undo_possible()) return;
    EngineValues& v = values();
    invalidate_other_windows();
    UndoRecord* record = split_last_line(*v.undo_position);
    const int line = record->line;
    UndoRecord* last = record;
    while (true) {
        if (record->kind != kUndoLineDeleted) keep_for_redo(record);
        apply_record(record, kUndoDirection);
        last = record;
        *v.undo_position = record->older;
        if (!usable(record->older) || record->older->line != line) break;
        record = split_last_line(record->older);
    }
    finish_applying(last, kUndoDirection);
}

void redo() {
    UndoRecord* record = record_to_redo();
    if (!record) return;
    EngineValues& v = values();
    invalidate_other_windows();
    while (true) {
        record = apply_step(record, kRedoDirection);
        *v.undo_position = record;
        UndoRecord* next = record->newer;
        if (!next || !next->grouped || !usable(next)) break;
        record = next;
    }
    finish_applying(record, kRedoDirection);
}

void redo_line() {
    UndoRecord* record = record_to_redo();
    if (!record) return;
    if (record->kind != kUndoLineChanged) {
        redo();
        return;
    }
    EngineValues& v = values();
    invalidate_other_windows();
    // The run of line changes of the same line is redone as one step; applying its records
    // in order gives the line as it was after the whole run.
    while (true) {
        apply_record(record, kRedoDirection);
        *v.undo_position = record;
        UndoRecord* next = record->newer;
        if (!next || next->kind != kUndoLineChanged || next->line != record->line) break;
        record = next;
    }
    finish_applying(record, kRedoDirection);
}

void free_undo(UndoRecord*& head, UndoRecord*& position) {
    free_older_from(head);
    head = nullptr;
    position = nullptr;
}

void free_undo_list(UndoRecord* newest) {
    free_older_from(newest);
}

namespace {

void count_changes(std::int32_t changes) {
    const EditServices& services = edit_services();
    std::int32_t* counter = values().change_counter;
    if (services.change_interval <= 0 || !counter || changes <= 0) return;
    const std::int64_t reached = std::int64_t{*counter} + changes;
    if (reached < services.change_interval) {
        *counter = static_cast<std::int32_t>(reached);
        return;
    }
    *counter = static_cast<std::int32_t>(reached % services.change_interval);
    if (services.timed_backup) services.timed_backup();
}

} // namespace

void count_change() {
    count_changes(1);
}

void count_recorded_changes() {
    EngineValues& v = values();
    const std::int32_t changes = v.uncounted_changes;
    v.uncounted_changes = 0;
    count_changes(changes);
}

} // namespace ko::engine
