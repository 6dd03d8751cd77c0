#pragma once
// File names are bytes in the locale's encoding (UTF-8); texts, the message line and the
// prompts hold Windows-1252 bytes. A name crosses from one to the other only here: to be shown
// or edited as text, and back when an edited name is used as a file name.

#include <string>
#include <string_view>

namespace ko::platform {

// The name as text: each UTF-8 character becomes its Windows-1252 byte, or "?" when the code
// page has none; a byte that begins no well-formed sequence stays as it is.
std::string file_name_to_text(std::string_view name);
// The file name that a text (a typed or edited name) stands for: Windows-1252 as UTF-8.
std::string file_name_from_text(std::string_view text);

} // namespace ko::platform
