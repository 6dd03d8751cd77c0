/*
 * Keeps the one search state in a file-local global; reset assigns a default-built state.
 */
#include "hex/hex_search_state.hpp"

namespace ko::hex {

namespace {

HexSearchState g_state;

} // namespace

HexSearchState& hex_search_state() {
    return g_state;
}

void reset_hex_search_state() {
    g_state = HexSearchState{};
}

} // namespace ko::hex
