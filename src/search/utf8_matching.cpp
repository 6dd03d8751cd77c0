/*
 * Folds characters for case-ignoring search in UTF-8 text and steps to the code point before or at
 * a byte offset. FoldedString folds its pattern once, then match_at folds each text character the
 * same way and compares it.
 */
#include "search/utf8_matching.hpp"

#include <utf8proc.h>

#include "platform/unicode_text.hpp"

namespace ko::search {

char32_t fold_code_point(char32_t ch) {
    // ASCII folds A–Z only, so the library is asked about characters from 80h on.
    if (ch < 0x80) return ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch;
    utf8proc_int32_t folded[4];
    int boundary = 0;
    const utf8proc_ssize_t count = utf8proc_decompose_char(static_cast<utf8proc_int32_t>(ch),
                                                           folded, 4, UTF8PROC_CASEFOLD, &boundary);
    // A character whose full folding is several ("ß" to "ss") keeps its own lower case, so
    // that every hit is a whole number of characters on both sides.
    if (count == 1) return static_cast<char32_t>(folded[0]);
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(ch)));
}

bool code_point_before(std::string_view text, std::size_t offset, char32_t& ch) {
    // Offset 0 or past the end has no character before it.
    if (offset == 0 || offset > text.size()) return false;
    std::size_t start = offset - 1;
    // Walks back at most three bytes to a character start; if the character found there does not
    // end exactly at `offset`, the single byte before `offset` stands alone.
    while (start > 0 && offset - start < 4 && !is_character_start(text, start))
        --start;
    std::size_t length = 0;
    ch = platform::code_point_at(text, start, length);
    if (start + length != offset) ch = static_cast<unsigned char>(text[offset - 1]);
    return true;
}

bool code_point_from(std::string_view text, std::size_t offset, char32_t& ch) {
    if (offset >= text.size()) return false;
    std::size_t length = 0;
    ch = platform::code_point_at(text, offset, length);
    return true;
}

FoldedString::FoldedString(std::string_view pattern, bool keep_tabs) : m_keep_tabs(keep_tabs) {
    for (std::size_t i = 0; i < pattern.size();) {
        std::size_t length = 0;
        m_pattern.push_back(fold(platform::code_point_at(pattern, i, length)));
        i += length;
    }
    if (m_pattern.empty()) return;
    const char32_t first = m_pattern.front();
    // Marks each ASCII byte whose folding equals the pattern's first folded character, e.g. both
    // 'a' and 'A' for a pattern starting "a".
    for (char32_t c = 0; c < 0x80; ++c)
        m_ascii_starts[c] = fold(c) == first;
    // Only two characters beyond ASCII fold onto ASCII letters: the Kelvin sign and the long s.
    m_ascii_only_start = first < 0x80 && first != 'k' && first != 's';
}

char32_t FoldedString::fold(char32_t ch) const {
    // The pattern and the text both pass through here, so with kept tabs a TAB and a space compare
    // equal.
    if (m_keep_tabs && ch == '\t') return ' ';
    return fold_code_point(ch);
}

// Returns the text bytes the hit spans, or −1; this can differ from the pattern's length, e.g. the
// three-byte Kelvin sign matches a one-byte "k".
long FoldedString::match_at(std::string_view text, std::size_t at, std::size_t end) const {
    std::size_t i = at;
    for (const char32_t wanted : m_pattern) {
        if (i >= end) return -1;
        std::size_t length = 0;
        const char32_t ch = platform::code_point_at(text, i, length);
        // A character running past `end` fails, so a hit never ends inside a character.
        if (i + length > end || fold(ch) != wanted) return -1;
        i += length;
    }
    return static_cast<long>(i - at);
}

} // namespace ko::search
