#pragma once
// The find/replace dialog as a form in the terminal: one row per control, Tab (or Up and
// Down outside the text fields) moves between them, Space changes a setting, Enter runs and
// Esc cancels. A "Pieces" row under each text field opens the list of pattern pieces, which
// go into that field at its caret.

#include <string>
#include <vector>

#include "engine/search/find_dialog.hpp"
#include "frontend/term/terminal_host.hpp"

namespace ko::term {

using engine::FindDialogFields;

enum class FormItem {
    search_text,
    search_pieces,
    replacement_text,
    replacement_pieces,
    word,
    match_case,
    regex,
    direction,
    scope,          // finding: current file, list all, find in files
    replace_option, // replacing: all, ask all, one
    block,          // replacing: only in the block (when one is marked)
    file_types,     // finding: the find-in-files fields
    directories,
    subdirectories,
};

struct FindForm {
    FindDialogFields fields;
    LineEditor search;
    LineEditor replacement;
    LineEditor file_types;
    LineEditor directories;
    std::vector<std::string> history; // oldest first, as the line editor browses it
    std::vector<FormItem> items;      // the rows that take the focus, in order
    std::size_t focus = 0;
    // A message in the form's own row: why the last run was refused (an expression that does
    // not compile, a missing field). The next key clears it.
    std::string message;
    bool utf8 = false;      // the text fields hold UTF-8
    bool list_open = false; // the pattern pieces are listed
    bool list_for_replacement = false;
    std::size_t list_index = 0;
};

// With `utf8` the text fields hold UTF-8 (the terminal speaks it).
FindForm make_find_form(const FindDialogFields& fields, bool utf8 = false);

// Applies one key: editing, confirmed (Enter) or cancelled (Esc); `unhandled` for a key the
// form has no use for, and for Enter while find in files has an empty field. Tab and
// Shift+Tab go to the next and the previous control. Every key clears the message.
EditOutcome find_form_key(FindForm& form, const PromptKey& key);

// The rows of the form as shown: the title, one row per control (the focused one marked
// with ">"), the message row and two lines of help; or the list of pattern pieces while it
// is open. Every row is cut to `width`.
std::vector<std::string> find_form_rows(const FindForm& form, int width);
// Where the caret stands: row index into the rows and column (both 0-based); −1 row when
// the focus is on no text field.
struct FormCaret {
    int row = -1;
    int column = 0;
};
FormCaret find_form_caret(const FindForm& form, int width);

// The fields with the form's texts and settings; a text left as it was keeps its own bytes.
FindDialogFields find_form_fields(const FindForm& form);

} // namespace ko::term
