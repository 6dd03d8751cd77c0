/*
 * Marks, on screen, the bracket that matches the one at or just before the caret in the current
 * window. `install_bracket_mark` puts `mark_bracket` into the engine's hooks. The search runs
 * through `bracket_pair_at`, limited to the lines the window shows and to `kPartnerBytes` bytes
 * walked, and the partner's single cell is painted with the bracket face. `cmd_toggle_bracket`
 * flips the option, reports the new state, updates the check marks and repaints the current window
 * so the mark appears or goes.
 */
#include "engine/navigation/bracket_mark.hpp"

#include <string>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/navigation.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/window_rows.hpp"

namespace ko::engine {

namespace {

// Bytes walked at most for the partner: a screen of long lines stays well under a millisecond.
constexpr long long kPartnerBytes = 256 * 1024;

} // namespace

void mark_bracket(WindowRows& window) {
    // Nothing is marked while the option is off, or without a current window, its rows or a caret
    // on a real line.
    if (!engine().options.show_bracket || !window.current || !window.rows || window.caret.line < 1)
        return;
    const int rows = static_cast<int>(window.rows->size());
    const PartnerLimits limits{window.top + 1, window.top + rows, kPartnerBytes};
    const std::optional<BracketPair> pair =
        bracket_pair_at(window.caret.line, window.caret.column, &limits);
    if (!pair) return;
    const int row = pair->partner.line - window.top - 1;
    std::string copy;
    const std::string_view text = window_line(window, pair->partner.line, copy);
    // Columns are 1-based and the paint range is half-open, so the range covers the partner's one
    // byte.
    const int at = pair->partner.column - 1;
    paint_ranges(window, row, text, {{at, at + 1, Face::bracket}});
    window.follows_caret = true;
}

bool shows_bracket() {
    return engine().options.show_bracket != 0;
}

void cmd_toggle_bracket(CommandContext& /*context*/) {
    Options& o = engine().options;
    o.show_bracket = o.show_bracket ? 0 : 1;
    show_message(o.show_bracket ? "Matching bracket is shown" : "Matching bracket is not shown");
    if (Screen* s = engine().screen) {
        s->update_check_marks();
        // Only a positive current record names a window to repaint; the repaint makes the mark
        // appear or vanish at once.
        if (current_record() > 0) s->request_repaint(engine().windows[current_record()], false);
    }
}

void install_bracket_mark() {
    engine().hooks.mark_bracket = mark_bracket;
}

} // namespace ko::engine
