/*
 * Turns FindDialogFields into a terminal form and back again. make_find_form copies the four texts
 * into LineEditor fields and lays out the rows that take the focus, which differ between finding
 * and replacing. find_form_key then sends each key to one of three places: the open pattern-piece
 * list, the focused text editor, or the Space toggle of a setting row. find_form_rows and
 * find_form_caret draw that same state, and find_form_fields reads the result out. Everything
 * shares the FindForm record: its focus indexes its items vector, and its list_open flag switches
 * both keys and rows over to the piece list, so a form must come from make_find_form first.
 */
#include "frontend/term/find_form.hpp"

#include <algorithm>

#include "engine/search/search_text_form.hpp"
#include "frontend/term/prompt_field.hpp"
#include "search/pattern_pieces.hpp"

namespace ko::term {

using namespace ko::engine;

namespace {

// All four labels are 12 characters wide. field_room and find_form_caret measure only
// kSearchLabel, so a label of another width would put the other fields and their caret out of
// line.
constexpr const char* kSearchLabel = "Find what:  ";
constexpr const char* kReplaceLabel = "Replace by: ";
constexpr const char* kTypesLabel = "In files:   ";
constexpr const char* kDirectoriesLabel = "In folders: ";
constexpr std::size_t kMarkWidth = 2; // "> " or "  " in front of each control row
constexpr std::size_t kListRows = 12; // pattern pieces shown at once

const char* check(bool on) {
    return on ? "[x] " : "[ ] ";
}

bool has(const std::string& text, char c) {
    return text.find(c) != std::string::npos;
}

// The offered pieces depend on the target field and on the regex setting, so toggling Regular
// Expression changes the list. list_key and find_form_rows both rebuild it from the same state, so
// the keys and the drawn list see the same pieces.
search::PieceMenu list_menu(const FindForm& form) {
    return search::menu_for_field(form.list_for_replacement, form.fields.regex);
}

LineEditor& editor_of(FindForm& form, bool replacement) {
    return replacement ? form.replacement : form.search;
}

bool is_text_item(FormItem item) {
    return item == FormItem::search_text || item == FormItem::replacement_text ||
           item == FormItem::file_types || item == FormItem::directories;
}

// The editor of a text row, for a form and for a const form alike.
template <typename Form> auto& editor_for(Form& form, FormItem item) {
    return item == FormItem::replacement_text ? form.replacement
           : item == FormItem::file_types     ? form.file_types
           : item == FormItem::directories    ? form.directories
                                              : form.search;
}

const char* label_of(FormItem item) {
    switch (item) {
    case FormItem::replacement_text:
        return kReplaceLabel;
    case FormItem::file_types:
        return kTypesLabel;
    case FormItem::directories:
        return kDirectoriesLabel;
    default:
        return kSearchLabel;
    }
}

// Replace options go round: one, ask all, all.
void next_replace_option(std::string& options) {
    const bool block = has(options, 'B');
    // Only the '*' and '?' marks decide the step: "" becomes "?", "?" becomes "*", "*" becomes "",
    // and a 'B' is carried over. For example, "?B" turns into "*B". Any other character in the
    // options is dropped.
    std::string next = has(options, '*') ? "" : has(options, '?') ? "*" : "?";
    if (block) next += 'B';
    options = next;
}

void toggle(FindForm& form, FormItem item) {
    FindDialogFields& f = form.fields;
    switch (item) {
    case FormItem::word:
        f.find_word = !f.find_word;
        break;
    case FormItem::match_case:
        f.ignore_case = !f.ignore_case;
        break;
    case FormItem::regex:
        f.regex = !f.regex;
        break;
    case FormItem::direction:
        // Any non-negative direction, zero included, counts as down here and in option_row, so it
        // flips to -1.
        f.direction = f.direction < 0 ? 1 : -1;
        break;
    case FormItem::scope:
        // Without a text window only "find in files" is there.
        if (f.window_open) f.scope = (f.scope + 1) % 3;
        break;
    case FormItem::replace_option:
        next_replace_option(f.replace_options);
        break;
    case FormItem::subdirectories:
        f.subdirectories = !f.subdirectories;
        break;
    case FormItem::block:
        // Clearing the block option works at any time, but setting it works only while a block is
        // marked.
        if (has(f.replace_options, 'B'))
            f.replace_options.erase(f.replace_options.find('B'), 1);
        else if (f.block_marked)
            f.replace_options += 'B';
        break;
    default:
        break;
    }
}

// Takes every key while the piece list is open. The list is rebuilt on each call, and Up stops at
// 0 and Down at the last piece, which keeps list_index within it.
EditOutcome list_key(FindForm& form, const PromptKey& key) {
    const auto pieces = search::pattern_pieces(list_menu(form));
    switch (key.kind) {
    case PromptKey::up:
        if (form.list_index > 0) --form.list_index;
        return EditOutcome::editing;
    case PromptKey::down:
        if (form.list_index + 1 < pieces.size()) ++form.list_index;
        return EditOutcome::editing;
    case PromptKey::home:
        form.list_index = 0;
        return EditOutcome::editing;
    case PromptKey::end:
        form.list_index = pieces.size() - 1;
        return EditOutcome::editing;
    case PromptKey::escape:
        form.list_open = false;
        return EditOutcome::editing;
    case PromptKey::enter: {
        LineEditor& editor = editor_of(form, form.list_for_replacement);
        // Start and end of the range are both the caret, so the piece goes in at the caret and
        // replaces nothing. insert_piece also gets the field's length limit and gives back the new
        // text and caret.
        const search::FieldEdit edit = search::insert_piece(
            editor.text, editor.cursor, editor.cursor, pieces[form.list_index], editor.max_length);
        editor.text = edit.text;
        editor.cursor = edit.caret;
        editor.default_selected = false; // the piece joins the text: typing goes on behind it
        form.list_open = false;
        // Back to the field the piece went into.
        const FormItem field =
            form.list_for_replacement ? FormItem::replacement_text : FormItem::search_text;
        // The list opens only from a Pieces row, and replacement_pieces is laid out only when
        // replacing, so the text row searched for is in items.
        form.focus = static_cast<std::size_t>(
            std::find(form.items.begin(), form.items.end(), field) - form.items.begin());
        return EditOutcome::editing;
    }
    case PromptKey::ended:
        // The end of input cancels the whole form, not just the list.
        return EditOutcome::cancelled;
    default:
        return EditOutcome::unhandled;
    }
}

std::string option_row(const FindDialogFields& f, FormItem item) {
    switch (item) {
    case FormItem::search_pieces:
    case FormItem::replacement_pieces:
        return "  Pieces ...";
    case FormItem::word:
        return std::string(check(f.find_word)) + "Match Word";
    case FormItem::match_case:
        // The row reads "Match Case", so its box shows the opposite of ignore_case.
        return std::string(check(!f.ignore_case)) + "Match Case";
    case FormItem::regex:
        return std::string(check(f.regex)) + "Regular Expression";
    case FormItem::direction:
        return f.direction < 0 ? "Direction: Up" : "Direction: Down";
    case FormItem::scope: {
        static constexpr const char* kScopes[] = {"Current file", "List all in current file",
                                                  "Find in files"};
        // The scope is clamped to the three names only for display; toggle keeps it in 0..2 with %
        // 3.
        return std::string("Scope: ") + kScopes[std::clamp(f.scope, 0, 2)];
    }
    case FormItem::replace_option:
        return std::string("Replace: ") + (has(f.replace_options, '*')   ? "All"
                                           : has(f.replace_options, '?') ? "Ask all"
                                                                         : "One");
    case FormItem::subdirectories:
        return std::string(check(f.subdirectories)) + "Look in subdirectories";
    case FormItem::block:
        return std::string(check(has(f.replace_options, 'B'))) + "Replace Block" +
               (f.block_marked ? "" : " (no block marked)");
    default:
        return {};
    }
}

// A text of the fields as its field shows it.
std::string shown_text(const std::string& text, bool utf8) {
    // The editors hold this shown form, limited to kFindTextLength characters, not the stored
    // bytes.
    return engine::cut_at_character(field_form(text, utf8), kFindTextLength);
}

// The text a field gives back: the one handed in when it was left as it was.
std::string given_text(const LineEditor& editor, const std::string& handed_in) {
    // Comparing with the shown form of the original tells whether the field was changed. An
    // untouched field gives back the original, so a text longer than the limit, or one field_form
    // alters, is not swapped for its shortened or altered shown form.
    return editor.text == shown_text(handed_in, editor.utf8) ? handed_in : editor.text;
}

std::size_t field_room(int width) {
    // The prefix is the 2-character mark, the 12-character label and one spare column, 15 in all.
    // The field gets the rest of the width but never less than 4: width 80 gives 65, and width 10
    // gives max(10, 19) - 15 = 4.
    const std::size_t used = kMarkWidth + std::char_traits<char>::length(kSearchLabel) + 1;
    return static_cast<std::size_t>(std::max<int>(width, static_cast<int>(used) + 4)) - used;
}

} // namespace

FindForm make_find_form(const FindDialogFields& fields, bool utf8) {
    FindForm form;
    form.fields = fields;
    form.utf8 = utf8;
    // Without a text window the scope starts at find in files, the only one toggle leaves there. A
    // 'B' without a marked block is dropped, matching what toggle allows.
    if (!fields.window_open) form.fields.scope = 2;
    if (!fields.block_marked && has(form.fields.replace_options, 'B'))
        form.fields.replace_options.erase(form.fields.replace_options.find('B'), 1);
    // The form keeps its own history in the reverse of fields.history's order. The search and
    // replacement editors both browse that one copy, starting just past its last entry.
    form.history.assign(fields.history.rbegin(), fields.history.rend());
    for (LineEditor* editor : {&form.search, &form.replacement}) {
        editor->history = &form.history;
        editor->history_index = form.history.size();
    }
    const std::pair<LineEditor*, const std::string*> texts[] = {
        {&form.search, &fields.search_text},
        {&form.replacement, &fields.replacement_text},
        {&form.file_types, &fields.file_types},
        {&form.directories, &fields.directories},
    };
    for (const auto& [editor, text] : texts) {
        editor->utf8 = utf8;
        editor->max_length = kFindTextLength;
        editor->text = shown_text(*text, utf8);
        editor->cursor = editor->text.size();
    }
    // The last search text and replacement come selected, as in a dialog: the first character
    // typed replaces them, a movement or Backspace starts editing them.
    form.search.default_selected = !form.search.text.empty();
    form.replacement.default_selected = !form.replacement.text.empty();
    // Rows in focus order: the search field and its Pieces row; when replacing, the replacement
    // field and its Pieces row; the four search settings; and last either the two replace settings
    // or the scope and the three find-in-files rows.
    form.items = {FormItem::search_text, FormItem::search_pieces};
    if (fields.replace) {
        form.items.insert(form.items.end(),
                          {FormItem::replacement_text, FormItem::replacement_pieces});
    }
    form.items.insert(form.items.end(),
                      {FormItem::word, FormItem::match_case, FormItem::regex, FormItem::direction});
    if (fields.replace) {
        form.items.insert(form.items.end(), {FormItem::replace_option, FormItem::block});
    } else {
        form.items.insert(form.items.end(), {FormItem::scope, FormItem::file_types,
                                             FormItem::directories, FormItem::subdirectories});
    }
    return form;
}

EditOutcome find_form_key(FindForm& form, const PromptKey& key) {
    form.message.clear();
    // While the list is open no other key reaches the fields, Tab included.
    if (form.list_open) return list_key(form, key);
    // The history of the form's own copy survives moves of the form record.
    form.search.history = form.replacement.history = &form.history;
    const FormItem item = form.items[form.focus];
    const bool text_item = is_text_item(item);
    // The Enter check below runs before the focused row sees the key. While find in files lacks a
    // field, Enter is therefore refused from every row, text fields included; blank_field decides
    // what counts as empty.
    const FindDialogFields& f = form.fields;
    // Find in files needs both of its fields.
    if (key.kind == PromptKey::enter && !f.replace && f.scope == 2 &&
        (blank_field(form.file_types.text) || blank_field(form.directories.text)))
        return EditOutcome::unhandled;
    const auto move = [&form](int step) {
        const auto count = static_cast<int>(form.items.size());
        // Adding count before the modulo keeps the sum non-negative, so Shift+Tab on row 0 (step
        // -1) wraps to the last row.
        form.focus =
            static_cast<std::size_t>((static_cast<int>(form.focus) + step + count) % count);
        return EditOutcome::editing;
    };
    if (key.kind == PromptKey::tab) return move(1);
    if (key.kind == PromptKey::back_tab) return move(-1);
    if (text_item) {
        // The editor gets the key first. Only when it leaves Down or Up unhandled do they move the
        // focus; any other unhandled key goes back to the caller.
        const EditOutcome outcome = edit_line(editor_for(form, item), key);
        if (outcome != EditOutcome::unhandled) return outcome;
        if (key.kind == PromptKey::down) return move(1);
        if (key.kind == PromptKey::up) return move(-1);
        return outcome;
    }
    switch (key.kind) {
    case PromptKey::down:
        return move(1);
    case PromptKey::up:
        return move(-1);
    case PromptKey::escape:
    case PromptKey::ended:
        return EditOutcome::cancelled;
    case PromptKey::enter:
        // On a Pieces row Enter falls through and opens the list as Space does; on any other
        // setting row it confirms the form.
        if (item != FormItem::search_pieces && item != FormItem::replacement_pieces)
            return EditOutcome::confirmed;
        [[fallthrough]];
    case PromptKey::text:
        if (item == FormItem::search_pieces || item == FormItem::replacement_pieces) {
            // Only Space opens the list; other characters are handed back unhandled.
            if (key.kind == PromptKey::text && key.character != ' ') return EditOutcome::unhandled;
            form.list_open = true;
            form.list_for_replacement = item == FormItem::replacement_pieces;
            form.list_index = 0;
            return EditOutcome::editing;
        }
        // Space changes the focused setting; rows that toggle has no case for stay as they are.
        if (key.character != ' ') return EditOutcome::unhandled;
        toggle(form, item);
        return EditOutcome::editing;
    default:
        return EditOutcome::unhandled;
    }
}

std::vector<std::string> find_form_rows(const FindForm& form, int width) {
    std::vector<std::string> rows;
    const FindDialogFields& f = form.fields;
    if (form.list_open) {
        const auto pieces = search::pattern_pieces(list_menu(form));
        rows.push_back(form.list_for_replacement ? "Pieces for the replacement"
                                                 : "Pieces for the search text");
        // The 12-piece window starts at 0 until the selection passes its last row, then scrolls to
        // keep the selection at the bottom. For example, list_index 15 gives first 4, showing
        // pieces 4 to 15.
        const std::size_t first =
            form.list_index >= kListRows ? form.list_index - kListRows + 1 : 0;
        for (std::size_t i = first; i < pieces.size() && i < first + kListRows; ++i) {
            rows.push_back(std::string(i == form.list_index ? "> " : "  ") + pieces[i].text + "  " +
                           pieces[i].label);
        }
        rows.push_back("Up/Down: choose  Enter: insert  Esc: back");
    } else {
        rows.push_back(f.replace ? "Replace" : "Find");
        const std::size_t room = field_room(width);
        // Item i becomes row i + 1, after the title, which find_form_caret relies on.
        for (std::size_t i = 0; i < form.items.size(); ++i) {
            const FormItem item = form.items[i];
            std::string row = i == form.focus ? "> " : "  ";
            if (is_text_item(item)) {
                const LineEditor& editor = editor_for(form, item);
                row += label_of(item);
                row += field_view(editor, room).text;
            } else {
                row += option_row(f, item);
            }
            rows.push_back(row);
        }
        rows.push_back(form.message);
        rows.push_back("Tab: next  Shift+Tab: back  Space: change  Enter: run  Esc: cancel");
        rows.push_back("Ctrl+U: clear the field  F1: help");
    }
    // Every row, labels and help lines included, goes through field_form and is cut to width
    // cells, with at least one cell even for a width of 0 or less.
    for (std::string& row : rows) {
        const std::string shown = field_form(row, form.utf8);
        row = cut_to_cells(shown, static_cast<std::size_t>(std::max(width, 1)), form.utf8);
    }
    return rows;
}

FormCaret find_form_caret(const FindForm& form, int width) {
    if (form.list_open) return {};
    const FormItem item = form.items[form.focus];
    // Only text rows have a caret; anything else gets the default row -1.
    if (!is_text_item(item)) return {};
    const LineEditor& editor = editor_for(form, item);
    // Uses the same room as find_form_rows, so the column is the mark and label width plus the
    // caret's place in field_view's visible slice. The row is focus + 1, which skips the title.
    const std::size_t room = field_room(width);
    const std::size_t column =
        kMarkWidth + std::char_traits<char>::length(kSearchLabel) + field_view(editor, room).caret;
    return {static_cast<int>(form.focus) + 1, static_cast<int>(column)};
}

FindDialogFields find_form_fields(const FindForm& form) {
    FindDialogFields f = form.fields;
    // Each text goes through given_text, so untouched fields return their original bytes, while
    // every setting comes from form.fields as toggled.
    f.search_text = given_text(form.search, form.fields.search_text);
    f.replacement_text = given_text(form.replacement, form.fields.replacement_text);
    f.file_types = given_text(form.file_types, form.fields.file_types);
    f.directories = given_text(form.directories, form.fields.directories);
    return f;
}

} // namespace ko::term
