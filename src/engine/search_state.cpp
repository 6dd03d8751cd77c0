#include "engine/search_state.hpp"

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

} // namespace ko::engine
