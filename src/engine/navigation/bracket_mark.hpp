#pragma once
// The screen's mark of the bracket that matches the one at the caret (or just before it), in
// the current window: looked for among the rows shown only, and within a bounded number of
// bytes, so that no key waits for it.

namespace ko::engine {

struct WindowRows;

void mark_bracket(WindowRows& window);
void install_bracket_mark();

// The option on and off (SHOW_BRACKET), and its check mark.
struct CommandContext;
void cmd_toggle_bracket(CommandContext& context);
bool shows_bracket();

} // namespace ko::engine
