#pragma once
// The colours of a text's language on the screen: a pass over the rendered rows that gives the
// cells of keywords, strings, comments ... their faces. The language comes from the file's
// name or its "#!" line; a text is parsed when first shown and, after a change, parsed again
// from the one place where it changed (the parser keeps what the change did not touch). Texts
// larger than kLargestColouredText stay plain, so that no key waits for the parser.

#include <cstddef>

namespace ko::engine {

struct WindowRows;

inline constexpr std::size_t kLargestColouredText = 1u << 20;

void mark_syntax(WindowRows& window);
void install_syntax_marks();

// The option on and off (SYNTAX), and its check mark.
struct CommandContext;
void cmd_toggle_syntax(CommandContext& context);
bool colours_syntax();

} // namespace ko::engine
