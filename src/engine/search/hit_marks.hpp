#pragma once
// The screen's marks of the last search: every hit on the rows shown in the search-hit face,
// the hit at the caret in the current-hit face, while the option is on.

namespace ko::engine {

struct WindowRows;

void mark_search_hits(WindowRows& window);
void install_hit_marks();

// The option on and off (SHOW_HITS), and its check mark.
struct CommandContext;
void cmd_toggle_hits(CommandContext& context);
bool shows_hits();

} // namespace ko::engine
