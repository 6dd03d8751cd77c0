#pragma once
// Texts made to fit a line that is too short for them: the middle goes, so that the start of
// a message and the end of a path (the file's own name) stay in sight.

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::platform {

// The mark that stands for what was left out.
inline constexpr std::string_view kLeftOut = "...";

// `text` when it fits `width` characters; otherwise at most `width` characters. When the text
// quotes a name ("Reading file \"/a/b/c.txt\"") and shortening the name alone is enough,
// only the name loses its middle; otherwise the whole text does.
std::string shorten_in_middle(std::string_view text, std::size_t width);

// `text` in at most `cells` cells of a screen: as shorten_in_middle, where a text of UTF-8
// characters counts the cells they take (a wide character two) and any other one byte a cell.
std::string shorten_to_cells(std::string_view text, std::size_t cells);

// A message line in at most `cells` cells: a message that quotes a name is shortened as
// shorten_to_cells, so that the end of the name stays in sight; another one (a prompt's list
// of choices, read from its start) loses its end, never a part of a character.
std::string fit_message(std::string_view text, std::size_t cells);

// `name` in at most `width` characters: whole when it fits, otherwise without its middle,
// keeping the file's own name (behind the last "/") where it can.
std::string shorten_name(std::string_view name, std::size_t width);

// A message or question with one file name: `format`'s name conversion ("%-.Ns" or "%.Ns",
// N the room the line has for the name) filled with `name` shortened in the middle to N
// characters, so that the rest of the text (the question) always stays whole. "%%" gives "%".
std::string format_name(std::string_view format, std::string_view name);

} // namespace ko::platform
