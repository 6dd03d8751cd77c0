/*
 * Keeps the program's word characters as byte ranges plus a 256-entry table, and moves over a line
 * word by word. parse_wordchars checks a whole comma-separated list before it replaces a set, and
 * is_word_char reads the global table through kind_of. Every move goes through move_by_words,
 * which sees a line only as kinds at 1-based positions. word_move reads an 8-bit line through its
 * spans, while utf8_word_move_in maps byte columns to cluster indices and back.
 */
#include "engine/navigation/word_chars.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/navigation/text_columns.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/typing/line_edit.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"

namespace ko::engine {

namespace {

WordChars make_default() {
    WordChars chars;
    // The result is not checked here: the default list has only single characters and ascending
    // ranges, so it parses.
    parse_wordchars(kDefaultWordChars, chars);
    return chars;
}

// The program's word characters.
WordChars g_word_chars = make_default();

enum class Kind { Blank, Word, Other };

// Blanks are tested first, so a blank that is listed among the word characters still counts as
// Blank.
Kind kind_of(unsigned char c) {
    if (is_blank(c)) return Kind::Blank;
    return is_word_char(c) ? Kind::Word : Kind::Other;
}

// A word move over a line of `length` characters; kind_at(column) gives the kind of the
// character at a 1-based column.
template <typename KindAt>
int move_by_words(KindAt kind_at, int length, int column, int direction) {
    // Backwards: start one column to the left, clamped to the line end, skip blanks, then run back
    // over the same kind; in "ab  cd" from column 5, c goes 4, 3 (blanks), 2 (b), then back to 1.
    if (direction < 0) {
        int c = std::min(column - 1, length);
        if (c < 1) return 1;
        while (c > 1 && kind_at(c) == Kind::Blank)
            --c;
        const Kind kind = kind_at(c);
        // Reached only when every column from 1 to the start is blank.
        if (kind == Kind::Blank) return c;
        while (c > 1 && kind_at(c - 1) == kind)
            --c;
        return c;
    }
    // Forwards: skip the rest of the current run of one kind, then the blanks behind it; in "ab
    // cd" from column 1 the run ends at 3 and the blanks at 5.
    int c = std::max(column, 1);
    // From behind the end the move returns length + 1, so a forward move there comes back to just
    // behind the text.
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

int parse_wordchars(std::string_view text, WordChars& chars) {
    std::vector<WordRange> ranges;
    bool wrong = false;
    std::size_t at = 0;
    while (!wrong) {
        // find gives npos for the last item; min turns that into the text's end, so the last item
        // runs to the end.
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view item = text.substr(at, comma - at);
        // An empty item, from empty text or from a doubled or trailing comma, has size 0 and makes
        // the whole string wrong.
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
    // Nothing in chars has been touched yet, so a wrong string leaves the old ranges and table in
    // place.
    if (wrong) {
        const std::string shown(text);
        show_messagef("word character string \"%-.39s\" has wrong format", shown.c_str());
        return 1;
    }
    chars.ranges = std::move(ranges);
    // Cleared first so that bytes from the replaced ranges do not stay set.
    chars.table.fill(false);
    for (const WordRange& range : chars.ranges) {
        // The loop variable is an int: an unsigned char would wrap at FFh and a range ending there
        // would never stop.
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
    const auto kind_at = [text](int c) {
        return kind_of(static_cast<unsigned char>(text[static_cast<std::size_t>(c - 1)]));
    };
    return move_by_words(kind_at, static_cast<int>(text.size()), column, direction);
}

int utf8_word_move_in(std::string_view text, int column, int direction) {
    // On an all-ASCII line, bytes and characters coincide, so the byte path is used.
    if (platform::is_ascii(text)) return word_move_in(text, column, direction);
    // The move runs over the characters (clusters) of the line, then comes back to bytes.
    std::vector<int> starts;
    std::vector<Kind> kinds;
    for (std::size_t i = 0; i < text.size();) {
        starts.push_back(static_cast<int>(i));
        std::size_t length = 0;
        const char32_t ch = platform::code_point_at(text, i, length);
        // A cluster's kind comes from its first code point only; code points below 0x80 use the
        // byte classes.
        kinds.push_back(ch < 0x80               ? kind_of(static_cast<unsigned char>(ch))
                        : is_utf8_word_char(ch) ? Kind::Word
                                                : Kind::Other);
        i = platform::next_cluster(text, i);
    }
    const int count = static_cast<int>(starts.size());
    const int length = static_cast<int>(text.size());
    // A column behind the end keeps its distance behind the clusters: with 10 bytes in 4 clusters,
    // column 12 becomes index 6.
    int index = column > length ? count + (column - length) : 1;
    if (column <= length) {
        // upper_bound finds the first cluster starting behind byte column − 1, and its 0-based
        // position is the 1-based index of the covering cluster: with starts {0, 2, 3}, column 2
        // gives index 1.
        const auto at = std::upper_bound(starts.begin(), starts.end(), column - 1);
        index = static_cast<int>(at - starts.begin());
    }
    const auto kind_at = [&kinds](int c) { return kinds[static_cast<std::size_t>(c - 1)]; };
    const int target = move_by_words(kind_at, count, index, direction);
    // An index inside the line maps back to its cluster's first byte; one behind it maps to the
    // same distance behind the byte end.
    return target <= count ? starts[static_cast<std::size_t>(target - 1)] + 1
                           : length + (target - count);
}

bool is_utf8_word_char(char32_t ch) {
    if (ch < 0x100) {
        // Code points below 0x100 are looked up as a CP1252 byte in the configured table; a
        // negative result means there is no such byte.
        const int byte = platform::cp1252_byte(ch);
        if (byte >= 0 && is_word_char(static_cast<unsigned char>(byte))) return true;
    }
    return platform::is_alphanumeric_code_point(ch);
}

int word_move(int line, int column, int direction) {
    // A UTF-8 line is read as a whole view; an 8-bit line through its spans, whose at() is
    // 0-based.
    if (utf8_text()) return utf8_word_move_in(line_view(line), column, direction);
    // The line is read around its gap: a word move between keys typed into a long line
    // leaves the gap where it is.
    const storage::ItemSpans text = line_spans(line);
    const auto kind_at = [&text](int c) {
        return kind_of(static_cast<unsigned char>(text.at(c - 1)));
    };
    return move_by_words(kind_at, text.length(), column, direction);
}

} // namespace ko::engine
