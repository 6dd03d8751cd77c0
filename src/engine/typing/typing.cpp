// Typing a character in insert or replace mode, and CODE.

#include "engine/typing/typing.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "engine/core/command_codes.hpp"
#include "engine/core/edit_services.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/number_text.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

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
    // A typed TAB (a paste's, a script's) is one tab, as a file holds it: it reaches the stop.
    const bool tab = byte == '\t' && !escape_first && tab_runs_flow();
    if (tab) set_next_change_form(TabForm::Saved);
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
    const int grown = tab ? new_bytes_grown() : 0;

    if (o.insert_mode) {
        const Position begin = v.block_begin;
        move_positions_chars(line, column, 1 + grown);
        // A block that begins where a character is typed keeps that character.
        if (!is_blank(byte) && begin.line == line && begin.column == column) {
            v.block_begin.column = column;
        }
    }
    if (!o.insert_mode && grown > 0) move_positions_chars(line, column + 1, grown);
    mark_changed(line, column, line, column + 1 + grown);
    // The cursor goes behind the whole tab.
    v.typing_point = {};
    if (grown > 0) v.typing_point = {line, column + 1 + grown, 0};
}

// Stores the UTF-8 `bytes` of one typed character at `column` of `line` in a UTF-8 text: in
// insert mode in front of the character there, in replace mode over that whole character
// (its combining marks too), behind the end after blanks up to the column.
void type_utf8(int line, int column, std::string_view bytes, bool group) {
    const Options& o = engine().options;
    if (append_lines_up_to(line)) group = true;
    const int length = line_length(line);
    int start = column - 1;
    int removed = 0;
    if (column > length) {
        start = length;
    } else if (!o.insert_mode) {
        removed = next_char_column(line, column) - column;
    }
    // With a last column the character there is pushed out.
    int pushed_at = 0;
    int pushed = 0;
    if (o.insert_mode && column <= length && o.last_column != 0 &&
        display_column(line, length + 1) - 1 >= o.last_column) {
        pushed_at = char_start_column(line, byte_column(line, o.last_column));
        pushed = next_char_column(line, pushed_at) - pushed_at;
        const std::string_view text = line_view(line);
        if (pushed_at <= length && !is_blank(static_cast<unsigned char>(text[pushed_at - 1])))
            beep();
    }
    if (pushed_at < column) pushed = 0;
    // The bytes behind the change stay: behind the pushed-out character when there is one.
    const int tail = column > length ? 0
                     : pushed > 0    ? length - (pushed_at - 1) - pushed
                                     : length - (column - 1) - removed;
    record_line_change(line, start, tail, group);
    if (pushed > 0) splice_line(line, pushed_at - 1, pushed, {});
    if (column > length) {
        std::string filled(static_cast<std::size_t>(column - 1 - length), ' ');
        filled += bytes;
        splice_line(line, length, 0, filled);
    } else {
        splice_line(line, column - 1, removed, bytes);
    }
    finish_line(line);
    const int added = static_cast<int>(bytes.size()) - removed;
    if (added != 0 && column <= length) move_positions_chars(line, column, added);
    const int behind = column + static_cast<int>(bytes.size());
    mark_changed(line, column, line, behind);
    // A joiner typed between two characters binds them into one cluster: the cursor stays
    // right behind it, inside the cluster, so that what is typed next keeps its order.
    EngineValues& v = engine().values;
    v.typing_point = {};
    if (column <= length && char_start_column(line, behind) != behind &&
        char_start_column(line, column) < column) {
        v.typing_point = {line, behind, 0};
    }
}

// Moves the cursor behind a character just typed: RIGHT, or the place inside a cluster that
// typing left.
void move_behind_typed(CommandContext& context) {
    const Position point = engine().values.typing_point;
    if (point.line == cursor_line() && point.line > 0) {
        show_position(point.line, point.column, false);
        return;
    }
    context.follow_up = RIGHT;
}

// The bytes a typed character takes in the current text; false, with a message and a
// beep, when an 8-bit text has no byte for it.
bool typed_bytes(int character, std::string& bytes) {
    if (platform::is_unicode_character(character) || utf8_text()) {
        char32_t ch = 0;
        if (platform::is_unicode_character(character)) {
            ch = static_cast<char32_t>(character - platform::kUnicodeCharacter);
        } else {
            const auto byte = static_cast<unsigned char>(character == 256 ? 0 : character);
            ch = platform::cp1252_code_point(byte);
        }
        if (utf8_text()) {
            platform::append_utf8(bytes, ch);
            return true;
        }
        const int byte = platform::cp1252_byte(ch);
        if (byte < 0) {
            show_message(no_byte_message(ch).c_str());
            beep();
            return false;
        }
        bytes.assign(1, static_cast<char>(byte));
        return true;
    }
    bytes.assign(1, static_cast<char>(character == 256 ? 0 : character));
    return true;
}

} // namespace

std::string no_byte_message(char32_t ch) {
    return platform::code_point_name(ch) +
           " has no byte in this Windows-1252 text: F5 8 turns it to UTF-8";
}

bool type_character(int character) {
    const Options& o = engine().options;
    if (!o.edit_allowed || !engine().values.list) return false;
    std::string typed;
    if (!typed_bytes(character, typed)) return false;
    if (utf8_text() && static_cast<unsigned char>(typed[0]) >= 0x20) {
        // A character of a UTF-8 text: its bytes go in as one.
        if (!column_allowed(cursor_display_column())) return false;
        if (!line_length_allowed(static_cast<std::int64_t>(line_length(cursor_line())) +
                                 std::max(cursor_column() - 1 - line_length(cursor_line()), 0) +
                                 static_cast<std::int64_t>(typed.size())))
            return false;
        const bool group = delete_marked_block();
        const int line = cursor_line();
        const int column = cursor_column();
        type_utf8(line, column, typed, group);
        repaint_list();
        show_message(nullptr);
        return true;
    }
    character = static_cast<unsigned char>(typed[0]);
    if (character == 0) character = 256;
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
    engine().values.typing_point = {};
    if (type_character(context.character)) move_behind_typed(context);
}

void cmd_code(CommandContext& context) {
    std::string answer;
    while (true) {
        const int status =
            ask_string("Enter charcode (char, dec (\\ddd), hex (\\xhh), oct (\\0ooo), ^code)",
                       "ControlChar.htm", answer, 6);
        if (status != kPromptConfirmed || answer.empty()) return;
        // One character of any script: the text it goes into takes it or says why not.
        if (const char32_t ch = answer_character(answer); ch != 0) {
            if (type_character(platform::kUnicodeCharacter + static_cast<int>(ch)))
                move_behind_typed(context);
            return;
        }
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
