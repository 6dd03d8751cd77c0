#pragma once
// Word characters (KO_WORDCHARS, the option w=): inclusive byte ranges, and the word moves
// that tell blanks, word characters and other characters apart.

#include <array>
#include <string_view>
#include <vector>

namespace ko::engine {

struct WordRange {
    unsigned char from = 0;
    unsigned char to = 0; // inclusive
};

struct WordChars {
    std::vector<WordRange> ranges;
    std::array<bool, 256> table{}; // the ranges by byte, for the moves
};

// "a-z,A-Z,0-9,_," followed by C0h "-" FFh.
constexpr std::string_view kDefaultWordChars = "a-z,A-Z,0-9,_,\xC0-\xFF";

// The program's word characters (the default until parse_wordchars replaces them).
WordChars& word_chars();
void reset_word_chars();

// Reads "x[-y][,…]" into `chars`. 0 on success; 1 after showing
// "word character string \"%-.39s\" has wrong format" (the old ranges stay).
int parse_wordchars(std::string_view text, WordChars& chars);
int parse_wordchars(std::string_view text);
bool is_word_char(unsigned char c);

// The column a word move from `column` of `line` reaches: backwards (direction < 0) to the
// start of the word before, forwards to the start of the next one; always 1 … length + 1.
int word_move(int line, int column, int direction);
// The same on a given text.
int word_move_in(std::string_view text, int column, int direction);
// The same over a line of a UTF-8 text: by characters, letters and digits of every script
// being word characters besides the configured ones.
int utf8_word_move_in(std::string_view text, int column, int direction);
// A character of a UTF-8 text is a word character: configured, or a letter or digit.
bool is_utf8_word_char(char32_t ch);

} // namespace ko::engine
