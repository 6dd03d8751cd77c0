#pragma once
// The typed search and replacement texts in the form of the text they are used on. Answers
// to prompts come as UTF-8 (scripts, the window's dialogs); an answer that is not valid UTF-8
// holds Windows-1252 bytes, as the terminal's prompt gives them outside a UTF-8 setting.

#include <string>
#include <string_view>

namespace ko::engine {

// `typed` for a UTF-8 text (`utf8`) or an 8-bit (Windows-1252) text. False, with the first
// character that has no byte in `refused`, when an 8-bit text cannot hold it.
bool typed_text_in_form(std::string_view typed, bool utf8, std::string& out, char32_t& refused);

// The bytes an escape gave for a UTF-8 text as whole characters: a byte that begins no
// character stands for its Windows-1252 character, so that no hit or replacement splits one.
std::string whole_characters(std::string_view bytes);

// At most `bytes` bytes of `text` for a message; a UTF-8 text is cut between characters.
std::string cut_at_character(std::string_view text, std::size_t bytes);

// The bytes of an 8-bit line as the UTF-8 form of their Windows-1252 characters.
std::string eight_bit_to_utf8(std::string_view bytes);

} // namespace ko::engine
