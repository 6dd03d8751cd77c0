#include "search/case_folding.hpp"

namespace ko::search {

namespace {

bool is_letter(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z');
}

// The operators written as a backslash and a letter; any other letter after a backslash
// stands for itself.
bool is_letter_operator(unsigned char byte) {
    switch (byte) {
    case 'w':
    case 'W':
    case 's':
    case 'S':
    case 'b':
    case 'B':
        return true;
    default:
        return false;
    }
}

// A range from `low` to `high` that holds a letter of either case.
bool range_reaches_letters(unsigned char low, unsigned char high) {
    return !(high < 'A' || low > 'z' || (low > 'Z' && high < 'a'));
}

} // namespace

bool case_can_matter(std::string_view expression) {
    const std::size_t size = expression.size();
    for (std::size_t i = 0; i < size; ++i) {
        const auto byte = static_cast<unsigned char>(expression[i]);
        if (byte >= 0x80) return true;
        if (byte == '\\') {
            if (i + 1 >= size) return false;
            const auto next = static_cast<unsigned char>(expression[++i]);
            if (next >= 0x80 || (next >= '1' && next <= '9')) return true;
            if (is_letter(next) && !is_letter_operator(next)) return true;
            continue;
        }
        if (is_letter(byte)) return true;
        if (byte != '[') continue;
        // A bracket expression: "^" and a leading "]" belong to it; a backslash is an
        // ordinary byte inside.
        std::size_t j = i + 1;
        if (j < size && expression[j] == '^') ++j;
        const std::size_t first = j;
        for (; j < size && (expression[j] != ']' || j == first); ++j) {
            const auto b = static_cast<unsigned char>(expression[j]);
            if (b >= 0x80 || is_letter(b)) return true;
            if (b == '[' && j + 1 < size &&
                (expression[j + 1] == ':' || expression[j + 1] == '.' || expression[j + 1] == '='))
                return true;
            if (b == '-' && j > first && j + 1 < size && expression[j + 1] != ']' &&
                range_reaches_letters(static_cast<unsigned char>(expression[j - 1]),
                                      static_cast<unsigned char>(expression[j + 1])))
                return true;
        }
        i = j;
    }
    return false;
}

} // namespace ko::search
