// The terminal host's find/replace form: drawn as a box over the text, redrawn after every
// key (and when the screen was drawn anew), taken away by repainting the windows.

#include <algorithm>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "frontend/term/find_form.hpp"
#include "frontend/term/prompt_field.hpp"
#include "frontend/term/screen_console.hpp"
#include "frontend/term/terminal_host.hpp"

namespace ko::term {

using namespace ko::engine;

namespace {

constexpr int kFormWidth = 72;

struct ScreenSize {
    int columns = 80;
    int rows = 25;
};

ScreenSize screen_size() {
    if (auto* console = dynamic_cast<ConsoleScreen*>(engine::engine().screen))
        return {console->columns(), console->rows()};
    return {};
}

void draw_form(const FindForm& form) {
    const ScreenSize size = screen_size();
    const int width = std::min(kFormWidth, std::max(size.columns - 2, 20));
    const std::vector<std::string> rows = find_form_rows(form, width);
    const int left = std::max((size.columns - width) / 2, 0) + 1;
    const int top = std::max((size.rows - static_cast<int>(rows.size())) / 2, 2);
    caret_hide();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string row = rows[i];
        row.append(static_cast<std::size_t>(width) -
                       std::min<std::size_t>(field_cells(row, form.utf8), width),
                   ' ');
        screen_goto(left, top + static_cast<int>(i));
        reverse_on();
        // A UTF-8 form's rows are characters; the console writes them cell by cell.
        if (auto* console = dynamic_cast<ConsoleScreen*>(engine::engine().screen);
            console && form.utf8)
            console->write_characters(row);
        else
            write_text(row, true);
        reverse_off();
    }
    const FormCaret caret = find_form_caret(form, width);
    if (caret.row >= 0) {
        screen_goto(left + caret.column, top + caret.row);
        caret_show();
    }
}

} // namespace

int TerminalHost::ask_find(FindDialogFields& fields) {
    FindForm form = make_find_form(fields, utf8_prompts);
    // The error that sent the user back here (an expression that does not compile) is the
    // form's message, as long as nothing came between.
    if (!m_error.empty() && engine::engine().screen &&
        engine::engine().screen->message_line() == m_error)
        form.message = m_error;
    m_error.clear();
    m_redraw = [&form] { draw_form(form); };
    EditOutcome outcome = EditOutcome::editing;
    while (outcome != EditOutcome::confirmed && outcome != EditOutcome::cancelled) {
        draw_form(form);
        const PromptKey key = next_key();
        if (key.kind == PromptKey::help) {
            // The page of the dialog's fields; the form comes back as it was.
            show_help(form.fields.regex ? "regExp.htm" : "searchstring.htm", false);
            repaint_all();
            continue;
        }
        const bool list_was_open = form.list_open;
        outcome = find_form_key(form, key);
        // The list and the form differ in size: what the larger one covered is drawn anew.
        if (form.list_open != list_was_open) repaint_all();
        // Enter refused: find in files has an empty field.
        if (outcome == EditOutcome::unhandled && key.kind == PromptKey::enter)
            form.message = kFindFilesFieldsMissing;
        if (outcome == EditOutcome::unhandled && key.kind != PromptKey::other) beep();
    }
    m_redraw = nullptr;
    caret_hide();
    repaint_all();
    if (outcome != EditOutcome::confirmed) return kPromptCancelled;
    fields = find_form_fields(form);
    return kPromptConfirmed;
}

} // namespace ko::term
