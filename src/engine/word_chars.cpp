/*
 * Keeps the program's set of word characters, parsed from a comma-separated list of single bytes
 * and ranges, and moves a column by words within a line. parse_wordchars fills a lookup table that
 * is_word_char reads. The word moves sort each byte as blank, word or other through that table, so
 * changing the set changes where later moves stop. word_move reads an editor line and word_move_in
 * reads a plain string, both through the one template.
 */
#include "engine/word_chars.hpp"

#include <algorithm>
#include <string>

#include "engine/line_edit.hpp"
#include "engine/message_line.hpp"

namespace ko::engine {

namespace {

WordChars make_default() {
    WordChars chars;
    parse_wordchars(kDefaultWordChars, chars);
    return chars;
}

// The program's word characters.
WordChars g_word_chars = make_default();

enum class Kind { Blank, Word, Other };

// Blank is tested first, so a byte that is both blank and in the word set counts as blank.
Kind kind_of(unsigned char c) {
    if (is_blank(c)) return Kind::Blank;
    return is_word_char(c) ? Kind::Word : Kind::Other;
}

// A word move over a line of `length` bytes; byte_at(column) gives the byte at a 1-based
// column.
template <typename ByteAt>
int move_by_words(ByteAt byte_at, int length, int column, int direction) {
    const auto kind_at = [&](int c) { return kind_of(byte_at(c)); };
    if (direction < 0) {
        // Backward: starts on the byte left of the cursor, clamped to the line end. It skips
        // blanks, then walks to the first byte of the run of the same kind. In "ab  cd" from
        // column 5, c starts at 4, skips blanks down to 2, and the word run takes it to 1.
        int c = std::min(column - 1, length);
        if (c < 1) return 1;
        while (c > 1 && kind_at(c) == Kind::Blank)
            --c;
        const Kind kind = kind_at(c);
        if (kind == Kind::Blank) return c;
        while (c > 1 && kind_at(c - 1) == kind)
            --c;
        return c;
    }
    // Forward: leaves the run of the kind under the cursor, then skips blanks; a column past the
    // end gives length + 1. In "ab  cd" from column 1 the move stops at 5.
    int c = std::max(column, 1);
    if (c > length) return length + 1;
    const Kind kind = kind_at(c);
    while (c <= length && kind_at(c) == kind)
        ++c;
    while (c <= length && kind_at(c) == Kind::Blank)
        ++c;
    return c;
}

} // namespace

WordChars& word_chars() {
    return g_word_chars;
}

void reset_word_chars() {
    g_word_chars = make_default();
}

// Items are split on commas, so a comma cannot itself be named. An empty item, an empty text, or a
// range whose end is below its start is wrong. Then at most 39 bytes of the text are shown, 1 is
// returned, and `chars` stays as it was.
int parse_wordchars(std::string_view text, WordChars& chars) {
    std::vector<WordRange> ranges;
    bool wrong = false;
    std::size_t at = 0;
    while (!wrong) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view item = text.substr(at, comma - at);
        const unsigned char first = item.empty() ? 0 : static_cast<unsigned char>(item[0]);
        if (item.size() == 1) {
            ranges.push_back({first, first});
        } else if (item.size() == 3 && item[1] == '-' &&
                   static_cast<unsigned char>(item[2]) >= first) {
            ranges.push_back({first, static_cast<unsigned char>(item[2])});
        } else {
            wrong = true;
        }
        if (comma >= text.size()) break;
        at = comma + 1;
    }
    if (wrong) {
        const std::string shown(text);
        show_messagef("word character string \"%-.39s\" has wrong format", shown.c_str());
        return 1;
    }
    chars.ranges = std::move(ranges);
    // The table is cleared first, so bytes dropped from the set stop counting as word characters.
    chars.table.fill(false);
    for (const WordRange& range : chars.ranges) {
        for (int c = range.from; c <= range.to; ++c)
            chars.table[static_cast<std::size_t>(c)] = true;
    }
    return 0;
}

int parse_wordchars(std::string_view text) {
    return parse_wordchars(text, g_word_chars);
}

bool is_word_char(unsigned char c) {
    return g_word_chars.table[c];
}

int word_move_in(std::string_view text, int column, int direction) {
    // Columns are 1-based; move_by_words keeps each read within 1 to length.
    const auto byte_at = [text](int c) {
        return static_cast<unsigned char>(text[static_cast<std::size_t>(c - 1)]);
    };
    return move_by_words(byte_at, static_cast<int>(text.size()), column, direction);
}

int word_move(int line, int column, int direction) {
    // The line is read around its gap: a word move between keys typed into a long line
    // leaves the gap where it is.
    const storage::ItemSpans text = line_spans(line);
    const auto byte_at = [&text](int c) { return static_cast<unsigned char>(text.at(c - 1)); };
    return move_by_words(byte_at, text.length(), column, direction);
}

} // namespace ko::engine
