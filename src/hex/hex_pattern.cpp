/*
 * Turns the texts typed at the hex search prompts into bytes and checks the options answer.
 * convert_pattern expands escapes first and then handles each field differently. In the hex field
 * it reads the expanded text as digit pairs. In the ASCII field it either keeps the typed bytes or
 * maps each character to its Windows-1252 byte before expanding. The message functions turn a
 * PatternBytes error into the text to show, and parse_search_options builds SearchOptions letter
 * by letter.
 */
#include "hex/hex_pattern.hpp"

#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "search/escape_syntax.hpp"

namespace ko::hex {

namespace {

// Case-insensitive; -1 for any other character, which convert_pattern reports as non_hex_digit.
int hex_digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string expand_escapes(std::string_view text) {
    return search::decode_escapes(text);
}

std::string no_byte_pattern_message(char32_t ch) {
    return platform::code_point_name(ch) +
           " has no byte in Windows-1252: give its bytes in the HEX field";
}

PatternBytes convert_pattern(std::string_view text, PatternField field, bool utf8_bytes) {
    PatternBytes result;
    if (field == PatternField::ascii) {
        // The text is kept as its own bytes when UTF-8 bytes are wanted, when it is pure ASCII
        // (the same bytes in both encodings), or when it is not valid UTF-8 (raw bytes already).
        if (utf8_bytes || platform::is_ascii(text) || !platform::is_valid_utf8(text)) {
            result.bytes = expand_escapes(text);
            return result;
        }
        std::string bytes;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t length = 0;
            const char32_t ch = platform::code_point_at(text, i, length);
            const int byte = platform::cp1252_byte(ch);
            // Stops at the first character without a byte; result.bytes stays empty, since the
            // converted bytes are only in the local string.
            if (byte < 0) {
                result.error = PatternError::no_byte;
                result.refused = ch;
                return result;
            }
            bytes += static_cast<char>(byte);
            i += length;
        }
        result.bytes = expand_escapes(bytes);
        return result;
    }
    // Escapes are expanded before the digits are read, so an escape may itself produce digit
    // characters.
    std::string expanded = expand_escapes(text);
    result.bytes.reserve(expanded.size() / 2);
    std::size_t at = 0;
    while (at < expanded.size()) {
        const int high = hex_digit_value(expanded[at]);
        if (high < 0) {
            result.error = PatternError::non_hex_digit;
            return result;
        }
        // The digit check comes first: "G" gives non_hex_digit, while "123" converts "12" to one
        // byte and then reports odd_digits.
        if (at + 1 >= expanded.size()) {
            result.error = PatternError::odd_digits;
            return result;
        }
        const int low = hex_digit_value(expanded[at + 1]);
        if (low < 0) {
            result.error = PatternError::non_hex_digit;
            return result;
        }
        // For example, "4F": 4 * 16 + 15 = 79, byte 0x4F.
        result.bytes.push_back(static_cast<char>(high * 16 + low));
        at += 2;
    }
    return result;
}

std::string_view search_pattern_message(PatternError error) {
    switch (error) {
    case PatternError::non_hex_digit:
        return kNonHexSearchMessage;
    case PatternError::odd_digits:
        return kOddSearchDigitsMessage;
    case PatternError::no_byte: // named with its character by no_byte_pattern_message
    case PatternError::none:
        break;
    }
    return {};
}

std::string_view replacement_message(const PatternBytes& replacement, std::size_t search_length) {
    // The order matters. Replacement "123" against a 1-byte search has one converted byte, so the
    // sizes match and odd_digits is reported. Against a 2-byte search, the size message wins.
    if (replacement.error == PatternError::non_hex_digit) return kNonHexReplaceMessage;
    if (replacement.bytes.size() != search_length) return kReplaceSizeMessage;
    if (replacement.error == PatternError::odd_digits) return kOddReplaceDigitsMessage;
    return {};
}

OptionsCheck parse_search_options(std::string_view answer, bool block_marked) {
    OptionsCheck check;
    // Both flags are found over the whole answer first, so "*?" and "?*" are both refused at their
    // first star or question mark.
    const bool has_star = answer.find('*') != std::string_view::npos;
    const bool has_question = answer.find('?') != std::string_view::npos;
    for (const char c : answer) {
        switch (c) {
        case '*':
        case '?':
            if (has_star && has_question) {
                check.message = kEitherOptionMessage;
                return check;
            }
            (c == '*' ? check.options.replace_all : check.options.ask_each) = true;
            // The letters are recorded in typed order; a repeated letter is appended again.
            check.options.text.push_back(c);
            break;
        case 'b':
        case 'B':
            if (!block_marked) {
                check.message = kMarkBlockMessage;
                return check;
            }
            check.options.in_block = true;
            check.options.text.push_back('B');
            break;
        default:
            // Any other character, a blank included, refuses the answer with that character
            // quoted.
            check.message = "\"";
            check.message.push_back(c);
            check.message += "\": Unknown option !";
            return check;
        }
    }
    return check;
}

} // namespace ko::hex
