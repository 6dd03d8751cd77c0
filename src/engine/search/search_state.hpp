#pragma once
// The program's one search state, kept between commands: the texts as typed, the kind, the
// replace options, the converted bytes, the compiled expression and the counters of a run.
// Ignore case, find word and the direction are options of the engine (Options).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "search/expression.hpp"

namespace ko::search {
class LineSearch;
}

namespace ko::engine {

constexpr int kKindNone = 0;
constexpr int kKindFindString = 1;
constexpr int kKindReplaceString = 2;
constexpr int kKindFindExpression = 3;
constexpr int kKindReplaceExpression = 4;

struct SearchState {
    std::string search_text;      // as typed, at most 255 characters
    std::string replacement_text; // as typed
    int kind = kKindNone;         // odd: find; above 2: regular expression
    std::string replace_options;  // "*" or "?" or neither, then "B"
    int scope = 0;                // 0 current file, 1 list all, 2 find in files
    std::string search_bytes;     // the search text after the escape syntax
    std::string replacement_bytes;
    search::Expression expression; // compiled search text of a regular-expression kind
    // The form of text the bytes, the expression and the expression's replacement were made
    // for: 1 UTF-8, 0 8-bit, −1 not made from the typed texts yet.
    int form = -1;
    std::string replacement_expression; // the replacement text of an expression, in that form
    // How far NEXTSTR moves past the cursor: at least 1 after a hit, so that an empty hit
    // is never found again at the same place; 0 after other commands and empty replacements.
    int last_hit_length = 0;
    std::int64_t hits = 0; // counters of one replace run (a text can hold more than 2³¹ hits)
    std::int64_t replaced = 0;
    std::int64_t truncated = 0;
    std::vector<std::string> history; // the texts of the dialog, most recent first
    // Find in files: what it searches, kept between uses.
    std::string file_types = "*";
    std::string directories = ".";
    bool subdirectories = true;
    // The search that marks the hits on the screen, and what it was made from (the search
    // text, kind, form and options); made again when any of them changes.
    std::shared_ptr<search::LineSearch> shown_hits;
    std::string shown_hits_made_from;
    // A paint gives up marking when the search's matches take longer than it may wait (an
    // expression that backtracks through a long line); the marks stay off until the search
    // changes.
    bool shown_hits_gave_up = false;
    std::int64_t shown_hits_deadline_ms = 0;
};

SearchState& search_state();
void reset_search_state();

// Takes the texts and options kept in the settings store: the search text is converted (or,
// for a regular expression, compiled; an invalid one is dropped without a word) so that
// NEXTSTR can go on where the last session ended.
void restore_search(const std::string& search_text, const std::string& replacement_text,
                    const std::string& replace_options, bool regex,
                    const std::vector<std::string>& history);

// Why prepare_search failed.
enum class SearchProblem { none, no_byte, invalid_expression };

// A search made ready: failed() with the message to show and the problem (EILSEQ for a
// character an 8-bit text has no byte for, or the expression library's code and word on an
// invalid expression).
struct [[nodiscard]] SearchPreparation : platform::Outcome {
    SearchProblem problem = SearchProblem::none;
};

// Makes the search and replacement bytes and, for an expression kind, the compiled
// expression from the typed texts for a text of the given form (`utf8`) with the given
// ignore-case setting; nothing is made again when they were made so already.
SearchPreparation prepare_search(bool utf8, bool ignore_case);

// prepare_search with the ignore-case option; shows what went wrong (the error box for an
// invalid expression; a message, a beep and the end of an execution for a character without
// a byte) and gives false.
bool prepare_search_shown(bool utf8);
// Whether find in files searches the files as UTF-8 texts (as the program reads files where
// valid UTF-8 files are UTF-8 texts) rather than as 8-bit ones.
bool files_form_utf8();

inline bool is_expression_kind(int kind) {
    return kind > 2;
}
inline bool is_replace_kind(int kind) {
    return kind != kKindNone && kind % 2 == 0;
}

} // namespace ko::engine
