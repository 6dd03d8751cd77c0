#pragma once
// Counting and spotting bytes in large blocks at memory speed, sixteen at a time: the line
// ends before a hit (its line number) and the high bytes that make a file more than ASCII.

#include <cstddef>
#include <string_view>

namespace ko::search {

// The line ends in bytes [from, to) of `bytes`: LF bytes, or with `crlf` only LF bytes right
// behind a CR. With `crlf` the byte at `from` ends no line of its own: `from` starts a line.
std::size_t count_line_ends(std::string_view bytes, std::size_t from, std::size_t to, bool crlf);

// Whether any of the bytes is 80h or above.
bool has_high_byte(std::string_view bytes);

} // namespace ko::search
