#pragma once
// Plain strings in UTF-8 texts: where characters begin, the character on either side of a
// hit, and the comparison of characters folded by Unicode's case folding when case is
// ignored (the hit may then be longer or shorter in bytes than the search text).

#include <cstddef>
#include <string_view>
#include <vector>

namespace ko::search {

// The simple case folding of code point `ch`: "Α" and "α" give the same, "ς" and "σ" too.
char32_t fold_code_point(char32_t ch);

// Whether byte offset `offset` of `text` begins a character (or is its end).
inline bool is_character_start(std::string_view text, std::size_t offset) {
    return offset >= text.size() || (static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80;
}

// The code point of the character that ends right before byte offset `offset`; false at the
// start of the text.
bool code_point_before(std::string_view text, std::size_t offset, char32_t& ch);
// The code point of the character at byte offset `offset`; false behind the end.
bool code_point_from(std::string_view text, std::size_t offset, char32_t& ch);

// A search text compared character by character, each folded.
class FoldedString {
  public:
    // `keep_tabs`: a TAB compares as a space.
    FoldedString(std::string_view pattern, bool keep_tabs);

    // The length in bytes of the hit that begins at byte offset `at` of `text` and ends at
    // or before byte offset `end`; −1 when there is none.
    long match_at(std::string_view text, std::size_t at, std::size_t end) const;
    // Whether a hit may begin with byte `byte` (a quick test before match_at).
    bool may_begin_with(unsigned char byte) const {
        if (byte >= 0x80) return byte >= 0xC0 && !m_ascii_only_start;
        return m_ascii_starts[byte];
    }
    bool empty() const { return m_pattern.empty(); }

  private:
    char32_t fold(char32_t ch) const;

    std::vector<char32_t> m_pattern; // folded
    bool m_keep_tabs = false;
    // The bytes below 80h whose character folds to the first one, and whether no character
    // beyond ASCII does.
    std::vector<bool> m_ascii_starts = std::vector<bool>(128, false);
    bool m_ascii_only_start = false;
};

} // namespace ko::search
