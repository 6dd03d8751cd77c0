// Typing a character in insert or replace mode, and CODE.

#include "engine/typing.hpp"

#include <string>

#include "engine/command_codes.hpp"
#include "engine/edit_services.hpp"
#include "engine/engine_state.hpp"
#include "engine/host.hpp"
#include "engine/line_edit.hpp"
#include "engine/message_line.hpp"
#include "engine/number_text.hpp"
#include "engine/pinned_positions.hpp"
#include "engine/view.hpp"
#include "engine/window_table.hpp"

namespace ko::engine {

namespace {

bool delete_marked_block() {
    auto hook = edit_services().delete_block_unless_persistent;
    return hook && hook(false);
}

// The length line `line` (of `length` bytes) has after a byte is typed at `column`.
std::int64_t length_after_typing(std::int64_t length, int column) {
    const Options& o = engine().options;
    if (column > length) return column;
    if (!o.insert_mode) return length;
    if (o.last_column != 0 && length >= o.last_column) return length;
    return length + 1;
}

// Stores `byte` at `column` of `line`; `escape_first` is the ESC of a pair, whose follower
// comes next (stray escapes are then not dropped yet).
void type_byte(int line, int column, unsigned char byte, bool group, bool escape_first) {
    const Options& o = engine().options;
    EngineValues& v = engine().values;
    if (append_lines_up_to(line)) group = true;
    // The line is read and changed around its gap: typing into a long line moves only the
    // bytes between the last change and this one.
    const int length = line_length(line);
    const int last_column = o.last_column;
    const bool limited =
        o.insert_mode && column <= length && last_column != 0 && length >= last_column;
    // The character at the last column is pushed out.
    if (limited && !is_blank(static_cast<unsigned char>(line_spans(line).at(last_column - 1))))
        beep();

    int start = column - 1;
    int tail = 0;
    if (column > length) {
        start = length;
    } else if (!o.insert_mode) {
        tail = length - column;
    } else if (limited) {
        tail = length - last_column;
    } else {
        tail = length - (column - 1);
    }
    record_line_change(line, start, tail, group);

    const char typed = static_cast<char>(byte);
    if (column > length) {
        // Behind the end: blanks up to the column, then the character.
        std::string filled(static_cast<std::size_t>(column - 1 - length), ' ');
        filled += typed;
        splice_line(line, length, 0, filled);
    } else if (!o.insert_mode) {
        splice_line(line, column - 1, 1, {&typed, 1});
    } else {
        if (limited) splice_line(line, last_column - 1, 1, {});
        splice_line(line, column - 1, 0, {&typed, 1});
    }
    if (!escape_first) finish_line(line);

    if (o.insert_mode) {
        const Position begin = v.block_begin;
        move_positions_chars(line, column, 1);
        // A block that begins where a character is typed keeps that character.
        if (!is_blank(byte) && begin.line == line && begin.column == column) {
            v.block_begin.column = column;
        }
    }
    mark_changed(line, column, line, column + 1);
}

} // namespace

bool type_character(int character) {
    const Options& o = engine().options;
    if (!o.edit_allowed || !engine().values.list) return false;
    const unsigned char byte = character == 256 ? 0 : static_cast<unsigned char>(character);
    const bool pair = o.escape_display == 1 && byte < 32;
    // Every refusal comes before anything is changed or recorded.
    if (!column_allowed(cursor_column())) return false;
    if (pair && !column_allowed(cursor_column() + 1)) return false;
    const int extra = pair ? 1 : 0;
    if (!line_length_allowed(
            length_after_typing(static_cast<std::int64_t>(line_length(cursor_line())),
                                cursor_column()) +
            extra)) {
        return false;
    }

    const bool group = delete_marked_block();
    const int line = cursor_line();
    const int column = cursor_column();
    if (pair) {
        type_byte(line, column, kEsc, group, true);
        show_position(line, column + 1, false);
        type_byte(line, column + 1, static_cast<unsigned char>(byte + 64), false, false);
    } else {
        type_byte(line, column, byte, group, false);
    }
    repaint_list();
    show_message(nullptr);
    return true;
}

void cmd_type(CommandContext& context) {
    if (type_character(context.character)) context.follow_up = RIGHT;
}

void cmd_code(CommandContext& context) {
    if (!engine().options.edit_allowed) return;
    std::string answer;
    while (true) {
        const int status =
            ask_string("Enter charcode (char, dec (\\ddd), hex (\\xhh), oct (\\0ooo), ^code)",
                       "ControlChar.htm", answer, 6);
        if (status != kPromptConfirmed || answer.empty()) return;
        const int code = parse_char_code(answer);
        if (code >= 0) {
            if (type_character(code == 0 ? 256 : code)) context.follow_up = RIGHT;
            return;
        }
        show_message("Illegal value");
        beep();
    }
}

} // namespace ko::engine
