/*
 * Parses digit strings and the character codes typed at prompts. read_digits is the shared core:
 * it reads leading digits in a base and checks them against a maximum. parse_decimal and
 * whole_number further require that the digits fill the whole text. parse_char_code takes a
 * literal byte, a caret control form or a backslash escape written as a letter, in hex, in octal
 * or in decimal.
 */
#include "engine/screen/number_text.hpp"

#include "platform/utf8.hpp"

namespace ko::engine {

namespace {

// 99 marks a non-digit. It exceeds every base used here, so read_digits stops at it.
int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// The code of a backslash followed by one letter, or −1.
int escape_letter(char c) {
    switch (c) {
    case '\\':
        return 92;
    case 'a':
        return 7;
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 'n':
        return 10;
    case 'r':
        return 13;
    case 't':
        return 9;
    case 'v':
        return 11;
    default:
        return -1;
    }
}

// A number of `base` filling all of `text`, from 0 to 255; −1 otherwise.
int whole_number(std::string_view text, int base) {
    // Example: "41" in base 16 gives 65, while "100" in base 16 exceeds 255 and gives −1.
    std::int64_t value = 0;
    const int read = read_digits(text, base, 255, value);
    if (read <= 0 || static_cast<std::size_t>(read) != text.size()) return -1;
    return static_cast<int>(value);
}

} // namespace

int read_digits(std::string_view text, int base, std::int64_t max, std::int64_t& value) {
    std::int64_t result = 0;
    int read = 0;
    for (char c : text) {
        const int digit = digit_value(c);
        if (digit >= base) break;
        // A digit above the maximum itself would make the quotient round towards zero.
        if (digit > max || result > (max - digit) / base) return -1;
        result = result * base + digit;
        ++read;
    }
    // On overflow, −1 comes back with `value` untouched. Example: with max 255, "256" fails at the
    // 6 because 25 > (255 − 6) / 10 = 24. When no digits are read, 0 comes back and `value` is
    // left as it was.
    if (read > 0) value = result;
    return read;
}

bool parse_decimal(std::string_view text, std::int64_t max, std::int64_t& value) {
    std::int64_t result = 0;
    const int read = read_digits(text, 10, max, result);
    if (read <= 0 || static_cast<std::size_t>(read) != text.size()) return false;
    value = result;
    return true;
}

int parse_char_code(std::string_view answer) {
    if (answer.empty()) return -1;
    if (answer.size() == 1) return static_cast<unsigned char>(answer[0]);
    if (answer[0] == '^') {
        if (answer.size() != 2) return -1;
        char x = answer[1];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (x < '?' || x > '_') return -1;
        // Examples: "^a" is upper-cased and gives 1, "^[" gives 27 and "^?" gives 127.
        return x == '?' ? 127 : x - 64;
    }
    if (answer[0] != '\\') return -1;
    const std::string_view rest = answer.substr(1);
    if (rest.size() == 1 && escape_letter(rest[0]) >= 0) return escape_letter(rest[0]);
    // "x" selects hex, a leading 0 selects octal ("\033" is 27), and anything else is decimal.
    // Each form must fill the rest of the answer and stay within 0–255.
    if (rest[0] == 'x') return whole_number(rest.substr(1), 16);
    if (rest[0] == '0') return whole_number(rest, 8);
    return whole_number(rest, 10);
}

char32_t answer_character(std::string_view answer) {
    // Only an answer whose first decoded character covers all of its bytes gives that code point;
    // a single byte or a longer text gives 0.
    if (answer.size() < 2) return 0;
    std::size_t length = 0;
    const char32_t ch = platform::decode_utf8(answer, 0, length);
    return length == answer.size() ? ch : 0;
}

} // namespace ko::engine
