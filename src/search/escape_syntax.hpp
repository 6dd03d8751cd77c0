#pragma once
// The escape syntax of search and replacement strings of the string kinds: "\t", "\x41",
// "\0101", "\101" and the like become the bytes they name.

#include <string>
#include <string_view>

namespace ko::search {

// The bytes a typed search or replacement text stands for. A backslash that introduces
// nothing known stays as written ("\q" is backslash and "q"); "\x" without a hexadecimal
// digit drops the backslash and keeps the "x".
std::string decode_escapes(std::string_view text);

// The stored form of control characters in the escape display mode: every byte below 32
// becomes ESC followed by the byte plus 64.
std::string escape_display_form(std::string_view bytes);

} // namespace ko::search
