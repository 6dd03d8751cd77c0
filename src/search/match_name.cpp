/*
 * Splits the "," or ";" lists of find in files and matches file names against "*" and "?"
 * patterns, folding only the ASCII letters. match_name splits its list again on every call and
 * tries each part until one matches; a blank list matches nothing.
 */
#include "search/match_name.hpp"

namespace ko::search {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::vector<std::string> split_name_list(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t begin = 0;
    // Running until begin passes the size keeps the part after the last separator: "*.c; *.h"
    // gives "*.c" and "*.h", while ",," gives nothing.
    while (begin <= text.size()) {
        std::size_t end = text.find_first_of(",;", begin);
        if (end == std::string_view::npos) end = text.size();
        std::size_t first = begin;
        std::size_t last = end;
        while (first < last && is_blank(text[first]))
            ++first;
        while (last > first && is_blank(text[last - 1]))
            --last;
        if (last > first) parts.emplace_back(text.substr(first, last - first));
        begin = end + 1;
    }
    return parts;
}

bool match_one_name(std::string_view name, std::string_view pattern) {
    // The usual wildcard walk: on a mismatch the last "*" takes one character more.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_n = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_n = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++star_n;
        } else {
            return false;
        }
    }
    // Stars left at the pattern's end match an empty rest, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool match_name(std::string_view name, std::string_view patterns) {
    for (const std::string& pattern : split_name_list(patterns)) {
        if (match_one_name(name, pattern)) return true;
    }
    return false;
}

} // namespace ko::search
