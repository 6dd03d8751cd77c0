#pragma once
// Text between the terminal and the editor: the terminal speaks UTF-8, the texts hold
// Windows-1252 bytes; the terminal's own clipboard is set with OSC 52.

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::term {

// Bytes of the UTF-8 sequence that `lead` begins (2 … 4), or 0 when it begins none.
int utf8_sequence_length(unsigned char lead);
// Bytes of the complete, well-formed UTF-8 sequence at the start of `text` (2 … 4), or 0:
// a byte that begins no such sequence stands for itself and takes no byte after it.
std::size_t utf8_sequence_at(std::string_view text);
// The Windows-1252 byte (80h … FFh) that the UTF-8 sequence stands for, or −1 when the
// character has none.
int cp1252_from_utf8(std::string_view sequence);
// The Windows-1252 bytes of a UTF-8 text; characters without a byte become "?". ASCII and
// bytes that begin no well-formed sequence pass as they are, one by one.
std::string utf8_to_cp1252(std::string_view text);
// The Windows-1252 text as UTF-8 (control characters kept).
std::string cp1252_text_to_utf8(std::string_view text);

// The OSC 52 sequence that puts `text` (UTF-8) on the terminal's clipboard.
std::string osc52_sequence(std::string_view text);

} // namespace ko::term
