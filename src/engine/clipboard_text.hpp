#pragma once
// The clipboard holds Unicode; the texts hold Windows-1252 bytes. These turn one into the
// other through the table the display uses.

#include <string>
#include <string_view>

namespace ko::engine {

// The UTF-8 form of Windows-1252 bytes (each byte one character).
std::string cp1252_bytes_to_utf8(std::string_view bytes);
// The Windows-1252 bytes of UTF-8 clipboard text. A character the table has no byte for
// becomes "?" and clears `all_ansi`; bytes that are no UTF-8 pass as they are.
std::string utf8_to_cp1252_bytes(std::string_view utf8, bool& all_ansi);
// The raw UTF-16LE bytes of UTF-8 text, for a paste in binary mode.
std::string utf8_to_utf16le(std::string_view utf8);
// Every LF and CR LF line end of `text` as `eol`.
std::string with_line_ends(std::string_view text, std::string_view eol);

} // namespace ko::engine
