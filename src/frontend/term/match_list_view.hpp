#pragma once
// A match list as the terminal shows it: a box over the text with the list's title, a page
// of entries with the hits marked, the chosen entry marked with ">", and a line of help.
// Up, Down, Home and End move; Enter chooses the entry, S saves the list, Esc closes.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/search/match_list.hpp"
#include "frontend/term/terminal_host.hpp"

namespace ko::term {

struct MatchListView {
    std::shared_ptr<engine::MatchList> list;
    std::size_t selected = 0;
    std::size_t first = 0; // the entry on the first row of the page
};

// One row as drawn: its text, and per byte whether it shows a hit (reverse video). A row of
// `characters` holds UTF-8 characters, fitted to the width by the cells they take (a wide one
// two); another one byte a cell.
struct ViewRow {
    std::string text;
    std::vector<bool> hit;
    bool characters = false;
};

// The rows for a box `width` cells wide with `page` entry rows: title, entries, help.
std::vector<ViewRow> match_list_rows(MatchListView& view, int width, int page);

enum class ViewAction { none, choose, save, close, unhandled };
// Applies one key.
ViewAction match_list_key(MatchListView& view, const PromptKey& key, int page);

} // namespace ko::term
