// The switches the user toggles, each with its message and the menu check marks.

#include "engine/core/command_codes.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"

namespace ko::engine {

namespace {

Options& options() {
    return engine().options;
}

void update_check_marks() {
    // Without a screen, as in the headless back end, the check marks are skipped.
    if (Screen* s = engine().screen) s->update_check_marks();
}

// Flips a switch, shows the message of its new state and updates the check marks.
void toggle(std::uint8_t& value, const char* on_message, const char* off_message) {
    // Any nonzero value turns into 0, and 0 turns into 1.
    value = value ? 0 : 1;
    show_message(value ? on_message : off_message);
    update_check_marks();
}

} // namespace

void cmd_insert_replace(CommandContext& /*context*/) {
    // This switch bypasses toggle and changes the caret shape instead of the check marks.
    options().insert_mode = options().insert_mode ? 0 : 1;
    caret_shape_changed();
    show_message(nullptr);
}

void cmd_toggle_indent(CommandContext& /*context*/) {
    toggle(options().auto_indent, "Indent is on", "Indent is off");
}

void cmd_toggle_line_numbers(CommandContext& /*context*/) {
    std::uint8_t& shown = options().line_numbers;
    shown = shown ? 0 : 1;
    // The text area changed its width: the caret stays in view, every window is drawn anew.
    if (current_record() > 0 && engine().values.list)
        show_position(cursor_line(), cursor_column(), true);
    // Every window record from 1 to kMaxWindows that holds a list gets a full repaint, because the
    // line-number margin changes every text area.
    for (int i = 1; i <= kMaxWindows; ++i)
        if (engine().windows[i].list && engine().screen)
            engine().screen->request_repaint(engine().windows[i], true);
    show_message(shown ? "Line numbers are shown" : "Line numbers are not shown");
    update_check_marks();
}

void cmd_toggle_unicode(CommandContext& /*context*/) {
    std::uint8_t* unicode = engine().values.unicode_file;
    // When the current window has no Unicode flag, the command does nothing and shows no message.
    if (!unicode) return;
    toggle(*unicode, "Unicode is on", "Unicode is off");
}

void cmd_toggle_case(CommandContext& /*context*/) {
    toggle(options().ignore_case, "Find is case insensitive", "Find is case sensitive");
}

void cmd_toggle_direction(CommandContext& /*context*/) {
    Options& o = options();
    // Any value other than 1, including 0, becomes 1. This switch updates no check marks.
    o.find_direction = o.find_direction == 1 ? -1 : 1;
    show_message(o.find_direction == 1 ? "Find direction is forward"
                                       : "Find direction is backward");
}

void cmd_toggle_word(CommandContext& /*context*/) {
    toggle(options().find_word, "Find word", "Find string");
}

void cmd_toggle_block_kind(CommandContext& /*context*/) {
    Options& o = options();
    // A block_kind of 1 means no wrap, which is why blocks_wrap checks for 0. Any value other than
    // 1 turns into 1.
    o.block_kind = o.block_kind == 1 ? 0 : 1;
    repaint_list();
    show_message(o.block_kind == 1 ? "Blockwrap is off" : "Blockwrap in on");
    update_check_marks();
}

void cmd_toggle_block_persistence(CommandContext& /*context*/) {
    repaint_list();
    toggle(options().block_persistent, "Block persistence is on", "Block persistence in off");
}

void cmd_toggle_print_wrap(CommandContext& /*context*/) {
    toggle(options().print_wrap, "Print wrap is on", "Print wrap is off");
}

void cmd_toggle_compare(CommandContext& context) {
    Options& o = options();
    // The command code picks which compare switch flips, and any other code changes nothing.
    switch (context.code) {
    case SWITCH_WINDOW_L:
        toggle(o.compare_ignore_leading, "Ignoring leading spaces", "Considering leading spaces");
        break;
    case SWITCH_WINDOW_I:
        toggle(o.compare_ignore_trailing, "Ignoring trailing spaces",
               "Considering trailing spaces");
        break;
    case SWITCH_WINDOW_G:
        toggle(o.compare_ignore_spaces, "Ignoring spaces", "Considering spaces");
        break;
    case SWITCH_WINDOW_E:
        toggle(o.compare_ignore_empty, "Ignoring empty lines", "Considering empty lines");
        break;
    default:
        break;
    }
}

// These queries treat any nonzero switch as on. finds_case_sensitive and blocks_wrap report the
// opposite of their stored switch.
bool print_wraps() {
    return options().print_wrap != 0;
}
bool blocks_wrap() {
    return options().block_kind == 0;
}
bool blocks_persist() {
    return options().block_persistent != 0;
}
bool shows_line_numbers() {
    return options().line_numbers != 0;
}
bool indents() {
    return options().auto_indent != 0;
}
bool finds_case_sensitive() {
    return options().ignore_case == 0;
}
bool unicode_text() {
    // When there is no flag pointer, the text counts as not Unicode.
    const std::uint8_t* unicode = engine().values.unicode_file;
    return unicode && *unicode;
}
bool compare_ignores_leading_spaces() {
    return options().compare_ignore_leading != 0;
}
bool compare_ignores_trailing_spaces() {
    return options().compare_ignore_trailing != 0;
}
bool compare_ignores_spaces() {
    return options().compare_ignore_spaces != 0;
}
bool compare_ignores_empty_lines() {
    return options().compare_ignore_empty != 0;
}

} // namespace ko::engine
