#pragma once
// Case-blind comparison of ASCII names (drive names, registry keys and values), the same
// whatever the locale, blanks around a typed answer, and the text files' optional byte-order
// mark.

#include <cstddef>
#include <string_view>

namespace ko::platform {

constexpr char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

constexpr bool equal_no_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    return true;
}

// The text without the blanks and TABs around it (a number or a range typed at a prompt).
constexpr std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The text without the UTF-8 byte-order mark some editors put at the start of a file, which
// would otherwise be read as part of its first name.
constexpr std::string_view without_byte_order_mark(std::string_view text) {
    constexpr std::string_view mark = "\xEF\xBB\xBF";
    return text.starts_with(mark) ? text.substr(mark.size()) : text;
}

} // namespace ko::platform
