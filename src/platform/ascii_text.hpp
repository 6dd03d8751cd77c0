#pragma once
// Case-blind comparison of ASCII names (drive names, registry keys and values), the same
// whatever the locale.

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

} // namespace ko::platform
