/*
 * Holds the single search state kept between commands and restores it from the settings store,
 * converting the saved search text or compiling it as a regular expression.
 */
#include "engine/search_state.hpp"

#include "engine/engine_state.hpp"
#include "engine/find_dialog.hpp"
#include "search/escape_syntax.hpp"

namespace ko::engine {

namespace {

SearchState g_search_state;

} // namespace

SearchState& search_state() {
    return g_search_state;
}

void reset_search_state() {
    g_search_state = SearchState{};
}

void restore_search(const std::string& search_text, const std::string& replacement_text,
                    const std::string& replace_options, bool regex,
                    const std::vector<std::string>& history) {
    SearchState& s = g_search_state;
    // Both texts are cut to kFindTextLength bytes.
    s.search_text = search_text.substr(0, kFindTextLength);
    s.replacement_text = replacement_text.substr(0, kFindTextLength);
    s.replace_options = normalised_replace_options(replace_options);
    s.history.clear();
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        enter_history(s.history, *it);
    // A restored search is always a find kind: regex gives kKindFindExpression even for an empty
    // text.
    s.kind = regex ? kKindFindExpression : s.search_text.empty() ? kKindNone : kKindFindString;
    s.expression.reset();
    s.search_bytes.clear();
    s.replacement_bytes = search::decode_escapes(s.replacement_text);
    if (s.search_text.empty()) return;
    if (!regex) {
        s.search_bytes = search::decode_escapes(s.search_text);
        return;
    }
    // The compile error text is collected here but never read, so a failed expression is dropped
    // without a message.
    std::string error;
    s.expression =
        search::compile_expression(s.search_text, engine().options.ignore_case != 0, error);
}

} // namespace ko::engine
