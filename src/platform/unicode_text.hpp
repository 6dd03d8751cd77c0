#pragma once
// Characters of UTF-8 texts: where a grapheme cluster (what the cursor steps over as one)
// begins and ends, how many screen cells it takes, and the mapping between byte offsets in a
// line and display columns. The Unicode tables come from utf8proc. A line of plain ASCII
// takes a fast path: its byte offsets are its columns.

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::platform {

// A typed character that Windows-1252 has no byte for travels through the key path as
// kUnicodeCharacter + its code point; codes below 256 stay Windows-1252 bytes (256 is NUL).
constexpr int kUnicodeCharacter = 0x200000;

constexpr bool is_unicode_character(int code) {
    return code >= kUnicodeCharacter && code <= kUnicodeCharacter + 0x10FFFF;
}

// True when every byte of `text` is below 80h.
bool is_ascii(std::string_view text);
// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool is_valid_utf8(std::string_view text);

// Cells taken by code point `ch` on the screen: 2 for wide and emoji-presentation
// characters, 0 for combining marks, joiners and other zero-width characters, else 1.
// Control characters count 1 (the editor shows them as one cell).
int code_point_width(char32_t ch);

// The code point at byte `i` of `text` and its length in `length`; a byte that begins no
// well-formed sequence is taken alone (length 1, its own value).
char32_t code_point_at(std::string_view text, std::size_t i, std::size_t& length);

// Byte offset of the next cluster start after `i` (text.size() at most) and of the cluster
// start before `i` (0 at least).
std::size_t next_cluster(std::string_view text, std::size_t i);
std::size_t previous_cluster(std::string_view text, std::size_t i);
// The cluster start at or before `i`: a byte offset inside a cluster moves back to its start.
std::size_t cluster_start(std::string_view text, std::size_t i);
// Cells taken by the cluster that starts at `i` and ends at `end`: the widest of its code
// points (an emoji sequence with a presentation selector is wide), and a cell more for a
// spacing mark after its letter (a Devanagari vowel sign, Thai sara am, as terminals draw it:
// a character of category Mc or of the cluster class SpacingMark); two at most,
// and one at least (marks or a joiner with no letter before them).
int cluster_width(std::string_view text, std::size_t i, std::size_t end);

// True when terminals may draw `cluster` over another number of cells than cluster_width
// gives: an emoji (with a skin-tone modifier, joined, a flag, a presentation selector, or a
// pictograph drawn wide) or a letter with a mark that takes a cell of its own (a Devanagari
// vowel sign), or a zero-width character alone. One character, or a letter with non-spacing
// marks, is drawn alike everywhere.
bool terminal_width_may_differ(std::string_view cluster);

// Display columns of the bytes [0, offset) of `text`; an offset behind the end counts one
// cell per byte beyond it (the cursor may stand past the line's end).
std::size_t display_width(std::string_view text, std::size_t offset);
inline std::size_t display_width(std::string_view text) {
    return display_width(text, text.size());
}

// The byte offset of the cluster that covers display column `column` (0-based) of `text`; a
// column inside a wide character gives that character's start. Behind the end: one byte a
// cell.
std::size_t offset_at_display_column(std::string_view text, std::size_t column);

// True when the user's locale (LC_ALL, LC_CTYPE, LANG) has UTF-8 as its character set; the
// program's own locale is not changed by asking.
bool locale_is_utf8();

// The text of code point `ch` as "U+03B1".
std::string code_point_name(char32_t ch);

// Simple case mapping of one code point (Unicode's, not the locale's).
char32_t to_upper_code_point(char32_t ch);
char32_t to_lower_code_point(char32_t ch);
// True for letters and digits of every script.
bool is_alphanumeric_code_point(char32_t ch);

} // namespace ko::platform
