// Delete, copy, move, case changes, fill, horizontal shift and go-to of the marked block.
// Every command reads the block inside the text, records each change for undo before making
// it (the whole command one undo step), and leaves the pinned positions on their text.

#include "engine/blocks/cmd_block.hpp"

#include <algorithm>
#include <string>

#include "engine/blocks/block_area.hpp"
#include "engine/blocks/block_edit.hpp"
#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/run_loop.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/number_text.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "engine/typing/typing.hpp"
#include "engine/undo/undo.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

EngineValues& values() {
    return engine().values;
}

// After a block command changed the text: flags, last change and the cursor after it.
void finish_change(int line, int column) {
    mark_changed(line, column, cursor_line(), cursor_column());
    repaint_list();
    show_position(cursor_line(), cursor_column(), true);
}

void show_block_message(const char* format) {
    const EngineValues& v = values();
    const int end_column = v.block_end.column == 0 ? 1 : v.block_end.column;
    show_messagef(format, message_column(v.block_begin.line), message_column(v.block_begin.column),
                  message_column(v.block_end.line), message_column(end_column));
}

// Copies the block to the cursor; with `move` the old block is deleted afterwards.
void copy_block(bool move) {
    Engine& e = engine();
    EngineValues& v = e.values;
    BlockArea area;
    if (!current_block_area(area)) {
        show_message(nullptr);
        return;
    }
    const int line = cursor_line();
    const int column = cursor_column();
    const BlockText text = read_block_text(area);
    if (copy_overlaps_block(area, text, line, column)) {
        show_message(nullptr);
        return;
    }
    show_block_message("Moving block from line %lu col %lu - line %lu col %lu");
    const InsertedBlock copy = area.column ? write_column_text(line, column, text, false)
                                           : insert_stream_text(line, column, text, false);
    Position begin = copy.begin;
    Position end = copy.end;
    if (move) {
        // The old block's marks have followed the insertion; the new copy follows the deletion.
        register_pinned(&begin);
        register_pinned(&end, true);
        BlockArea old;
        if (current_block_area(old)) remove_block_text(old, true);
        unregister_pinned(&end);
        unregister_pinned(&begin);
    }
    v.block_begin = begin;
    v.block_end = end;
    place_view(begin.line, begin.column);
    finish_change(begin.line, begin.column);
}

// The case change of one byte: 'F' flip, 'P' upper, 'O' lower. Only ASCII letters change.
char changed_case(char c, char how) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    if (lower && how != 'O') return static_cast<char>(c - 'a' + 'A');
    if (upper && how != 'P') return static_cast<char>(c - 'A' + 'a');
    return c;
}

// The case change of the characters of a UTF-8 text's block, Unicode's simple mapping; a
// character whose other case takes another number of bytes stays, so that no position of the
// text moves.
void change_utf8_case(const BlockArea& area, char how) {
    bool group = false;
    for (int line = area.first_line; line <= area.last_line; ++line) {
        const std::string text(line_view(line));
        const LineSpan span = block_span_in(area, line, text);
        std::string changed = text;
        int first = -1;
        int last = -1;
        for (std::size_t i = static_cast<std::size_t>(std::max(span.from, 0));
             i < static_cast<std::size_t>(span.to);) {
            std::size_t length = 0;
            const char32_t ch = platform::code_point_at(text, i, length);
            if (i > 0 && static_cast<unsigned char>(text[i - 1]) == kEsc) {
                i += length;
                continue;
            }
            const char32_t upper = platform::to_upper_code_point(ch);
            const char32_t lower = platform::to_lower_code_point(ch);
            const char32_t to = how == 'P'    ? upper
                                : how == 'O'  ? lower
                                : ch != upper ? upper
                                              : lower;
            std::string bytes;
            platform::append_utf8(bytes, to);
            if (to != ch && length > 0 && bytes.size() == length) {
                changed.replace(i, length, bytes);
                if (first < 0) first = static_cast<int>(i);
                last = static_cast<int>(i + length - 1);
            }
            i += length;
        }
        if (first < 0) continue;
        const int length = static_cast<int>(text.size());
        record_line_change(line, first, length - last - 1, group);
        group = true;
        splice_line(line, first, last - first + 1,
                    std::string_view(changed).substr(static_cast<std::size_t>(first),
                                                     static_cast<std::size_t>(last - first + 1)));
        finish_line(line);
    }
    if (group) finish_change(area.first_line, area.first_column);
}

void change_case(char how) {
    BlockArea area;
    if (!current_block_area(area)) return;
    if (area.utf8) {
        change_utf8_case(area, how);
        return;
    }
    storage::ItemList* list = values().list;
    bool group = false;
    for (int line = area.first_line; line <= area.last_line; ++line) {
        std::int32_t length = 0;
        const char* text = storage::get_item(list, line, &length);
        const LineSpan span = block_span_on_line(area, line, length);
        int first = -1;
        int last = -1;
        for (int i = std::max(span.from, 0); i < span.to; ++i) {
            // The letter of an escape pair names a control character.
            if (i > 0 && static_cast<unsigned char>(text[i - 1]) == kEsc) continue;
            if (changed_case(text[i], how) == text[i]) continue;
            if (first < 0) first = i;
            last = i;
        }
        if (first < 0) continue;
        record_line_change(line, first, length - last - 1, group);
        group = true;
        char* data = storage::get_item(list, line);
        for (int i = first; i <= last; ++i) {
            if (i > 0 && static_cast<unsigned char>(data[i - 1]) == kEsc) continue;
            data[i] = changed_case(data[i], how);
        }
        finish_line(line);
    }
    if (group) finish_change(area.first_line, area.first_column);
}

// The fill character asked for: −1 when the user gave none, −2 when an 8-bit text has no
// byte for the character given (the message says so). A UTF-8 text may be given a character
// of any script (`utf8_fill` holds it then).
int ask_fill_character(std::string* utf8_fill = nullptr) {
    while (true) {
        std::string answer;
        const int status =
            ask_string("Enter fillercode (char, dec (\\ddd), hex (\\xhh), oct (\\0ooo), ^code)",
                       "ControlChar.htm", answer, 6);
        if (status != kPromptConfirmed || answer.empty()) return -1;
        if (const char32_t ch = answer_character(answer); ch != 0) {
            if (utf8_fill) {
                *utf8_fill = answer;
                return 0;
            }
            const int byte = platform::cp1252_byte(ch);
            if (byte >= 0) return byte;
            show_message(no_byte_message(ch).c_str());
            beep();
            return -2;
        }
        const int code = parse_char_code(answer);
        if (code >= 0) return code;
        beep();
    }
}

// BLOCK_F in a UTF-8 text: the block's cells filled with the character, counted in display
// columns (a column block's rectangle, lines too short lengthened up to it).
void fill_utf8_block(const BlockArea& area, const std::string& fill) {
    const int cell_width = std::max(static_cast<int>(platform::display_width(fill)), 1);
    bool group = false;
    for (int line = area.first_line; line <= area.last_line; ++line) {
        const std::string text(line_view(line));
        LineSpan span = block_span_in(area, line, text);
        const int shown = static_cast<int>(platform::display_width(text));
        int first_cell = display_column_in(text, span.from + 1);
        int cells = static_cast<int>(platform::display_width(std::string_view(text).substr(
            static_cast<std::size_t>(span.from), static_cast<std::size_t>(span.to - span.from))));
        std::string filler;
        if (area.column && area.last_display != -1) {
            // Blanks up to the block's first column, then its whole width.
            if (first_cell - 1 < area.first_display - 1 &&
                span.from >= static_cast<int>(text.size()))
                filler.append(static_cast<std::size_t>(area.first_display - 1 - shown), ' ');
            first_cell = area.first_display;
            cells = area.last_display - area.first_display + 1;
        }
        if (cells <= 0) continue;
        for (int c = 0; c + cell_width <= cells; c += cell_width)
            filler += fill;
        replace_in_line(line, span.from, span.to - span.from, filler, group);
        group = true;
    }
    if (group) finish_change(area.first_line, area.first_column);
}

// One step of the horizontal shift: +1 right, −1 left. Returns whether a line changed.
bool shift_step(const BlockArea& area, int direction, bool& group) {
    const int last_column = engine().options.last_column;
    bool changed = false;
    for (int line = area.first_line; line <= area.last_line; ++line) {
        const std::string_view text = line_view(line);
        const auto length = static_cast<int>(text.size());
        const int column = area.column || line == area.first_line ? area.first_column : 1;
        int limit = 0; // the right limit column; 0 = none
        if ((area.column || line == area.last_line) && area.last_column != -1) {
            limit = area.last_column + 1;
        }
        if (last_column != 0) limit = limit == 0 ? last_column : std::min(limit, last_column);
        const bool reaches = limit != 0 && length >= limit;
        if (direction > 0) {
            if (limit != 0 && column > limit) continue;
            if (reaches && !is_blank(static_cast<unsigned char>(text[limit - 1]))) continue;
            if (column > length) continue; // only blanks would be added behind the text
            if (reaches) {
                std::string moved(text.substr(column - 1, limit - column));
                replace_in_line(line, column - 1, limit - column + 1, " " + moved, group);
            } else {
                replace_in_line(line, column - 1, 0, " ", group);
            }
            move_positions_chars(line, column, 1);
        } else {
            const int before = std::max(column - 1, 1);
            if (before > length || !is_blank(static_cast<unsigned char>(text[before - 1]))) {
                continue;
            }
            if (reaches && limit > before) {
                // The character at the limit moves whole: a UTF-8 one may take several bytes.
                int end = limit;
                if (utf8_text())
                    end = std::min(next_char_column(line, char_start_column(line, limit)) - 1,
                                   length);
                std::string moved(text.substr(before, end - before));
                replace_in_line(line, before - 1, end - before + 1, moved + " ", group);
            } else {
                replace_in_line(line, before - 1, 1, {}, group);
            }
            move_positions_chars(line, before, -1);
        }
        group = true;
        changed = true;
    }
    return changed;
}

} // namespace

bool delete_block(bool cursor_to_begin, bool group) {
    BlockArea area;
    if (!values().list || !current_block_area(area)) return false;
    show_block_message("Deleting block from line %lu col %lu to line %lu col %lu");
    Position cursor{cursor_line(), cursor_column(), 0};
    register_pinned(&cursor);
    remove_block_text(area, group);
    unregister_pinned(&cursor);
    if (cursor_to_begin) cursor = {area.first_line, area.first_column, 0};
    if (!area.column) unmark_block();
    place_view(cursor.line, cursor.column);
    mark_changed(area.first_line, area.first_column, cursor_line(), cursor_column());
    repaint_list();
    show_position(cursor.line, cursor.column, true);
    return true;
}

bool delete_block_unless_persistent(bool group) {
    if (engine().options.block_persistent) return false;
    return delete_block(true, group);
}

void cmd_block_delete(CommandContext& /*context*/) {
    if (!delete_block(true, false)) show_message(nullptr);
}

void cmd_block_copy(CommandContext& /*context*/) {
    if (!column_allowed(cursor_column())) return;
    copy_block(false);
}

void cmd_block_move(CommandContext& /*context*/) {
    Options& o = engine().options;
    BlockArea area;
    if (o.last_column != 0 && current_block_area(area) && area.column) {
        const int width = read_block_text(area).width;
        if (cursor_column() + width - 1 > o.last_column) {
            beep();
            return;
        }
    }
    // A move takes the whole block, wherever the last column stands.
    const std::int32_t last_column = o.last_column;
    o.last_column = 0;
    copy_block(true);
    o.last_column = last_column;
}

void cmd_block_case(CommandContext& context) {
    change_case(context.code == BLOCK_F ? 'F' : context.code == BLOCK_P ? 'P' : 'O');
}

void cmd_block_fill(CommandContext& /*context*/) {
    BlockArea area;
    if (!current_block_area(area)) return;
    std::string utf8_fill;
    const int code = ask_fill_character(area.utf8 ? &utf8_fill : nullptr);
    if (code < 0) {
        if (code == -1) show_message(nullptr);
        return;
    }
    if (area.utf8) {
        if (utf8_fill.empty())
            platform::append_utf8(utf8_fill,
                                  platform::cp1252_code_point(static_cast<std::uint8_t>(code)));
        fill_utf8_block(area, utf8_fill);
        return;
    }
    const int last_column = engine().options.last_column;
    bool group = false;
    for (int line = area.first_line; line <= area.last_line; ++line) {
        const auto length = static_cast<int>(line_view(line).size());
        LineSpan span = block_span_on_line(area, line, length);
        // A fixed end column lengthens a shorter line up to it.
        if ((area.column || line == area.last_line) && area.last_column != -1) {
            span.to = area.last_column;
            if (last_column != 0) span.to = std::min(span.to, last_column);
        }
        if (span.from >= span.to) continue;
        const std::string filler(static_cast<std::size_t>(span.to - span.from),
                                 static_cast<char>(code));
        const int replaced = std::clamp(length - span.from, 0, span.to - span.from);
        replace_in_line(line, span.from, replaced, filler, group);
        group = true;
    }
    if (group) finish_change(area.first_line, area.first_column);
}

void cmd_block_shift(CommandContext& /*context*/) {
    Engine& e = engine();
    EngineValues& v = e.values;
    BlockArea area;
    if (!current_block_area(area)) {
        show_message("No block selected !");
        return;
    }
    const int top = v.top;
    const int row = v.row;
    const int left = v.left;
    const int col = v.col;
    show_messagef("Shift block horizontal. Use left,right,TAB,Shift TAB or %s to end", "ESC");
    bool group = false;
    bool changed = false;
    while (true) {
        show_position(v.block_begin.line, v.block_begin.column, false);
        SourceCommand command;
        CommandSource* source = e.loop.source;
        if (!source || !source->next_command(command)) break;
        int code = command.code;
        if (code == 0) {
            if (command.character == -2) break; // the mouse ends it
            if (command.character != ' ') continue;
            code = RIGHT;
        }
        if (code == ESC) break;
        int direction = 0;
        if (code == RIGHT || code == TAB) direction = 1;
        if (code == LEFT || code == BACKSPACE || code == BTAB) direction = -1;
        if (direction == 0 || !current_block_area(area)) continue;
        // Markers and a stream block follow the text; a column block keeps its columns, since
        // its lines need not all move.
        const Position begin = v.block_begin;
        const Position end = v.block_end;
        const bool step_changed = shift_step(area, direction, group);
        if (area.column) {
            v.block_begin = begin;
            v.block_end = end;
        }
        if (step_changed) {
            changed = true;
            repaint_list();
        }
    }
    v.top = top;
    v.row = row;
    v.left = left;
    v.col = col;
    if (changed) {
        mark_changed(area.first_line, area.first_column, cursor_line(), cursor_column());
        repaint_list();
    }
    show_position(cursor_line(), cursor_column(), true);
}

void cmd_goto_block(CommandContext& /*context*/) {
    BlockArea area;
    if (!current_block_area(area)) {
        show_message("No block selected !");
        return;
    }
    const Position begin = values().block_begin;
    show_position(std::min(begin.line, std::max(values().line_count, 1)), begin.column, false);
}

} // namespace ko::engine
