#include "engine/core/execute_command.hpp"

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/learn/cmd_learn.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"

namespace ko::engine {

namespace {

bool is_shifted_movement(int code) {
    return code >= SNPAGE && code <= SWRIGHT;
}

bool keeps_anchor_after(int previous) {
    return previous == BLOCK_B || previous == BLOCK_E || is_shifted_movement(previous) ||
           previous == SCROLL_PAGE_DOWN || previous == SCROLL_PAGE_UP;
}

Position cursor_position() {
    return {cursor_line(), cursor_column(), 0};
}

bool before_or_same(const Position& a, const Position& b) {
    return a.line < b.line || (a.line == b.line && a.column <= b.column);
}

// A space typed behind the end of the line only moves the cursor.
bool cursor_behind_line_end() {
    const EngineValues& v = engine().values;
    const int line = cursor_line();
    if (!v.list || line < 1 || line > v.line_count) return true;
    return cursor_column() > line_length(line);
}

// After a shifted movement the block runs from the anchor to the cursor.
void select_to_cursor() {
    Engine& e = engine();
    const Position cursor = cursor_position();
    const Position anchor = e.loop.anchor;
    const Position& first = before_or_same(anchor, cursor) ? anchor : cursor;
    const Position& second = before_or_same(anchor, cursor) ? cursor : anchor;
    set_block_begin(first.line, first.column);
    set_block_end(second.line, second.column);
    repaint_list();
    show_message(nullptr);
}

// A command that moved the cursor by lines or pages left the byte column it had: in a UTF-8
// text that may fall inside a character, which the cursor never does.
void keep_cursor_on_character() {
    EngineValues& v = engine().values;
    if (!v.list || !utf8_text()) return;
    // Marks follow their bytes when lines are joined or deleted, and may come to stand inside
    // a character of another line: they go to its start.
    const auto snap = [&v](Position& p) {
        if (p.line < 1 || p.line > v.line_count || p.column < 1) return;
        p.column = char_start_column(p.line, p.column);
    };
    snap(v.block_begin);
    snap(v.block_end);
    snap(v.last_change);
    for (Position& marker : v.markers)
        snap(marker);
    if (v.rows <= 0) return;
    const int line = cursor_line();
    if (line < 1 || line > v.line_count) return;
    const int column = cursor_column();
    if (v.typing_point.line == line && v.typing_point.column == column) return;
    const int start = char_start_column(line, column);
    if (start != column) show_position(line, start, false);
}

} // namespace

void stop_execution(bool interrupted) {
    learn_stop_execution(interrupted);
    if (auto hook = engine().hooks.stop_execution) hook(interrupted);
}

void execute_command(int code, int character, int* previous, bool* quit) {
    Engine& e = engine();
    LoopState& loop = e.loop;
    CommandContext context;
    context.quit_passed = quit != nullptr;
    if (!previous) previous = &loop.private_previous;
    if (!quit) quit = &loop.private_quit;
    context.quit = quit;

    if (code != BLOCK_B && code != BLOCK_E) {
        if (!block_marked(e.values.line_count)) {
            loop.anchor = cursor_position();
        } else if (loop.anchor.line == 0) {
            loop.anchor = e.values.block_begin;
        }
    }

    while (true) {
        if (code == 0 && character == ' ' && e.values.list && cursor_behind_line_end()) {
            code = RIGHT;
        }
        if (code < -loop.key_assignment_count) code = 0;
        if (code != 0) {
            const int before = *previous;
            *previous = code;
            if (loop.anchor_reset) {
                loop.anchor = cursor_position();
                loop.anchor_reset = false;
            } else if (!keeps_anchor_after(before) && takes_anchor(code)) {
                loop.anchor = cursor_position();
                loop.anchor_reset = false;
            }
            context.previous = before;
        }

        if (code == 0) {
            const CommandRow* typing = find_command(0);
            if (character > 0 && e.values.list && e.options.edit_allowed && typing &&
                typing->handler) {
                context.code = 0;
                context.character = character;
                context.follow_up = 0;
                typing->handler(context);
                if (context.follow_up != 0) {
                    code = context.follow_up;
                    character = 0;
                    continue;
                }
                keep_cursor_on_character();
            } else if (character == 0) {
                show_message(nullptr);
            }
            return;
        }

        if (code < 0 || code == kContinueAssignment) {
            context.code = code;
            context.character = character;
            cmd_key_assignment(context);
            return;
        }
        const CommandRow* row = find_command(code);
        if (code > 0 && !row) {
            show_message("Unknown command !");
            return;
        }
        // Commands without a handler are not carried out.
        if (!row || !row->handler) {
            show_unavailable(code);
            return;
        }
        if (!e.values.list && !row->without_list) return;
        // View mode refuses what changes the text here, once for every command, however it
        // came (a menu, a learn file, a script); the key tables leave those keys out already.
        if (row->changes_text && !e.options.edit_allowed) {
            show_message("View only: the text can not be changed");
            beep();
            return;
        }
        context.code = code;
        context.character = character;
        context.follow_up = 0;
        // Only typing leaves the cursor inside a cluster.
        if (code != CODE) e.values.typing_point = {};
        row->handler(context);
        if (context.follow_up != 0) {
            code = context.follow_up;
            continue;
        }
        keep_cursor_on_character();
        if (is_shifted_movement(code) && e.values.list) select_to_cursor();
        return;
    }
}

} // namespace ko::engine
