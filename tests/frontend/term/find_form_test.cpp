// The terminal's find/replace form: moving between the controls, changing them, the pattern
// pieces list, and the host running the form on keys.

#include "frontend/term/find_form.hpp"

#include <deque>
#include <gtest/gtest.h>

namespace ko::term {

using namespace ko::engine;
namespace {

// Builds a non-text key: the character field is 0.
PromptKey key(PromptKey::Kind kind) {
    return {kind, 0};
}
PromptKey text(char c) {
    // Goes through unsigned char, so a byte above 127 is not sign-extended into a negative code.
    return {PromptKey::text, static_cast<unsigned char>(c)};
}

// Feeds each key to the form in order. Any key that cancels the form fails the test, because a
// cancelled form would make later keys meaningless.
void feed(FindForm& form, const std::vector<PromptKey>& keys) {
    for (const PromptKey& k : keys) {
        const EditOutcome outcome = find_form_key(form, k);
        EXPECT_NE(outcome, EditOutcome::cancelled);
    }
}

// A replace form with a marked block, so the block option can be turned on. The history is shared
// by both text fields and lists the newest entry first.
FindDialogFields replace_fields() {
    FindDialogFields f;
    f.replace = true;
    f.block_marked = true;
    f.history = {"newest", "oldest"};
    return f;
}

TEST(FindForm, EveryControlIsReachedWithTheKeyboard) {
    FindForm form = make_find_form(replace_fields());
    const PromptKey tab = key(PromptKey::tab), down = key(PromptKey::down), space = text(' ');
    // Tab moves between controls, Down moves within a group of options, and Space changes the
    // control that has focus. The two Tabs after "ab" pass the search field's pieces control and
    // land in the replacement field.
    feed(form, {text('a'), text('b'), tab, tab, text('x'), tab, tab, space, down, space, down,
                space, down, space, down, space, space, down, space});
    EXPECT_EQ(find_form_key(form, key(PromptKey::enter)), EditOutcome::confirmed);
    const FindDialogFields f = find_form_fields(form);
    EXPECT_EQ(f.search_text, "ab");
    EXPECT_EQ(f.replacement_text, "x");
    EXPECT_TRUE(f.find_word);
    EXPECT_FALSE(f.ignore_case);
    EXPECT_TRUE(f.regex);
    // One Space on the direction sets it backward, to -1.
    EXPECT_EQ(f.direction, -1);
    EXPECT_EQ(f.replace_options, "*B"); // one → ask all → all, and the block
}

TEST(FindForm, TextFieldsBrowseTheSharedHistory) {
    FindForm form = make_find_form(replace_fields());
    // Each Up goes one entry back in the history, newest first.
    feed(form, {key(PromptKey::up)});
    EXPECT_EQ(form.search.text, "newest");
    feed(form, {key(PromptKey::up)});
    EXPECT_EQ(form.search.text, "oldest");
    // Two Tabs reach the replacement field. Its first Up starts again at "newest", because the
    // history is shared and not the other field's position.
    feed(form, {key(PromptKey::tab), key(PromptKey::tab), key(PromptKey::up)});
    EXPECT_EQ(form.replacement.text, "newest");
}

TEST(FindForm, PiecesGoIntoTheirFieldAtTheCaret) {
    FindDialogFields f = replace_fields();
    f.regex = true;
    f.search_text = "[a-";
    FindForm form = make_find_form(f);
    // The control right after the search field opens its pieces list on Enter.
    feed(form, {key(PromptKey::tab), key(PromptKey::enter)});
    ASSERT_TRUE(form.list_open);
    // "Letters" is the 19th piece of the expression list.
    for (int i = 0; i < 18; ++i)
        feed(form, {key(PromptKey::down)});
    // Rows are built for 72 columns, and "> " marks the selected piece.
    const std::vector<std::string> rows = find_form_rows(form, 72);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "> [:alpha:]  Letters"), rows.end());
    feed(form, {key(PromptKey::enter)});
    EXPECT_FALSE(form.list_open);
    // The piece is inserted at the caret, the end of "[a-", and focus returns to the search field.
    EXPECT_EQ(form.search.text, "[a-[:alpha:]");
    EXPECT_EQ(form.items[form.focus], FormItem::search_text);
    // The replacement's list holds the groups; Esc leaves it without a change.
    feed(form, {key(PromptKey::tab), key(PromptKey::tab), key(PromptKey::tab), text(' ')});
    ASSERT_TRUE(form.list_open);
    EXPECT_EQ(find_form_rows(form, 72)[1], "> \\0  Found expression");
    feed(form, {key(PromptKey::escape)});
    EXPECT_FALSE(form.list_open);
    // Esc closes the list and leaves the replacement empty.
    EXPECT_EQ(form.replacement.text, "");
}

TEST(FindForm, WithoutAWindowOnlyFindInFiles) {
    FindDialogFields f;
    f.window_open = false;
    FindForm form = make_find_form(f);
    const std::vector<std::string> rows = find_form_rows(form, 72);
    // Without a window the title row is "Find", and the focused field is marked "> " in the next
    // row.
    EXPECT_EQ(rows.front(), "Find");
    EXPECT_EQ(rows[1], "> Find what:  ");
    EXPECT_NE(std::find(rows.begin(), rows.end(), "  Scope: Find in files"), rows.end());
    form.focus = static_cast<std::size_t>(
        std::find(form.items.begin(), form.items.end(), FormItem::scope) - form.items.begin());
    // Space on the scope leaves it at 2, find in files, because there is no window to search.
    feed(form, {text(' ')});
    EXPECT_EQ(find_form_fields(form).scope, 2);
    // Esc cancels the whole form and is not used up by a control.
    EXPECT_EQ(find_form_key(form, key(PromptKey::escape)), EditOutcome::cancelled);
}

TEST(FindForm, FindInFilesTakesItsFieldsAndNeedsBoth) {
    FindDialogFields f;
    f.scope = 2;
    f.file_types = "*.c";
    f.directories = "";
    FindForm form = make_find_form(f);
    const auto at = [&form](FormItem item) {
        return static_cast<std::size_t>(std::find(form.items.begin(), form.items.end(), item) -
                                        form.items.begin());
    };
    // An empty directories field: Enter does not run.
    EXPECT_EQ(find_form_key(form, key(PromptKey::enter)), EditOutcome::unhandled);
    form.focus = at(FormItem::file_types);
    // Typing goes to the end of "*.c". Tab then moves to the folders field, and the next Tab to
    // the subdirectories switch, which Space turns on.
    feed(form, {text(';'), text('*'), text('.'), text('h'), key(PromptKey::tab), text('s'),
                text('r'), text('c'), key(PromptKey::tab), text(' ')});
    const std::vector<std::string> rows = find_form_rows(form, 72);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "  In files:   *.c;*.h"), rows.end());
    EXPECT_NE(std::find(rows.begin(), rows.end(), "  In folders: src"), rows.end());
    EXPECT_EQ(find_form_key(form, key(PromptKey::enter)), EditOutcome::confirmed);
    const FindDialogFields chosen = find_form_fields(form);
    EXPECT_EQ(chosen.file_types, "*.c;*.h");
    EXPECT_EQ(chosen.directories, "src");
    EXPECT_TRUE(chosen.subdirectories);
}

TEST(FindForm, BlockNeedsAMarkedBlock) {
    FindDialogFields f = replace_fields();
    f.block_marked = false;
    f.replace_options = "?B";
    FindForm form = make_find_form(f);
    // The last control is the block option.
    form.focus = form.items.size() - 1;
    feed(form, {text(' ')});
    // Without a marked block, Space removes "B" from "?B" instead of keeping it.
    EXPECT_EQ(find_form_fields(form).replace_options, "?");
}

// Shift+Tab goes back the way Tab came, round the ends as well.
TEST(FindForm, ShiftTabGoesBackAField) {
    FindForm form = make_find_form(replace_fields());
    const PromptKey tab = key(PromptKey::tab), back = key(PromptKey::back_tab);
    // Tab goes search, search pieces, replacement, replacement pieces. One Shift+Tab returns to
    // the replacement field.
    feed(form, {tab, tab, tab, back});
    EXPECT_EQ(form.items[form.focus], FormItem::replacement_text);
    // Two more steps back reach the search field, and the third wraps round to the last control.
    feed(form, {back, back, back});
    EXPECT_EQ(form.focus, form.items.size() - 1);
}

// The message row tells why the last run was refused until the next key; the help rows name
// the keys of the form, Ctrl+U among them.
TEST(FindForm, MessageRowHoldsTheRefusalUntilTheNextKey) {
    FindForm form = make_find_form(replace_fields());
    const auto shown = [&form](const std::string& row) {
        const std::vector<std::string> rows = find_form_rows(form, 72);
        return std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    form.message = "reg. string error: Unmatched [";
    EXPECT_TRUE(shown("reg. string error: Unmatched ["));
    // The refusal is not the second row, which belongs to the first field.
    EXPECT_NE(find_form_rows(form, 72)[1], "reg. string error: Unmatched [");
    // Any key clears the message, here Ctrl+U.
    feed(form, {key(PromptKey::clear_line)});
    EXPECT_FALSE(shown("reg. string error: Unmatched ["));
    EXPECT_TRUE(shown("Ctrl+U: clear the field  F1: help"));
    EXPECT_TRUE(shown("Tab: next  Shift+Tab: back  Space: change  Enter: run  Esc: cancel"));
    // Every row, help rows included, fits in the 72 columns it was built for.
    for (const std::string& row : find_form_rows(form, 72))
        EXPECT_LE(row.size(), 72u) << row;
}

TEST(FindForm, TerminalHostRunsTheForm) {
    TerminalHost host;
    std::deque<PromptKey> keys = {text('z'), key(PromptKey::enter)};
    // Keys come from the queue, and "ended" follows once it is empty, so a form that wants more
    // keys cannot wait forever.
    host.read_key = [&keys] {
        if (keys.empty()) return PromptKey{PromptKey::ended, 0};
        const PromptKey k = keys.front();
        keys.pop_front();
        return k;
    };
    FindDialogFields f;
    EXPECT_EQ(host.ask_find(f), kPromptConfirmed);
    EXPECT_EQ(f.search_text, "z");
    keys = {text('q'), key(PromptKey::escape)};
    // A cancel leaves the fields as they were: the "q" typed before Esc is not kept.
    EXPECT_EQ(host.ask_find(f), kPromptCancelled);
    EXPECT_EQ(f.search_text, "z");
}

TEST(FindForm, AHostWithoutADialogAsksForTheTextsAndOptionLetters) {
    ScriptedHost host;
    host.answers = {{ScriptedAnswer::Text, "cat"},
                    {ScriptedAnswer::Text, "dog"},
                    {ScriptedAnswer::Text, "W?bU"}};
    FindDialogFields f;
    f.replace = true;
    f.block_marked = true;
    // Calls the base Host::ask_find explicitly, bypassing any override, to get its fallback of
    // plain text prompts. Search text, replacement and option letters come one prompt each, and
    // the letter answer "W?bU" sets the options checked below.
    EXPECT_EQ(host.Host::ask_find(f), kPromptConfirmed);
    EXPECT_EQ(f.search_text, "cat");
    EXPECT_EQ(f.replacement_text, "dog");
    EXPECT_TRUE(f.find_word);
    EXPECT_EQ(f.direction, -1);
    EXPECT_TRUE(f.ignore_case);
    EXPECT_EQ(f.replace_options, "?B");
    ASSERT_EQ(host.asked.size(), 3u);
    EXPECT_EQ(host.asked[1].prompt, "Replace by:");
    // Cancelling any of the prompts leaves the fields as they were.
    host.answers = {{ScriptedAnswer::Text, "x"}, {ScriptedAnswer::Cancel, ""}};
    // The replacement prompt is cancelled after the search prompt was answered, yet search_text
    // keeps "cat" and does not become "x".
    EXPECT_EQ(host.Host::ask_find(f), kPromptCancelled);
    EXPECT_EQ(f.search_text, "cat");
}

} // namespace
} // namespace ko::term
