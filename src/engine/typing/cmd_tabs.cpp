// TAB, BTAB and TABCHAR, the word moves, and the prompts for the tab spacing and the last
// column.

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/edit_services.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/number_text.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "engine/typing/tab_stops.hpp"
#include "engine/typing/typing.hpp"

namespace ko::engine {

namespace {

// The cursor column never passes the longest line the store accepts.
constexpr std::int64_t kMaxColumn = static_cast<std::int64_t>(storage::kMaxLineLength) - 1;

const Options& options() {
    return engine().options;
}

// TABCHAR's target from `column`, or 0 when it cannot move.
int tab_char_target(int column) {
    const Options& o = options();
    const std::int64_t next = next_tab_stop(current_tab_settings(), column);
    if (next == 0) return 0;
    std::int64_t target = o.interpret_tabs ? next : std::int64_t{column} + 1;
    if (o.last_column != 0 && target > o.last_column) target = o.last_column;
    if (target > kMaxColumn) return 0;
    return static_cast<int>(target);
}

// Asks for a number from 0 up until one is given; false when cancelled.
bool ask_number(const std::string& prompt, std::string answer, const char* refusal,
                std::int32_t& value) {
    while (true) {
        if (ask_string(prompt, nullptr, answer, 10) != kPromptConfirmed) return false;
        std::int64_t number = 0;
        if (parse_decimal(answer, INT32_MAX, number)) {
            value = static_cast<std::int32_t>(number);
            return true;
        }
        show_message(refusal);
        beep();
    }
}

void word_move_command(int direction, bool shifted) {
    const int line = cursor_line();
    const int column = cursor_column();
    const int target = word_move(line, column, direction);
    if (!shifted && target != column) cancel_block();
    show_position(line, target, false);
}

bool blank_at(std::string_view text, int index) {
    return is_blank(static_cast<unsigned char>(text[static_cast<std::size_t>(index)]));
}

bool delete_marked_block() {
    auto hook = edit_services().delete_block_unless_persistent;
    return hook && hook(false);
}

// TABCHAR works inside the line or just behind it, within the last column, and only where
// TAB would move; `report` shows the last-column refusal.
bool tab_char_possible(bool report) {
    const int column = cursor_column();
    if (column > static_cast<int>(line_view(cursor_line()).size()) + 1) return false;
    const int last_column = options().last_column;
    if (report ? !column_allowed(column) : (last_column != 0 && column > last_column)) {
        return false;
    }
    return tab_char_target(column) != 0;
}

} // namespace

void cmd_tab(CommandContext& /*context*/) {
    cancel_block();
    // Tab stops are display columns: in a UTF-8 text the cursor goes to the character there.
    const int line = cursor_line();
    const std::int64_t target = next_tab_stop(current_tab_settings(), cursor_display_column());
    if (target == 0 || target > kMaxColumn) return;
    show_position(line, byte_column(line, static_cast<int>(target)), false);
}

void cmd_back_tab(CommandContext& /*context*/) {
    const int line = cursor_line();
    const int column = cursor_display_column();
    if (column <= 1) return;
    cancel_block();
    show_position(line, byte_column(line, previous_tab_stop(current_tab_settings(), column)),
                  false);
}

void cmd_tab_char(CommandContext& /*context*/) {
    const Options& o = options();
    if (!tab_char_possible(true)) return;
    const bool group = delete_marked_block();
    // The block is gone and the cursor stands where it began.
    if (group && !tab_char_possible(false)) return;
    const int line = cursor_line();
    const int column = cursor_column();
    const std::string_view text = line_view(line);
    const auto length = static_cast<int>(text.size());
    // Tab stops are display columns: in a UTF-8 text the run ends at the stop on the screen.
    const int display = utf8_text() ? cursor_display_column() : column;
    const int count = tab_char_target(display) - display;
    const int target = column + count;
    if (count <= 0) return;
    const int last_column = o.last_column;

    std::int64_t new_length = std::int64_t{length} + count;
    int tail = length - (column - 1);
    int pushed_from = length; // bytes from here up to pushed_end are pushed out
    int pushed_end = length;
    if (last_column != 0 && length > last_column) {
        new_length = length;
        tail = length - last_column;
        pushed_from = last_column - count;
        pushed_end = last_column;
    } else if (last_column != 0 && new_length > last_column) {
        new_length = last_column;
        tail = 0;
        pushed_from = last_column - count;
    }
    if (!line_length_allowed(new_length)) return;
    for (int i = std::max(pushed_from, column - 1); i < pushed_end; ++i) {
        if (!blank_at(text, i)) {
            beep();
            break;
        }
    }
    // The bytes from the cursor on that move right (those pushed past a last column do not).
    int moved = length - (column - 1);
    if (last_column != 0) moved = std::min(moved, last_column - (column - 1) - count);
    moved = std::max(moved, 0);

    record_line_change(line, column - 1, tail, group);
    char* data = line_room(line, new_length);
    std::memmove(data + column - 1 + count, data + column - 1, static_cast<std::size_t>(moved));
    const char fill = !o.interpret_tabs || o.keep_tabs ? '\t' : ' ';
    std::memset(data + column - 1, fill, static_cast<std::size_t>(count));
    set_line_length(line, static_cast<std::int32_t>(new_length));
    finish_line(line);
    move_positions_chars(line, column, count);
    mark_changed(line, column, line, target);
    repaint_list();
    show_position(line, target, false);
}

void cmd_word_left(CommandContext& context) {
    word_move_command(-1, context.code == SWLEFT);
}

void cmd_word_right(CommandContext& context) {
    word_move_command(1, context.code == SWRIGHT);
}

void cmd_format_tab(CommandContext& /*context*/) {
    Options& o = engine().options;
    const std::string prompt = "Enter new tab value (now " + std::to_string(o.tab_spacing) + ")";
    std::int32_t spacing = 0;
    if (ask_number(prompt, std::to_string(o.tab_spacing), "Illegal tab value", spacing)) {
        o.tab_spacing = spacing;
    }
}

void cmd_format_last_column(CommandContext& /*context*/) {
    Options& o = engine().options;
    const std::string prompt =
        "Enter last column (now " + std::to_string(o.last_column) + ") (0=no last column)";
    std::int32_t last_column = 0;
    if (ask_number(prompt, std::to_string(o.last_column), "Illegal value", last_column)) {
        o.last_column = last_column;
        repaint_all();
    }
}

} // namespace ko::engine
