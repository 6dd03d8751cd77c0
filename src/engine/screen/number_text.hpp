#pragma once
// Numbers typed by the user or given in settings, read with overflow detection: a value that
// does not fit is refused rather than wrapped.

#include <cstdint>
#include <string_view>

namespace ko::engine {

// Reads the digits of `base` at the front of `text` into `value` (at most `max`); returns how
// many characters were read, 0 when there is no digit, −1 when the value passes `max`.
int read_digits(std::string_view text, int base, std::int64_t max, std::int64_t& value);
// The whole text as one decimal number from 0 to `max` (no sign, no blanks); false otherwise.
bool parse_decimal(std::string_view text, std::int64_t max, std::int64_t& value);

// The character code of a CODE answer: "^x" (x from "?" to "_" after upper-casing), "\\",
// "\a" "\b" "\f" "\n" "\r" "\t" "\v", "\xhh", "\0ooo", "\ddd", or one character.
// −1 for anything else or a value outside 0 … 255.
int parse_char_code(std::string_view answer);

// The code point of an answer that is one UTF-8 character beyond ASCII (prompts answer in
// UTF-8: "é" comes as C3 A9), or 0 for any other answer.
char32_t answer_character(std::string_view answer);

} // namespace ko::engine
