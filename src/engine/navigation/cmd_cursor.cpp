// Cursor movement and paging. The shifted forms move the same way and never cancel the
// block; the command loop then extends the selection to the cursor.

#include <algorithm>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"

namespace ko::engine {

namespace {

// The cursor may stand behind the end of a line, but not so far that a line typed there
// would pass the longest line the store accepts.
constexpr int kMaxCursorColumn = static_cast<int>(storage::kMaxLineLength) - 1;

EngineValues& values() {
    return engine().values;
}

bool is_blank(char c) {
    return c == ' ' || (c == '\t' && engine().options.keep_tabs);
}

// Moving up and down keeps the display column in a UTF-8 text: the cursor comes to the
// character under it (the start of a wide one), not to the same byte.
void show_vertical_move(int display, bool force) {
    const int line = cursor_line();
    show_position(line, utf8_text() ? byte_column(line, display) : cursor_column(), force);
}

} // namespace

int line_end_column(int line) {
    const EngineValues& v = values();
    if (!v.list || line < 1 || line > v.line_count) return 1;
    const storage::ItemSpans text = line_spans(line);
    const std::int32_t length = text.length();
    const int last_column = engine().options.last_column;
    if (last_column == 0 || last_column >= length) return length + 1;
    // Behind the last non-blank character at or left of the last column.
    int column = last_column;
    while (column > 0 && is_blank(text.at(column - 1)))
        --column;
    return column + 1;
}

void cmd_next_page(CommandContext& context) {
    EngineValues& v = values();
    if (v.top + v.rows >= v.line_count) {
        stop_execution(false);
        return;
    }
    if (context.code == NPAGE) cancel_block();
    v.top += v.rows;
    if (v.top + v.row > v.line_count) v.row = v.line_count - v.top;
    repaint_list();
    show_message(nullptr);
}

void cmd_previous_page(CommandContext& context) {
    EngineValues& v = values();
    if (v.top == 0) {
        stop_execution(false);
        return;
    }
    if (context.code == PPAGE) cancel_block();
    if (v.top >= v.rows) {
        v.top -= v.rows;
    } else {
        if (v.top + v.row <= v.rows) v.row += v.top;
        v.top = 0;
    }
    repaint_list();
    show_message(nullptr);
}

void cmd_down(CommandContext& context) {
    EngineValues& v = values();
    if (cursor_line() >= v.line_count) {
        stop_execution(false);
        return;
    }
    const int display = cursor_display_column();
    bool force = false;
    if (engine().loop.scroll_mode || v.row >= v.rows) {
        ++v.top;
        force = true;
    } else {
        ++v.row;
    }
    if (context.code == DOWN) cancel_block();
    show_vertical_move(display, force);
}

void cmd_up(CommandContext& context) {
    EngineValues& v = values();
    const int display = cursor_display_column();
    bool force = false;
    if (engine().loop.scroll_mode || v.row <= 1) {
        if (v.top == 0) {
            stop_execution(false);
            return;
        }
        --v.top;
        force = true;
    } else {
        --v.row;
    }
    if (context.code == UP) cancel_block();
    show_vertical_move(display, force);
}

void cmd_right(CommandContext& context) {
    EngineValues& v = values();
    if (cursor_column() >= kMaxCursorColumn) {
        stop_execution(false);
        return;
    }
    bool force = false;
    int column = cursor_column();
    if (engine().loop.scroll_mode) {
        ++v.left;
        force = true;
    } else {
        // One character: a whole cluster in a UTF-8 text.
        column = next_char_column(cursor_line(), column);
    }
    if (context.code == RIGHT) cancel_block();
    show_position(cursor_line(), column, force);
}

void cmd_left(CommandContext& context) {
    EngineValues& v = values();
    const bool shifted = context.code == SLEFT;
    if (cursor_column() <= 1) {
        if (cursor_line() <= 1) {
            // Nothing to move to: a running execution ends here.
            stop_execution(false);
            show_position(cursor_line(), 1, false);
            return;
        }
        // To the end of the previous line.
        CommandContext up = context;
        up.code = shifted ? SUP : UP;
        cmd_up(up);
        context.follow_up = shifted ? SLEND : LEND;
        return;
    }
    bool force = false;
    int column = cursor_column();
    if (engine().loop.scroll_mode) {
        if (v.left > 0) {
            --v.left;
            force = true;
        }
    } else {
        column = previous_char_column(cursor_line(), column);
    }
    if (!shifted) cancel_block();
    show_position(cursor_line(), std::max(column, 1), force);
}

void cmd_line_begin(CommandContext& /*context*/) {
    show_position(cursor_line(), 1, false);
}

void cmd_line_end(CommandContext& /*context*/) {
    show_position(cursor_line(), line_end_column(cursor_line()), false);
}

void cmd_page_begin(CommandContext& context) {
    values().row = 1;
    context.follow_up = context.code == SPBEGIN ? SLBEGIN : LBEGIN;
}

void cmd_page_end(CommandContext& context) {
    EngineValues& v = values();
    v.row = std::max(std::min(v.rows, v.line_count - v.top), 1);
    context.follow_up = context.code == SPEND ? SLEND : LEND;
}

void cmd_file_begin(CommandContext& /*context*/) {
    show_position(1, 1, false);
}

void cmd_file_end(CommandContext& context) {
    EngineValues& v = values();
    if (context.code == FEND) cancel_block();
    const int top = std::max(v.line_count - v.rows, 0);
    const bool moved = top != v.top;
    v.top = top;
    v.row = v.line_count - v.top;
    if (moved) repaint_list();
    context.follow_up = context.code == SFEND ? SPEND : PEND;
}

} // namespace ko::engine
