#include "engine/search/hit_marks.hpp"

#include <time.h>

#include <string>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/window_rows.hpp"
#include "engine/search/cmd_match_list.hpp"
#include "engine/search/search_state.hpp"
#include "engine/typing/line_edit.hpp"
#include "search/search_lines.hpp"

namespace ko::engine {

namespace {

// Lines longer than this are drawn without their hits: marking them would cost a key's time
// on every repaint.
constexpr std::size_t kLongestMarkedLine = 1 << 20;
// What one paint may spend on the matches of an expression in long lines before it gives up.
constexpr std::int64_t kMarkingBudgetMs = 40;

std::int64_t now_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// The line search for the screen, made again when the search or its options changed; null
// when there is nothing to mark.
search::LineSearch* hits_search(bool utf8) {
    SearchState& s = search_state();
    const Options& o = engine().options;
    if (s.kind == kKindNone || s.search_text.empty()) return nullptr;
    std::string made_from =
        std::to_string(s.kind) + (utf8 ? "u" : "b") + static_cast<char>('0' + o.ignore_case) +
        static_cast<char>('0' + o.find_word) + static_cast<char>('0' + o.keep_tabs) +
        static_cast<char>('0' + o.escape_display) + (tab_runs_flow() ? "t" : "-") + s.search_text;
    if (made_from == s.shown_hits_made_from && (s.shown_hits || s.shown_hits_gave_up))
        return s.shown_hits_gave_up ? nullptr : s.shown_hits.get();
    s.shown_hits.reset();
    s.shown_hits_gave_up = false;
    s.shown_hits_made_from = made_from;
    // Quietly: an expression that does not compile was reported when it was searched for.
    search::SearchRequest request;
    if (!line_search_request(request, utf8, false)) return nullptr;
    if (is_expression_kind(s.kind) && !request.expression) return nullptr;
    s.shown_hits = std::make_shared<search::LineSearch>(request);
    // A match that runs long is abandoned once the paint's time is up (its matcher stops).
    s.shown_hits->set_stop([] { return now_ms() > search_state().shown_hits_deadline_ms; });
    return s.shown_hits.get();
}

} // namespace

void mark_search_hits(WindowRows& window) {
    if (!engine().options.show_hits || !window.rows) return;
    search::LineSearch* line_search = hits_search(window.utf8);
    if (!line_search) return;
    SearchState& s = search_state();
    s.shown_hits_deadline_ms = now_ms() + kMarkingBudgetMs;
    std::string copy;
    std::vector<search::HitRange> hits;
    std::vector<FacedRange> ranges;
    const int row_count = static_cast<int>(window.rows->size());
    for (int r = 0; r < row_count; ++r) {
        const int line = window.top + r + 1;
        if (line > window.line_count) break;
        const std::string_view text = window_line(window, line, copy);
        if (text.empty() || text.size() > kLongestMarkedLine) continue;
        const bool found = line_search->find_all(text, hits);
        if (line_search->stopped()) {
            s.shown_hits_gave_up = true;
            s.shown_hits.reset();
            return;
        }
        if (!found) continue;
        ranges.clear();
        const bool caret_line = window.current && window.caret.line == line;
        const int caret = window.caret.column - 1;
        for (const search::HitRange& hit : hits) {
            if (hit.length <= 0) continue;
            const bool at_caret =
                caret_line && caret >= hit.offset && caret < hit.offset + hit.length;
            ranges.push_back({hit.offset, hit.offset + hit.length,
                              at_caret ? Face::current_hit : Face::search_hit});
        }
        paint_ranges(window, r, text, ranges);
        if (window.current && !ranges.empty()) window.follows_caret = true;
    }
}

void install_hit_marks() {
    engine().hooks.mark_search_hits = mark_search_hits;
}

bool shows_hits() {
    return engine().options.show_hits != 0;
}

void cmd_toggle_hits(CommandContext& /*context*/) {
    Options& o = engine().options;
    o.show_hits = o.show_hits ? 0 : 1;
    show_message(o.show_hits ? "Search hits are shown" : "Search hits are not shown");
    if (Screen* s = engine().screen) s->update_check_marks();
    if (Screen* s = engine().screen; s && current_record() > 0)
        s->request_repaint(engine().windows[current_record()], false);
}

} // namespace ko::engine
