/*
 * Owns the program's single Engine and its teardown, and derives the current record's index and
 * the cursor's text position from that state.
 */
#include "engine/core/engine_state.hpp"

#include <cstdlib>

#include "engine/learn/learn_buffer.hpp"
#include "engine/search/search_state.hpp"

namespace ko::engine {

namespace {

// The one engine of the program.
Engine g_engine;

} // namespace

Engine& engine() {
    return g_engine;
}

void reset_engine() {
    Engine& e = g_engine;
    // Walks records 1 to kMaxWindows; an undo list is freed only when the free hook is set, and a
    // text list shared by several records is destroyed once, at the last record holding it.
    for (int i = 1; i <= kMaxWindows; ++i) {
        WindowRecord& rec = e.windows[i];
        if (rec.undo_list && e.hooks.free_undo_list) e.hooks.free_undo_list(rec.undo_list);
        if (!rec.list) continue;
        bool shared_later = false;
        for (int j = i + 1; j <= kMaxWindows; ++j) {
            if (e.windows[j].list == rec.list) shared_later = true;
        }
        if (!shared_later) storage::destroy_list(rec.list);
    }
    g_engine = Engine{};
    reset_search_state();
    reset_learn_buffer();
}

int current_record() {
    return std::abs(g_engine.current_window);
}

WindowRecord& current_window_record() {
    return g_engine.windows[current_record()];
}

int cursor_line() {
    return g_engine.values.top + g_engine.values.row;
}

int cursor_column() {
    return g_engine.values.left + g_engine.values.col;
}

} // namespace ko::engine
