#pragma once
// The line search: plain strings (byte for byte, letters folded when case is ignored, TAB as
// a space while tabs are kept) or a compiled expression, forwards or backwards over a range
// of lines, optionally only inside the marked block, whole words only if asked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "search/expression.hpp"
#include "storage/item_list.hpp"

namespace ko::search {

constexpr int kSearchInterrupted = -3;
constexpr int kSearchNoMemory = -4;

// The marked block as the search sees it: a hit must lie inside it.
struct BlockLimits {
    bool active = false;
    bool column_block = false;
    int begin_line = 0;
    int begin_column = 0;
    int end_line = 0;
    int end_column = 0; // inclusive; −1 = to the end of the line
    // A column block of a UTF-8 text: the columns are display columns, and a character whose
    // first cell lies inside belongs to the block.
    bool display_columns = false;
};

struct SearchRequest {
    storage::ItemList* list = nullptr;
    std::string_view bytes;                   // the search bytes of a string search
    CompiledExpression* expression = nullptr; // set: a regular-expression search
    int line = 1;                             // where the search starts
    int column = 1;     // forward: hits at or after it; backward: at or before
    int first_line = 1; // the range of lines searched
    int last_line = 0;
    int direction = 1; // 1 forward, −1 backward
    BlockLimits block;
    bool ignore_case = false; // string search: a–z equal A–Z
    bool find_word = false;   // a hit must not touch a word character
    bool keep_tabs = false;   // TAB bytes compare (and match) as spaces
    // A TAB stands in the line as a run of TAB bytes up to its tab stop: an empty hit lands
    // before or behind a run, never inside one.
    bool tab_runs = false;
    bool escape_display = false;                       // control bytes are stored as ESC + letter
    const std::array<bool, 256>* word_table = nullptr; // the word characters for find_word
    // The text is UTF-8: hits begin and end only between characters, case is folded by
    // Unicode's rules, and word characters are characters. `utf8_word_char` tells them
    // beyond ASCII (unset: letters and digits); below 80h the word table does.
    bool utf8 = false;
    bool (*utf8_word_char)(char32_t) = nullptr;
    // The piece of the start line from `column` on does not begin the line ("^" cannot
    // match there), as when a search goes on behind an empty replacement.
    bool continuing = false;
    // A zero-length hit at this column of the start line is passed over (0 = none): the run
    // never finds the same empty place twice.
    int skip_empty_at = 0;
    // Asked every few thousand lines with the line reached; true stops the search.
    std::function<bool(int line)> interrupted;
};

struct SearchHit {
    int line = 0;   // line of the hit; 0 none, kSearchInterrupted, kSearchNoMemory
    int column = 0; // its first column
    int length = 0; // its length in bytes
    Match match;    // an expression's registers, as offsets into the stored line
};

SearchHit search_lines(const SearchRequest& request);

// One hit inside a line: 0-based offset and length in bytes.
struct HitRange {
    int offset = 0;
    int length = 0;
};

// Every hit of a search in single lines, for the match lists. The request's text or
// expression, case, word, tab and escape settings are used; lines, block and direction are
// not. Each object keeps its own copy of the expression, so that several can work on
// threads of their own.
class LineSearch {
  public:
    explicit LineSearch(const SearchRequest& request);
    ~LineSearch();
    LineSearch(const LineSearch&) = delete;
    LineSearch& operator=(const LineSearch&) = delete;

    // The hits of `line` from left to right (an empty hit counts and the search goes on one
    // character behind it); false when there is none, or when the search was stopped.
    bool find_all(std::string_view line, std::vector<HitRange>& hits);
    // An expression's matches on long lines (or with back references) then run where `stop`
    // is asked every 50 ms; true abandons the match, and from then on stopped() is true and
    // find_all and next_expression_hit find nothing. Without it such a match cannot be
    // stopped.
    void set_stop(std::function<bool()> stop);
    bool stopped() const;
    // Whether `stop` was asked since the last call (it may have walked the text).
    bool take_stop_asked();
    // How many matches went where `stop` can give them up (the rest ran on the caller's
    // thread); for tests.
    std::size_t matches_handed_over() const;
    // Whether the search is one of UTF-8 texts (SearchRequest::utf8).
    bool searches_utf8() const;
    // The search bytes in their stored form for a plain text search (empty for an
    // expression): what a raw scan for candidate lines may look for.
    std::string_view stored_bytes() const;
    // The bytes every hit holds, in its stored line: the stored search bytes of a plain text
    // search, or the longest fixed piece an expression requires (only printable bytes other
    // than the space). Empty when there are none: then every line is a candidate.
    std::string_view candidate_bytes() const;
    // Where `text` (any bytes, line ends included) holds the candidate bytes, from `from` on,
    // with letters folded (and for a plain text TAB as a space) as the search compares them.
    // Gives the offset or −1; −1 also when there are no candidate bytes.
    long find_candidate(std::string_view text, long from) const;
    // The first hit of a plain text search in `line` at `column` (1-based) or behind it, as
    // search_lines finds it going forward without a block; 0 when there is none. Its length
    // goes to `length` when given (ignoring case in a UTF-8 text it may differ from the
    // search text's).
    long next_hit(std::string_view line, long column, long* length = nullptr) const;
    // The first hit of an expression search in `line` at `column` (1-based) or behind it, as
    // search_lines finds it going forward without a block: with `continuing` "^" cannot
    // match at `column`, and an empty hit at `skip_empty_at` is passed over. Its column (0
    // when there is none, or when the search was stopped); the registers go to `match`.
    long next_expression_hit(std::string_view line, long column, bool continuing, int skip_empty_at,
                             Match& match);
    // The first hit of a plain text search in lines `line` … `last_line` of `list`, each
    // searched from its first column, walking the list; `interrupted` is asked as
    // search_lines asks it. A hit with line 0 when there is none.
    SearchHit next_line_hit(storage::ItemList* list, int line, int last_line,
                            const std::function<bool(int line)>& interrupted) const;

    // The first hit of an expression search in lines `line` … `last_line` of `list`, each
    // searched from its first column, walking the list; `interrupted` is asked as
    // search_lines asks it. A hit with line 0 when there is none. A line so long that a match
    // in it may run for long is not searched here: the hit names it with column 0, for
    // search_lines, which can give up such a match, to search.
    SearchHit next_expression_line_hit(storage::ItemList* list, int line, int last_line,
                                       const std::function<bool(int line)>& interrupted);

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// How many lines pass between two questions to the interrupt hook.
constexpr int kInterruptInterval = 1024;

} // namespace ko::search
