// The compare of two windows: both texts are walked line by line from the cursors on, with
// the blanks the switches say to ignore passed over, until the first difference. Two 8-bit
// texts compare bytes; where a UTF-8 text takes part, characters are compared (an 8-bit
// side's bytes as their Windows-1252 characters), folded by Unicode's rules when case is
// ignored, and a difference is shown at the start of its character.

#include "engine/compare/window_compare.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"
#include "platform/cp1252.hpp"
#include "platform/text_fit.hpp"
#include "platform/unicode_text.hpp"
#include "search/utf8_matching.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

// Lines compared between two questions to the interrupt hook.
constexpr int kLinesPerCheck = 1024;

struct CompareRules {
    bool ignore_leading = false;
    bool ignore_trailing = false;
    bool ignore_spaces = false;
    bool ignore_empty = false;
    bool ignore_case = false;
    bool tabs_blank = false;
    int last_column = 0; // 0 = none
};

// One window's side of the compare: the current line's remainder [start, end) in bytes.
struct CompareSide {
    storage::ItemList* list = nullptr;
    int count = 0;
    int line = 0;
    const char* data = nullptr;
    int start = 0;
    int end = 0;
    // The list's own cursor stands on `line`, so the next line is one step away. Not when
    // both windows show the same list, nor after the interrupt hook (which may repaint).
    bool placed = false;
    bool own_list = true;
    bool utf8 = false; // a UTF-8 text: positions step over characters
};

bool blank(unsigned char c, const CompareRules& rules) {
    return c == ' ' || (c == '\t' && rules.tabs_blank);
}

unsigned char folded(unsigned char c, const CompareRules& rules) {
    return rules.ignore_case && c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
}

// Takes line `side.line` from the 1-based `column` on, cut at the last column, with the
// leading and trailing blanks dropped as the switches say. `following`: the line after the
// one taken before, which the list's own cursor reaches in one step.
void load_line(CompareSide& side, int column, const CompareRules& rules, bool following = false) {
    if (side.line > side.count) return;
    std::int32_t length = 0;
    const char* data = following && side.placed && side.own_list
                           ? storage::next_item(side.list, &length)
                           : nullptr;
    side.data = data ? data : storage::get_item(side.list, side.line, &length);
    side.placed = true;
    int end = length;
    if (rules.last_column != 0 && side.utf8) {
        // The last column counts display columns: the characters in front of it are kept.
        const std::string_view text(side.data, static_cast<std::size_t>(length));
        end = std::min(end, static_cast<int>(platform::offset_at_display_column(
                                text, static_cast<std::size_t>(rules.last_column))));
    } else if (rules.last_column != 0) {
        end = std::min(end, rules.last_column);
    }
    int start = std::clamp(column - 1, 0, end);
    const auto* bytes = reinterpret_cast<const unsigned char*>(side.data);
    if (rules.ignore_leading) {
        while (start < end && blank(bytes[start], rules))
            ++start;
    }
    if (rules.ignore_trailing) {
        while (end > start && blank(bytes[end - 1], rules))
            --end;
    }
    side.start = start;
    side.end = end;
}

void next_line(CompareSide& side, const CompareRules& rules) {
    ++side.line;
    load_line(side, 1, rules, true);
}

bool remainder_blank(const CompareSide& side, const CompareRules& rules) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(side.data);
    for (int i = side.start; i < side.end; ++i) {
        if (!blank(bytes[i], rules)) return false;
    }
    return true;
}

// The character at offset `i` of a side's line and its length in bytes.
char32_t character_at(const CompareSide& side, int i, int& length) {
    const auto byte = static_cast<unsigned char>(side.data[i]);
    length = 1;
    if (!side.utf8) return platform::cp1252_code_point(byte);
    if (byte < 0x80) return byte;
    std::size_t n = 0;
    const char32_t ch =
        platform::code_point_at(std::string_view(side.data, static_cast<std::size_t>(side.end)),
                                static_cast<std::size_t>(i), n);
    length = static_cast<int>(n);
    return ch;
}

// The start of the character (cluster) of a UTF-8 side that holds offset `i`.
int character_start(const CompareSide& side, int i) {
    if (!side.utf8) return i;
    return static_cast<int>(
        platform::cluster_start(std::string_view(side.data, static_cast<std::size_t>(side.end)),
                                static_cast<std::size_t>(i)));
}

// find_difference where a UTF-8 text takes part: character by character.
bool find_character_difference(const CompareSide& a, const CompareSide& b,
                               const CompareRules& rules, int& at_a, int& at_b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a.data);
    const auto* y = reinterpret_cast<const unsigned char*>(b.data);
    int i = a.start;
    int j = b.start;
    while (true) {
        if (rules.ignore_spaces) {
            while (i < a.end && blank(x[i], rules))
                ++i;
            while (j < b.end && blank(y[j], rules))
                ++j;
        }
        if (i >= a.end || j >= b.end) break;
        int length_a = 1;
        int length_b = 1;
        char32_t ca = character_at(a, i, length_a);
        char32_t cb = character_at(b, j, length_b);
        if (rules.ignore_case) {
            ca = search::fold_code_point(ca);
            cb = search::fold_code_point(cb);
        }
        if (ca != cb && !(blank(x[i], rules) && blank(y[j], rules))) break;
        i += length_a;
        j += length_b;
    }
    at_a = character_start(a, i);
    at_b = character_start(b, j);
    return i < a.end || j < b.end;
}

// The offsets of the first difference of the two remainders, or false when they are equal.
bool find_difference(const CompareSide& a, const CompareSide& b, const CompareRules& rules,
                     int& at_a, int& at_b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a.data);
    const auto* y = reinterpret_cast<const unsigned char*>(b.data);
    int i = a.start;
    int j = b.start;
    // The same bytes are equal whatever the switches say, when both texts have one form.
    if (a.utf8 == b.utf8 && a.end - i == b.end - j && std::equal(x + i, x + a.end, y + j))
        return false;
    if (a.utf8 || b.utf8) return find_character_difference(a, b, rules, at_a, at_b);
    while (true) {
        if (rules.ignore_spaces) {
            while (i < a.end && blank(x[i], rules))
                ++i;
            while (j < b.end && blank(y[j], rules))
                ++j;
        }
        if (i >= a.end || j >= b.end) break;
        if (folded(x[i], rules) != folded(y[j], rules) &&
            !(blank(x[i], rules) && blank(y[j], rules))) {
            break;
        }
        ++i;
        ++j;
    }
    at_a = i;
    at_b = j;
    return i < a.end || j < b.end;
}

// The start of a compare in a window: its cursor, one column further on a repeated compare.
CompareSide start_side(storage::ItemList* list, Position cursor, bool repeated,
                       const CompareRules& rules, bool utf8) {
    CompareSide side;
    side.list = list;
    side.count = storage::item_count(list);
    side.line = std::clamp(cursor.line, 1, std::max(side.count, 1));
    side.utf8 = utf8;
    int column = std::max(cursor.column, 1);
    if (repeated && utf8 && side.line <= side.count) {
        // One character further.
        std::int32_t length = 0;
        const char* data = storage::get_item(list, side.line, &length);
        const std::string_view text(data, static_cast<std::size_t>(length));
        column = static_cast<std::size_t>(column - 1) < text.size()
                     ? static_cast<int>(
                           platform::next_cluster(text, static_cast<std::size_t>(column - 1))) +
                           1
                     : column + 1;
    } else if (repeated) {
        ++column;
    }
    load_line(side, column, rules);
    return side;
}

// Unless blocks are persistent, the other window loses its block as the current one does.
void cancel_other_block(WindowRecord& other) {
    Engine& e = engine();
    if (e.options.block_persistent) return;
    if (!block_marked_at(other.block_begin, other.block_end, e.options.block_kind,
                         e.options.last_column, storage::item_count(other.list))) {
        return;
    }
    other.block_begin = {};
    other.block_end = {};
    if (e.screen && other.child) e.screen->request_repaint(other, true);
}

// Puts the cursor of the window of record `number` (not the current one) on (line, column),
// scrolling its view as it would scroll were it current.
void place_other_cursor(int number, int line, int column) {
    Engine& e = engine();
    const EngineValues saved_values = e.values;
    const int saved_window = e.current_window;
    const std::string saved_name = e.current_name;
    const int sign = e.current_window < 0 ? -1 : 1;
    make_current(sign * number);
    load_view(sign * number);
    place_view(line, column);
    WindowRecord& rec = e.windows[number];
    rec.top = e.values.top;
    rec.left = e.values.left;
    rec.cursor = {line, column, 0};
    e.values = saved_values;
    e.current_window = saved_window;
    e.current_name = saved_name;
    if (e.screen && rec.child) e.screen->request_repaint(rec, true);
}

std::string end_message(bool current_ended, bool other_ended, const std::string& current_name,
                        const std::string& other_name) {
    if (current_ended && other_ended) return "No difference until end of files";
    // A long name loses its middle: the file's own name at its end says which text ended.
    return platform::format_name("No difference until end of file \"%-.46s\"",
                                 current_ended ? current_name : other_name);
}

} // namespace

void compare_windows(int previous) {
    Engine& e = engine();
    EngineValues& v = e.values;
    cancel_block();
    if (used_windows() < 2 || !v.list || !e.windows[2].list) {
        show_message("Needs 2 windows to compare !");
        return;
    }
    save_view(1, v.top, v.row, v.left, v.col);
    WindowRecord& other = e.windows[2];
    cancel_other_block(other);

    const Options& o = e.options;
    CompareRules rules;
    rules.ignore_leading = o.compare_ignore_leading != 0;
    rules.ignore_trailing = o.compare_ignore_trailing != 0;
    rules.ignore_spaces = o.compare_ignore_spaces != 0;
    rules.ignore_empty = o.compare_ignore_empty != 0;
    rules.ignore_case = o.ignore_case != 0;
    rules.tabs_blank = o.keep_tabs != 0;
    rules.last_column = o.last_column;

    const bool repeated = previous == WINDOW_C;
    CompareSide a =
        start_side(v.list, {cursor_line(), cursor_column(), 0}, repeated, rules, utf8_text());
    CompareSide b = start_side(other.list, other.cursor, repeated, rules, record_utf8(2));
    a.own_list = b.own_list = a.list != b.list;
    const auto interrupt = e.hooks.interrupt_requested;
    int lines = 0;
    while (true) {
        if (rules.ignore_empty) {
            while (a.line <= a.count && remainder_blank(a, rules))
                next_line(a, rules);
            while (b.line <= b.count && remainder_blank(b, rules))
                next_line(b, rules);
        }
        const bool a_ended = a.line > a.count;
        const bool b_ended = b.line > b.count;
        if (a_ended || b_ended) {
            show_message(end_message(a_ended, b_ended, e.current_name, other.name).c_str());
            return;
        }
        int at_a = 0;
        int at_b = 0;
        if (find_difference(a, b, rules, at_a, at_b)) {
            place_other_cursor(2, b.line, at_b + 1);
            show_position(a.line, at_a + 1, true);
            show_message("Difference");
            return;
        }
        next_line(a, rules);
        next_line(b, rules);
        // An interrupted compare leaves both cursors where they were.
        if (++lines >= kLinesPerCheck) {
            lines = 0;
            if (interrupt && interrupt()) {
                stop_execution(true);
                beep();
                return;
            }
            a.placed = b.placed = false;
        }
    }
}

void cmd_window_compare(CommandContext& context) {
    compare_windows(context.previous);
}

} // namespace ko::engine
