#pragma once
// Texts made to fit a line that is too short for them: the middle goes, so that the start of
// a message and the end of a path (the file's own name) stay in sight.

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::engine {

// The mark that stands for what was left out.
inline constexpr std::string_view kLeftOut = "...";

// `text` when it fits `width` characters; otherwise at most `width` characters. When the text
// quotes a name ("Reading file \"/a/b/c.txt\"") and shortening the name alone is enough,
// only the name loses its middle; otherwise the whole text does.
std::string shorten_in_middle(std::string_view text, std::size_t width);

} // namespace ko::engine
