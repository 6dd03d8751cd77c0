#pragma once
// The match lists as commands: LISTOC, FILE_F and a find whose scope is list all or find in
// files open a result window and fill it; a result window's choice of an entry and its save
// come back as MATCH_CHOOSE and MATCH_SAVE.

#include <cstddef>
#include <memory>

#include "engine/core/dispatch_table.hpp"
#include "engine/search/match_list.hpp"

namespace ko::search {
struct SearchRequest;
}

namespace ko::engine {

// The line search of the current search text and options for a text of the given form: false
// when there is no search text or it cannot be prepared (`shown`: what went wrong is shown, as
// a command shows it; else nothing is said).
bool line_search_request(search::SearchRequest& request, bool utf8, bool shown = true);

// Lists the hits of the current search text for the current scope (2: find in files, else
// the current file) in a new result window; the scope returns to 0.
void list_matches();
// The end of a listing: the message line cleared and a beep.
void end_of_listing(MatchList& list);
// "Searching in "<file>"" while a find in files runs (nothing when it has ended).
void show_listing_progress(const MatchList& list);

// A result window asks for entry `index` (MATCH_CHOOSE) or for its list to be saved
// (MATCH_SAVE): stores the request for the command that follows.
void request_match_action(const std::shared_ptr<MatchList>& list, std::size_t index);

void cmd_listoc(CommandContext& context);        // LISTOC
void cmd_find_in_files(CommandContext& context); // FILE_F
void cmd_match_choose(CommandContext& context);  // MATCH_CHOOSE
void cmd_match_save(CommandContext& context);    // MATCH_SAVE

} // namespace ko::engine
