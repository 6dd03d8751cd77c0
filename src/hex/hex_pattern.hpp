#pragma once
// Turning the texts typed at the hex search prompts into bytes, and checking the options
// answer. Hex patterns are typed in the hex field as digit pairs; character patterns in the
// ASCII field. Both go through the escape syntax of the search strings first.

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::hex {

// The longest pattern a hex search accepts, in bytes.
constexpr std::size_t kMaxPatternBytes = 80;
// The longest text the search and replacement prompts take, in characters.
constexpr std::size_t kMaxPatternText = 256;
// The longest options answer, in characters.
constexpr std::size_t kMaxOptionsText = 10;

// Which field the pattern was typed in: digit pairs in the hex field, characters in the
// ASCII field.
enum class PatternField { hex, ascii };

enum class PatternError {
    none,
    non_hex_digit, // the hex field met a character that is no hex digit
    odd_digits,    // the hex field ended on a single digit
    no_byte,       // the ASCII field holds a character without a Windows-1252 byte
};

// The bytes of a typed pattern. When the conversion stops on an error, `bytes` holds the
// pairs converted before the stop: the length the replacement checks compare.
struct PatternBytes {
    std::string bytes;
    PatternError error = PatternError::none;
    char32_t refused = 0; // with no_byte: the character
};

// The escape expansion of a typed text (a zero byte produced by an escape does not end it;
// values above 255 are taken modulo 256).
std::string expand_escapes(std::string_view text);

// Escape-expands the text; in the hex field the result is then read two characters at a
// time as hex numbers. Prompts answer in UTF-8: the characters of an ASCII-field answer that
// is valid UTF-8 are searched as their UTF-8 bytes with `utf8_bytes` (the bytes are a UTF-8
// text's), otherwise as their Windows-1252 bytes, as the ASCII field shows and types them (a
// character without one: no_byte). An answer that is not valid UTF-8 holds bytes already.
PatternBytes convert_pattern(std::string_view text, PatternField field, bool utf8_bytes = false);

// "U+03B1 has no byte in Windows-1252: …": why an ASCII-field pattern was refused.
std::string no_byte_pattern_message(char32_t ch);

// The message for a search text that could not be converted, or "" when it converted.
std::string_view search_pattern_message(PatternError error);

// The message refusing a replacement text, or "" when it converted to the same length as
// the search bytes. The tests run in the order: a non-hex character in the hex field,
// lengths that differ, an odd number of digits.
std::string_view replacement_message(const PatternBytes& replacement, std::size_t search_length);

// The options answer made valid: "b" stored as "B", in the order typed.
struct SearchOptions {
    bool replace_all = false; // "*": replace every occurrence without asking
    bool ask_each = false;    // "?": go on to the next occurrence, asking each time
    bool in_block = false;    // "B": only inside the marked block
    std::string text;         // the answer as stored
};

struct OptionsCheck {
    SearchOptions options;
    std::string message; // why the answer is refused; empty when it was accepted
};

// Checks an options answer letter by letter. "*" and "?" exclude each other in either
// order; "B" needs a marked block.
OptionsCheck parse_search_options(std::string_view answer, bool block_marked);

// The messages of the hex search.
inline constexpr std::string_view kNonHexSearchMessage =
    "Non HEX digits in search string (switch to ASCII field)!";
inline constexpr std::string_view kOddSearchDigitsMessage = "Not an even number of digits!";
inline constexpr std::string_view kNonHexReplaceMessage =
    "Non HEX digits in replace string (switch to ASCII field)!";
inline constexpr std::string_view kReplaceSizeMessage =
    "Replace string must have the same size as search string!";
inline constexpr std::string_view kOddReplaceDigitsMessage = "Not an even number of digits !";
inline constexpr std::string_view kPatternTooLongMessage = "Searchstring too long !!";
inline constexpr std::string_view kEitherOptionMessage = "Use either ? OR *";
inline constexpr std::string_view kMarkBlockMessage = "First mark a block !";
inline constexpr std::string_view kSearchInterruptedMessage = "Search interrupted";
inline constexpr std::string_view kReadFailedMessage = "Unable to read sector";
inline constexpr std::string_view kWriteFailedMessage = "Sector could not be written on disk";

} // namespace ko::hex
