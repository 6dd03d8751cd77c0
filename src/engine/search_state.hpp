#pragma once
// The program's one search state, kept between commands: the texts as typed, the kind, the
// replace options, the converted bytes, the compiled expression and the counters of a run.
// Ignore case, find word and the direction are options of the engine (Options).

#include <string>
#include <vector>

#include "search/expression.hpp"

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
    // How far NEXTSTR moves past the cursor: at least 1 after a hit, so that an empty hit
    // is never found again at the same place; 0 after other commands and empty replacements.
    int last_hit_length = 0;
    int hits = 0; // counters of one replace run
    int replaced = 0;
    int truncated = 0;
    std::vector<std::string> history; // the texts of the dialog, most recent first
    // Find in files: what it searches, kept between uses.
    std::string file_types = "*";
    std::string directories = ".";
    bool subdirectories = true;
};

SearchState& search_state();
void reset_search_state();

// Takes the texts and options kept in the settings store: the search text is converted (or,
// for a regular expression, compiled; an invalid one is dropped without a word) so that
// NEXTSTR can go on where the last session ended.
void restore_search(const std::string& search_text, const std::string& replacement_text,
                    const std::string& replace_options, bool regex,
                    const std::vector<std::string>& history);

inline bool is_expression_kind(int kind) {
    return kind > 2;
}
inline bool is_replace_kind(int kind) {
    return kind != kKindNone && kind % 2 == 0;
}

} // namespace ko::engine
