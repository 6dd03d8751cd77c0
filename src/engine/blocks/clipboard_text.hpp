#pragma once
// The clipboard holds Unicode. A UTF-8 text gives and takes it as it is; an 8-bit text holds
// Windows-1252 bytes, which these turn into characters and back through the table the
// display uses.

#include <string>
#include <string_view>

namespace ko::engine {

// The UTF-8 form of Windows-1252 bytes (each byte one character).
std::string cp1252_bytes_to_utf8(std::string_view bytes);
// The Windows-1252 bytes of UTF-8 clipboard text. A character the table has no byte for
// becomes "?" and clears `all_ansi`; bytes that are no UTF-8 pass as they are.
std::string utf8_to_cp1252_bytes(std::string_view utf8, bool& all_ansi);
// The number of characters of UTF-8 `utf8` that Windows-1252 has no byte for.
std::size_t characters_without_byte(std::string_view utf8);
// The message refusing a paste of `count` such characters into an 8-bit text.
std::string no_byte_paste_message(std::size_t count);
// `utf8` with each byte that begins no well-formed sequence taken as its Windows-1252
// character, so that what goes into a UTF-8 text is valid UTF-8.
std::string well_formed_utf8(std::string_view utf8);
// The raw UTF-16LE bytes of UTF-8 text, for a paste in binary mode.
std::string utf8_to_utf16le(std::string_view utf8);
// Every LF and CR LF line end of `text` as `eol`.
std::string with_line_ends(std::string_view text, std::string_view eol);

} // namespace ko::engine
