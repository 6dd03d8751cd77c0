#pragma once
// What the hex search remembers for the whole run of the program, so that NEXTSTR and the
// next prompts see the last pattern, replacement and options.

#include "hex/hex_pattern.hpp"

#include <string>

namespace ko::hex {

struct HexSearchState {
    std::string search_text;                       // as typed at the search prompt
    PatternField search_field = PatternField::hex; // the field it was typed in
    std::string search_bytes;                      // the pattern; empty: nothing to search
    std::string replace_text;                      // empty: find only
    PatternField replace_field = PatternField::hex;
    std::string replace_bytes;
    SearchOptions options;
};

// The one search state of the program.
HexSearchState& hex_search_state();
// Forgets pattern, replacement and options (a fresh program run; tests).
void reset_hex_search_state();

} // namespace ko::hex
