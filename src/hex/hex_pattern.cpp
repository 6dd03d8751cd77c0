#include "hex/hex_pattern.hpp"

#include "search/escape_syntax.hpp"

namespace ko::hex {

namespace {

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

PatternBytes convert_pattern(std::string_view text, PatternField field) {
    PatternBytes result;
    std::string expanded = expand_escapes(text);
    if (field == PatternField::ascii) {
        result.bytes = std::move(expanded);
        return result;
    }
    result.bytes.reserve(expanded.size() / 2);
    std::size_t at = 0;
    while (at < expanded.size()) {
        const int high = hex_digit_value(expanded[at]);
        if (high < 0) {
            result.error = PatternError::non_hex_digit;
            return result;
        }
        if (at + 1 >= expanded.size()) {
            result.error = PatternError::odd_digits;
            return result;
        }
        const int low = hex_digit_value(expanded[at + 1]);
        if (low < 0) {
            result.error = PatternError::non_hex_digit;
            return result;
        }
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
    case PatternError::none:
        break;
    }
    return {};
}

std::string_view replacement_message(const PatternBytes& replacement, std::size_t search_length) {
    if (replacement.error == PatternError::non_hex_digit) return kNonHexReplaceMessage;
    if (replacement.bytes.size() != search_length) return kReplaceSizeMessage;
    if (replacement.error == PatternError::odd_digits) return kOddReplaceDigitsMessage;
    return {};
}

OptionsCheck parse_search_options(std::string_view answer, bool block_marked) {
    OptionsCheck check;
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
            check.message = "\"";
            check.message.push_back(c);
            check.message += "\": Unknown option !";
            return check;
        }
    }
    return check;
}

} // namespace ko::hex
