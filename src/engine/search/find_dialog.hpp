#pragma once
// What the find/replace dialog shows and gives back, whatever draws it (the window dialog,
// the terminal form, the scripted host), and the text history its two fields share.

#include <string>
#include <vector>

namespace ko::engine {

constexpr std::size_t kFindTextLength = 255; // longest search or replacement text
constexpr std::size_t kFindHistorySize = 20;

struct FindDialogFields {
    bool replace = false;      // the "Replace" dialog; otherwise "Find"
    bool window_open = true;   // a text window is current (else only "find in files")
    bool block_marked = false; // "Replace Block" can be chosen
    std::string search_text;
    std::string replacement_text;
    bool regex = false;
    bool ignore_case = true;
    bool find_word = false;
    int direction = 1;                // 1 forward ("Down"), −1 backward ("Up")
    int scope = 0;                    // 0 current file, 1 list all in it, 2 find in files
    std::string replace_options;      // "*" all, "?" ask each, neither: one; "B" in the block
    std::vector<std::string> history; // most recent first
    // The find-in-files fields, asked for when the scope is find in files.
    std::string file_types;  // name patterns separated by "," or ";"
    std::string directories; // directories separated by "," or ";"
    bool subdirectories = false;
};

// The find-in-files dialog's refusal of an empty or blank field.
constexpr const char* kFindFilesFieldsMissing =
    "Fields files/file types and directories must be entered";
// Whether a field holds nothing but blanks.
bool blank_field(const std::string& text);

// Puts `text` at the front of `history`: an empty text is not entered, a known one moves to
// the front, and the oldest goes when the history is full.
void enter_history(std::vector<std::string>& history, const std::string& text);

// The replace options with only the letters that mean something: "*" or "?" (the first
// given), then "B" (also written "b").
std::string normalised_replace_options(const std::string& options);

} // namespace ko::engine
