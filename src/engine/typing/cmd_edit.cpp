// BACKSPACE, DELCHAR, DELLINE and ENTER.

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/edit_services.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "engine/typing/typing.hpp"
#include "engine/undo/undo.hpp"

namespace ko::engine {

namespace {

EngineValues& values() {
    return engine().values;
}
const Options& options() {
    return engine().options;
}

bool delete_marked_block(bool group) {
    auto hook = edit_services().delete_block_unless_persistent;
    return hook && hook(group);
}

bool blank_at(std::string_view text, int index) {
    return is_blank(static_cast<unsigned char>(text[static_cast<std::size_t>(index)]));
}

bool escape_pair_at(const storage::ItemSpans& text, int index) {
    return index >= 0 && index + 1 < text.length() &&
           static_cast<unsigned char>(text.at(index)) == kEsc &&
           is_escape_follower(static_cast<unsigned char>(text.at(index + 1)));
}

// Deletes the character at `column` of `line` (both bytes of an escape pair); nothing behind
// the end of the line. With `record`, the change is recorded for undo first.
void delete_character(int line, int column, bool record) {
    // Read and changed around the line's gap, as typing does.
    const storage::ItemSpans text = line_spans(line);
    const int length = text.length();
    if (column > length) return;
    const bool escapes = options().escape_display == 1;
    int c = column;
    if (escapes && escape_pair_at(text, c - 2)) --c;
    // A whole character: in a UTF-8 text the cluster with its marks.
    const int count = escapes && escape_pair_at(text, c - 1) ? 2
                      : utf8_text()                          ? next_char_column(line, c) - c
                                                             : 1;
    const int last_column = options().last_column;
    // Within a last column that the line reaches, the text behind it stays in place.
    const bool fill = last_column != 0 && length >= last_column && c - 1 + count <= last_column;
    const int end = fill ? last_column : length;
    // The undo record keeps the deleted bytes only (and, within a last column, the bytes
    // that shift up to it), not the rest of a long line.
    if (record)
        record_line_change(line, c - 1, fill ? length - end : length - (c - 1 + count), false);
    splice_line(line, c - 1, count, {});
    // Blanks fill the place at the last column, so that the text behind it stays in place.
    if (fill) splice_line(line, end - count, 0, std::string(static_cast<std::size_t>(count), ' '));
    finish_line(line);
    move_positions_chars(line, c, -count);
    mark_changed(line, c, line, c);
    repaint_list();
    show_position(line, c, false);
}

// BACKSPACE at column 1 of a later line: the line is joined to the previous one.
void join_with_previous(int line) {
    EngineValues& v = values();
    const int previous = line - 1;
    const std::string_view above = line_view(previous);
    const std::string cursor_text(line_view(line));
    const auto above_length = static_cast<int>(above.size());
    const auto length = static_cast<int>(cursor_text.size());
    const int last_column = options().last_column;
    const bool reaches = last_column != 0 && above_length >= last_column;
    int join = above_length;
    if (reaches) {
        join = last_column;
        while (join > 0 && blank_at(above, join - 1))
            --join;
    }
    // Refused before anything is recorded.
    if (last_column != 0 && last_column - join < length) {
        beep();
        return;
    }
    const std::int64_t new_length =
        reaches ? std::max<std::int64_t>(above_length, std::int64_t{join} + length)
                : std::int64_t{join} + length;
    if (!line_length_allowed(new_length)) return;

    undo_record(line, line, 1, kUndoLineDeleted, false, true);
    const int overwritten_end = std::min(above_length, join + length);
    undo_record_span(previous, line, 1, true, true, join, above_length - overwritten_end);
    char* data = line_room(previous, new_length);
    if (length > 0) std::memcpy(data + join, cursor_text.data(), static_cast<std::size_t>(length));
    set_line_length(previous, static_cast<std::int32_t>(new_length));
    storage::delete_item(v.list, line);
    --v.line_count;

    rebuild_pinned();
    for (PinnedPosition& entry : engine().pinned.entries) {
        Position& p = *entry.position;
        if (p.line <= 0 || p.column == 0) continue;
        if (p.line == line) {
            p.line = previous;
            if (p.column != -1) p.column += join;
        } else if (p.line > line) {
            --p.line;
        }
    }
    // The joined text stood at column 1: a tab run in it flows to keep its stops.
    flow_tab_run_at(previous, join,
                    text_columns(line_view(previous).substr(0, static_cast<std::size_t>(join)),
                                 options().escape_display == 1, utf8_text()));
    mark_changed(previous, join + 1, previous, join + 1);
    repaint_list();
    show_position(previous, join + 1, true);
}

// BACKSPACE with auto-indent when only blanks stand left of the cursor: back to the indent
// of an earlier line.
void unindent(int line, int column) {
    const std::string_view text = line_view(line);
    const auto length = static_cast<int>(text.size());
    const int target = unindent_column(line, column);
    const int removed_end = std::min(column - 1, length);
    const int count = std::max(removed_end - (target - 1), 0);
    const int last_column = options().last_column;
    const bool fill = last_column != 0 && length >= last_column && removed_end <= last_column;
    const int end = fill ? last_column : length;
    // The bytes behind the removed blanks stay (their tabs keep their stops).
    record_line_change(line, target - 1, fill ? length - end : length - removed_end, false);
    if (count > 0) {
        char* data = line_room(line, length);
        std::memmove(data + target - 1, data + removed_end,
                     static_cast<std::size_t>(end - removed_end));
        if (fill) {
            std::memset(data + end - count, ' ', static_cast<std::size_t>(count));
        } else {
            set_line_length(line, length - count);
        }
    }
    finish_line(line);
    if (count > 0) move_positions_chars(line, target, -count);
    mark_changed(line, target, line, target);
    repaint_list();
    show_position(line, target, false);
}

bool only_blanks_before(const storage::ItemSpans& text, int column) {
    const int end = std::min(column - 1, text.length());
    for (int i = 0; i < end; ++i) {
        if (!is_blank(static_cast<unsigned char>(text.at(i)))) return false;
    }
    return true;
}

} // namespace

void cmd_backspace(CommandContext& /*context*/) {
    if (delete_marked_block(false)) return;
    const int line = cursor_line();
    const int column = cursor_column();
    if (column <= 1) {
        if (line <= 1) {
            stop_execution(false);
            return;
        }
        join_with_previous(line);
        return;
    }
    if (!column_allowed(column - 1)) return;
    const storage::ItemSpans text = line_spans(line);
    if (options().auto_indent && only_blanks_before(text, column)) {
        unindent(line, column);
        return;
    }
    const int length = text.length();
    if (column - 1 > length) {
        // Behind the end only the cursor moves; the record keeps the cursor for undo.
        undo_record(line, line, column, kUndoLineChanged, false, true);
        undo_after(line, column - 1);
        count_recorded_changes();
        show_position(line, column - 1, false);
        return;
    }
    delete_character(line, previous_char_column(line, column), true);
}

void cmd_delchar(CommandContext& /*context*/) {
    if (!column_allowed(cursor_column())) return;
    if (delete_marked_block(false)) return;
    delete_character(cursor_line(), cursor_column(), true);
}

void cmd_delline(CommandContext& /*context*/) {
    EngineValues& v = values();
    cancel_block();
    int line = cursor_line();
    if (v.line_count <= 1) {
        undo_record(line, line, cursor_column(), kUndoLineChanged, false, true);
        set_line_length(line, 0);
    } else {
        if (v.block_end.line == line) {
            v.block_end = line > 1 ? Position{line - 1, -1, 0} : Position{};
        }
        undo_record(line, line, cursor_column(), kUndoLineDeleted, false, true);
        storage::delete_item(v.list, line);
        --v.line_count;
        move_positions_lines(line, 1, -1);
        if (line > v.line_count) line = v.line_count;
    }
    mark_changed(line, 1, line, 1);
    show_position(line, 1, true);
}

void cmd_enter(CommandContext& context) {
    const Options& o = options();
    EngineValues& v = values();
    if (!o.edit_allowed || !column_allowed(cursor_column())) return;
    bool group = delete_marked_block(false);
    const int line = cursor_line();
    const int column = cursor_column();
    const std::string_view text = line_view(line);
    const auto length = static_cast<int>(text.size());
    int split = column;
    const int first = first_non_blank(text);
    if (o.auto_indent && first > column) split = first;
    const int last_column = o.last_column;
    const int tail_end = last_column != 0 && length > last_column ? last_column : length;
    std::string tail = split <= tail_end
                           ? std::string(text.substr(split - 1, tail_end - (split - 1)))
                           : std::string();
    const int indent_column = line_indent(line);
    int indent = o.auto_indent && !tail.empty() ? indent_column - 1 : 0;
    if (last_column != 0) {
        indent = std::min(indent, last_column);
        tail.resize(
            std::min<std::size_t>(tail.size(), static_cast<std::size_t>(last_column - indent)));
    }
    const std::int64_t new_length = std::int64_t{indent} + static_cast<std::int64_t>(tail.size());
    if (!line_length_allowed(new_length)) return;
    // The columns the tail moves by: a tab run in it flows to keep its stops.
    const int tail_shift =
        indent - text_columns(text.substr(0, static_cast<std::size_t>(std::min(split - 1, length))),
                              o.escape_display == 1, utf8_text());
    // A split inside a tab: the part of it on the new line is blanks.
    const bool cut_run = split >= 2 && split <= length &&
                         text[static_cast<std::size_t>(split - 2)] == '\t' &&
                         text[static_cast<std::size_t>(split - 1)] == '\t';

    // The old line: cut at the split point, or blanked up to a last column that it reaches.
    const bool reaches = last_column != 0 && length >= last_column;
    const bool ends_blank = length > 0 && blank_at(text, length - 1);
    const bool changes = split <= length || (trims_lines() && ends_blank) || o.escape_display == 1;
    if (changes) {
        record_line_change(line, split - 1, reaches ? length - last_column : 0, group);
        group = true;
    }
    undo_record(line + 1, line, column, kUndoLineInserted, group, true);
    char* fresh = storage::insert_item(v.list, line + 1, static_cast<std::size_t>(new_length));
    std::memset(fresh, ' ', static_cast<std::size_t>(indent));
    if (!tail.empty()) std::memcpy(fresh + indent, tail.data(), tail.size());
    storage::set_item_length(v.list, fresh, static_cast<std::int32_t>(new_length));
    ++v.line_count;
    if (split <= length) {
        if (reaches) {
            if (split <= last_column) {
                char* data = line_room(line, length);
                std::memset(data + split - 1, ' ',
                            static_cast<std::size_t>(last_column - split + 1));
            }
        } else {
            set_line_length(line, split - 1);
        }
    }
    finish_line(line);

    rebuild_pinned();
    for (PinnedPosition& entry : engine().pinned.entries) {
        Position& p = *entry.position;
        if (p.line <= 0 || p.column == 0) continue;
        if (p.line > line) {
            ++p.line;
        } else if (p.line == line && (p.column == -1 || p.column >= split)) {
            p.line = line + 1;
            if (p.column != -1) p.column = p.column - split + 1 + indent;
        }
    }

    flow_tab_run_at(line + 1, indent, tail_shift, cut_run);

    int cursor = 1;
    if (o.auto_indent) {
        const int fresh_first = first_non_blank(line_view(line + 1));
        cursor = fresh_first > 0 ? std::min(indent_column, fresh_first) : indent_column;
    }
    mark_changed(line, split, line + 1, cursor);
    repaint_list();
    show_position(line, cursor, false);
    context.follow_up = DOWN;
}

} // namespace ko::engine
