/*
 * The terminal host's prompts on the message line: a line editor for strings and file names with
 * history and Tab completion, yes/no and letter questions, error messages, and the clipboard
 * handed to the terminal. Each prompt saves the message line, sets m_redraw to a lambda that draws
 * the prompt (so redraw_prompt can draw it again after the screen is repainted), loops on
 * next_key, then clears m_redraw, hides the caret and puts the old line back. edit_line is the key
 * handler on a LineEditor alone; run_editor adds help, completion and beeps around it.
 */
#include "frontend/term/terminal_host.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <utility>

#include "engine/core/engine_state.hpp"
#include "engine/files/file_command_support.hpp"
#include "engine/screen/screen.hpp"
#include "engine/search/search_text_form.hpp"
#include "files/file_identity.hpp"
#include "frontend/term/prompt_field.hpp"
#include "frontend/term/screen_console.hpp"
#include "frontend/term/terminal_text.hpp"
#include "platform/fd_io.hpp"
#include "platform/file_name_text.hpp"
#include "platform/raw_terminal.hpp"
#include "platform/text_fit.hpp"
#include "platform/unicode_text.hpp"

namespace ko::term {

using namespace ko::engine;

namespace {

std::string home_directory() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset, so expand_home leaves the name as typed.
    return home && *home ? std::string(home) : std::string();
}

// "~/x" → "$HOME/x"; anything else as it is.
std::string expand_home(const std::string& name) {
    // Only "~" and "~/…" are expanded, not "~name". With HOME "/h", "~/x" becomes "/h/x":
    // substr(1) keeps the slash.
    if (name == "~" || name.starts_with("~/")) {
        const std::string home = home_directory();
        if (!home.empty()) return home + name.substr(1);
    }
    return name;
}

bool is_directory(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a directory counts as one; a failing stat gives
    // false.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool has_wildcard(const std::string& name) {
    return name.find_first_of("?*") != std::string::npos;
}

int screen_columns() {
    if (auto* console = dynamic_cast<ConsoleScreen*>(engine::engine().screen))
        return console->columns();
    // 80 when there is no screen or it is not the console one.
    return 80;
}

void set_line(const std::string& text) {
    if (Screen* s = engine::engine().screen) s->set_message_line(text);
}

// The prompt as the line shows it in front of the answer: a colon of its own is not doubled.
std::string prompt_label(const std::string& prompt) {
    // "Find:" becomes "Find: " and "Find" becomes "Find: ".
    return prompt + (prompt.ends_with(':') ? " " : ": ");
}

std::string saved_line() {
    Screen* s = engine::engine().screen;
    return s ? s->message_line() : std::string();
}

} // namespace

EditOutcome edit_line(LineEditor& editor, const PromptKey& key) {
    std::string& text = editor.text;
    // The cursor is clamped first, so the inserts and erases below never start past the end of the
    // text.
    editor.cursor = std::min(editor.cursor, text.size());
    // Any key clears the selection of the default; only a printable text key also replaces it,
    // while arrows and other keys go on to edit the default.
    if (std::exchange(editor.default_selected, false) && key.kind == PromptKey::text &&
        key.character >= 32) {
        text.clear();
        editor.cursor = 0;
    }
    switch (key.kind) {
    case PromptKey::clear_line:
        text.clear();
        editor.cursor = 0;
        return EditOutcome::editing;
    case PromptKey::text: {
        std::string bytes;
        // A key with no bytes for this field is unhandled, and the caller beeps.
        if (!field_bytes(key, editor.utf8, bytes)) return EditOutcome::unhandled;
        // An insert that would pass max_length is refused whole; nothing is inserted in part.
        if (text.size() + bytes.size() > editor.max_length) return EditOutcome::unhandled;
        text.insert(editor.cursor, bytes);
        editor.cursor += bytes.size();
        return EditOutcome::editing;
    }
    case PromptKey::left:
        // A UTF-8 field steps whole clusters, so the cursor never stands inside a multi-byte
        // character.
        if (editor.cursor > 0)
            editor.cursor =
                editor.utf8 ? platform::previous_cluster(text, editor.cursor) : editor.cursor - 1;
        return EditOutcome::editing;
    case PromptKey::right:
        if (editor.cursor < text.size())
            editor.cursor =
                editor.utf8 ? platform::next_cluster(text, editor.cursor) : editor.cursor + 1;
        return EditOutcome::editing;
    case PromptKey::home:
        editor.cursor = 0;
        return EditOutcome::editing;
    case PromptKey::end:
        editor.cursor = text.size();
        return EditOutcome::editing;
    case PromptKey::backspace: {
        // Backspace at the start, like Delete at the end, is unhandled, so the caller beeps.
        if (editor.cursor == 0) return EditOutcome::unhandled;
        const std::size_t from =
            editor.utf8 ? platform::previous_cluster(text, editor.cursor) : editor.cursor - 1;
        text.erase(from, editor.cursor - from);
        editor.cursor = from;
        return EditOutcome::editing;
    }
    case PromptKey::erase: {
        if (editor.cursor >= text.size()) return EditOutcome::unhandled;
        const std::size_t to =
            editor.utf8 ? platform::next_cluster(text, editor.cursor) : editor.cursor + 1;
        text.erase(editor.cursor, to - editor.cursor);
        return EditOutcome::editing;
    }
    case PromptKey::up:
    case PromptKey::down: {
        const std::vector<std::string>* history = editor.history;
        if (!history || history->empty()) return EditOutcome::unhandled;
        const std::size_t count = history->size();
        // Index count stands for the text being typed, lower ones for history entries. With 2
        // entries: Up from 2 saves the typed text and shows entry 1, Up again shows entry 0, a
        // third Up is unhandled; Down back to 2 restores the saved text.
        editor.history_index = std::min(editor.history_index, count);
        if (key.kind == PromptKey::up) {
            if (editor.history_index == 0) return EditOutcome::unhandled;
            if (editor.history_index == count) editor.typed = text;
            --editor.history_index;
        } else {
            if (editor.history_index == count) return EditOutcome::unhandled;
            ++editor.history_index;
        }
        text = editor.history_index == count
                   ? editor.typed
                   : field_form((*history)[editor.history_index], editor.utf8);
        if (text.size() > editor.max_length)
            text = engine::cut_at_character(text, editor.max_length);
        editor.cursor = text.size();
        return EditOutcome::editing;
    }
    case PromptKey::enter:
        return EditOutcome::confirmed;
    case PromptKey::escape:
    case PromptKey::ended:
        return EditOutcome::cancelled;
    case PromptKey::tab:
    case PromptKey::back_tab:
    case PromptKey::help:
    case PromptKey::page_up:
    case PromptKey::page_down:
    case PromptKey::other:
        return EditOutcome::unhandled;
    }
    // Reached only for a key kind the switch does not list.
    return EditOutcome::unhandled;
}

// The typed name is split at its last slash; the directory part (with ~ expanded, "." when none)
// is read for entries starting with the rest. The result is the typed directory part plus the
// longest prefix that all matches share, with '/' added when the one match is a directory. E.g.
// "src/ma" with main.cpp and make.txt gives "src/ma" and 2 matches; with main.cpp alone,
// "src/main.cpp".
std::string complete_file_name(const std::string& typed, int& matches) {
    matches = 0;
    const std::size_t slash = typed.rfind('/');
    const std::string typed_directory =
        slash == std::string::npos ? std::string() : typed.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? typed : typed.substr(slash + 1);
    const std::string directory =
        typed_directory.empty() ? std::string(".") : expand_home(typed_directory);

    // The directory is closed on every return; one that cannot be opened leaves the name as typed
    // and matches at 0.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(directory.c_str()), &::closedir);
    if (!dir) return typed;
    std::string common;
    std::string only;
    while (const dirent* entry = ::readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (!name.starts_with(base)) continue;
        // Hidden entries match only when the typed part starts with a dot; an empty part thus
        // offers no hidden names.
        if (name[0] == '.' && !base.starts_with('.')) continue; // hidden unless asked for
        if (matches++ == 0) {
            common = name;
            only = name;
            continue;
        }
        // The common prefix shrinks to what this entry shares with it.
        std::size_t same = 0;
        while (same < common.size() && same < name.size() && common[same] == name[same])
            ++same;
        common.resize(same);
    }
    if (matches == 0) return typed;
    std::string result = typed_directory + common;
    if (matches == 1) {
        // The test uses the expanded directory, while the result keeps the directory part as
        // typed, ~ included.
        const std::string path = (typed_directory.empty() ? std::string() : directory) + only;
        if (is_directory(path)) result += '/';
    }
    return result;
}

// 0 means the key is no answer: the caller beeps and asks again. Enter picks the default button,
// No when kDefaultButton2 is set; 'A' is an answer only when "all" is offered, and then sets all
// and counts as Yes.
int question_answer(const PromptKey& key, bool all_offered, int box_flags, bool& all) {
    switch (key.kind) {
    case PromptKey::escape:
    case PromptKey::ended:
        return kAnswerEscape;
    case PromptKey::enter:
        return (box_flags & kDefaultButton2) ? kAnswerNo : kAnswerYes;
    case PromptKey::text:
        switch (key.character) {
        case 'y':
        case 'Y':
            return kAnswerYes;
        case 'n':
        case 'N':
            return kAnswerNo;
        case 'a':
        case 'A':
            if (!all_offered) return 0;
            all = true;
            return kAnswerYes;
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// The question is flattened to one line: a newline becomes one space (none at the start or after a
// space), CR is dropped and a tab becomes a space. "Save?\nFile x" gives "Save? File x (Y/N/Esc)".
std::string question_text(const std::string& question, bool all_offered) {
    std::string text;
    for (const char c : question) {
        if (c == '\n') {
            if (!text.empty() && text.back() != ' ') text += ' ';
        } else if (c != '\r') {
            text += c == '\t' ? ' ' : c;
        }
    }
    text += all_offered ? " (Y/N/A/Esc)" : " (Y/N/Esc)";
    return text;
}

PromptKey TerminalHost::next_key() {
    // Without a key reader every prompt sees an ended key and is cancelled, so no prompt loops
    // forever.
    if (!read_key) return {PromptKey::ended, 0};
    return read_key();
}

void TerminalHost::show_line(const std::string& label, const LineEditor& editor) {
    const bool utf8 = editor.utf8;
    const auto line = static_cast<std::size_t>(std::max(screen_columns() - 1, 1));
    // The question stands whole; only a line too narrow for it and a few cells to type in
    // shortens its middle.
    constexpr std::size_t kLeastRoom = 8;
    const std::string label_text = field_form(label, utf8);
    // With 80 columns the line has 79 cells: a 70-cell label stays whole (78 ≤ 79), a 75-cell one
    // is shortened to 71 cells, keeping 8 for typing.
    const std::string shown_label =
        field_cells(label_text, utf8) + kLeastRoom <= line
            ? label_text
            : shorten_to_cells(label_text, line > kLeastRoom ? line - kLeastRoom : 1, utf8);
    const std::size_t label_cells = field_cells(shown_label, utf8);
    // At least one cell is left for the field, even when the label fills the line.
    const std::size_t room = std::max<std::size_t>(line - std::min(line, label_cells), 1);
    // This holds only while the default is untouched; once it is edited, field_view picks the part
    // of the text shown in room cells and the caret's place within it.
    if (editor.default_selected && field_cells(editor.text, utf8) > room) {
        // A default too long for the line shows its start and its end (a file's own name).
        const std::string shown = shorten_to_cells(editor.text, room, utf8);
        set_line(shown_label + shown);
        // Columns are 1-based and the message line is row 1, so the caret stands just after the
        // shown text.
        screen_goto(static_cast<int>(label_cells + field_cells(shown, utf8)) + 1, 1);
        caret_show();
        return;
    }
    const FieldView view = field_view(editor, room);
    set_line(shown_label + view.text);
    screen_goto(static_cast<int>(label_cells + view.caret) + 1, 1);
    caret_show();
}

void TerminalHost::remember(const std::string& prompt, const std::string& answer) {
    // An empty answer is not kept; a repeated one moves to the end, which Up reaches first, and
    // past 20 entries the oldest goes.
    if (answer.empty()) return;
    std::vector<std::string>& list = history[prompt];
    std::erase(list, answer);
    list.push_back(answer);
    constexpr std::size_t kKept = 20;
    if (list.size() > kKept) list.erase(list.begin());
}

bool TerminalHost::run_editor(const std::string& label, LineEditor& editor, bool file_names,
                              const char* help_topic) {
    // The lambda holds label and editor by reference, so it is cleared before this function
    // returns.
    m_redraw = [&] { show_line(label, editor); };
    for (;;) {
        show_line(label, editor);
        const PromptKey key = next_key();
        const EditOutcome outcome = edit_line(editor, key);
        if (outcome == EditOutcome::confirmed || outcome == EditOutcome::cancelled) {
            m_redraw = nullptr;
            return outcome == EditOutcome::confirmed;
        }
        // An edited field is simply drawn again at the top of the loop.
        if (outcome != EditOutcome::unhandled) continue;
        if (key.kind == PromptKey::help && help_topic) {
            // The page is shown over the windows; the prompt comes back as it was.
            const auto redraw = m_redraw;
            show_help(help_topic, false);
            // m_redraw is put back after the help page, so redraw_prompt again draws this prompt.
            m_redraw = redraw;
            continue;
        }
        // Completion works only in file-name prompts and with the cursor at the end of the text.
        if (key.kind == PromptKey::tab && file_names && editor.cursor == editor.text.size()) {
            int matches = 0;
            // A UTF-8 field holds the name's own bytes; an 8-bit one its Windows-1252 form.
            std::string completed = editor.utf8
                                        ? field_form(complete_file_name(editor.text, matches), true)
                                        : platform::file_name_to_text(complete_file_name(
                                              platform::file_name_from_text(editor.text), matches));
            if (completed.size() > editor.max_length)
                completed = engine::cut_at_character(completed, editor.max_length);
            // A beep when nothing was added and the match is not unique: no match, or several with
            // no longer shared prefix.
            if (matches != 1 && completed == editor.text) beep();
            editor.text = completed;
            editor.cursor = completed.size();
            continue;
        }
        if (key.kind != PromptKey::other) beep();
    }
}

int TerminalHost::ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                             std::size_t max_length) {
    // The message line is saved here and put back whether the prompt is confirmed or cancelled.
    const std::string before = saved_line();
    LineEditor editor;
    editor.utf8 = utf8_prompts;
    // The default as the field shows it; left as it was, the answer keeps its own bytes.
    const std::string shown_default =
        engine::cut_at_character(field_form(answer, editor.utf8), max_length);
    editor.text = shown_default;
    editor.cursor = editor.text.size();
    // A non-empty default starts selected: the first printable key replaces it.
    editor.default_selected = !editor.text.empty();
    editor.max_length = max_length;
    std::vector<std::string>& list = history[prompt];
    editor.history = &list;
    // The index at the list's end stands for the field's own text, so Up first brings the newest
    // entry.
    editor.history_index = list.size();
    const bool confirmed = run_editor(prompt_label(prompt), editor, false, help_topic);
    caret_hide();
    set_line(before);
    if (!confirmed) return kPromptCancelled;
    // The answer changes only when the text was edited, or when the first answer was too long for
    // the field and so the cut text stands; otherwise it keeps its own bytes, which field_form may
    // have converted for showing.
    if (editor.text != shown_default || answer.size() > max_length) answer = editor.text;
    remember(prompt, answer);
    return kPromptConfirmed;
}

void TerminalHost::ask_file(const std::string& title, std::string& answer, int /*flags*/,
                            storage::ItemList* /*current_list*/) {
    const std::string before = saved_line();
    constexpr std::size_t kLongestName = 4095;
    LineEditor editor;
    editor.utf8 = utf8_prompts;
    // The name is edited as text (in a UTF-8 field as its own bytes); left as it was, it
    // keeps its own bytes.
    const std::string shown_default = engine::cut_at_character(
        editor.utf8 ? field_form(answer, true) : platform::file_name_to_text(answer), kLongestName);
    editor.text = shown_default;
    editor.cursor = editor.text.size();
    editor.default_selected = !editor.text.empty();
    editor.max_length = kLongestName;
    const std::string key = "file"; // one list of names for every file prompt
    // The names given before, then the files named at the start that no window shows, the
    // next of them nearest: Up brings it first.
    std::vector<std::string> list = history[key];
    const std::vector<std::string> named = engine::named_files_not_open();
    std::erase_if(list, [&named](const std::string& name) {
        return std::find(named.begin(), named.end(), name) != named.end();
    });
    list.insert(list.end(), named.rbegin(), named.rend());
    editor.history = &list;
    editor.history_index = list.size();
    std::string chosen;
    for (;;) {
        if (!run_editor(prompt_label(title), editor, true)) break;
        // Unchanged text gives back the first answer's own bytes; a UTF-8 field holds the bytes
        // already; an 8-bit field is turned back from its Windows-1252 form.
        const std::string name = editor.text == shown_default ? answer
                                 : editor.utf8                ? editor.text
                                               : platform::file_name_from_text(editor.text);
        const std::string expanded = expand_home(name);
        // An empty name ends the prompt with an empty answer, as Escape does.
        if (expanded.empty()) break;
        // A directory is no answer: the user goes on to pick a file inside it.
        if (!has_wildcard(expanded) && is_directory(expanded)) {
            if (!editor.text.ends_with('/')) editor.text += '/';
            editor.default_selected = false;
            editor.cursor = editor.text.size();
            beep();
            continue;
        }
        chosen = files::full_path_name(expanded);
        remember(key, chosen);
        break;
    }
    caret_hide();
    set_line(before);
    // Empty after Escape or an empty name; otherwise the full path, which was also added to the
    // file history.
    answer = chosen;
}

int TerminalHost::ask_yes_no(const std::string& question, bool message_box, int box_flags,
                             bool* all) {
    const std::string before = saved_line();
    // "All" is offered only outside a message box, and only when the caller gave a place to store
    // it.
    const bool all_offered = !message_box && all != nullptr;
    const std::string text = question_text(question, all_offered);
    int answer = 0;
    bool chose_all = false;
    m_redraw = [&text] {
        // A question longer than the line loses the middle of the name it quotes (or its own
        // middle): its start, the question itself and the answers stay.
        const auto width = static_cast<std::size_t>(std::max(screen_columns() - 1, 4));
        const std::string shown = platform::shorten_in_middle(text, width);
        set_line(shown);
        screen_goto(static_cast<int>(shown.size()) + 1, 1);
        caret_show();
    };
    while (answer == 0) {
        m_redraw();
        // Each key that is no answer beeps and the question is drawn again.
        answer = question_answer(next_key(), all_offered, box_flags, chose_all);
        if (answer == 0) beep();
    }
    m_redraw = nullptr;
    caret_hide();
    set_line(before);
    // *all is only ever set to true here, never cleared.
    if (chose_all && all) *all = true;
    return answer;
}

char TerminalHost::ask_letter(const std::string& question, const std::string& letters) {
    const std::string before = saved_line();
    m_redraw = [&question] {
        const auto width = static_cast<std::size_t>(std::max(screen_columns() - 1, 4));
        const std::string shown = platform::shorten_in_middle(question, width);
        set_line(shown);
        screen_goto(static_cast<int>(shown.size()) + 1, 1);
        caret_show();
    };
    char answer = 0;
    while (true) {
        m_redraw();
        const PromptKey key = next_key();
        if (key.kind == PromptKey::escape || key.kind == PromptKey::ended) break;
        // Only ASCII keys are looked up; each is uppercased first, so 'y' matches a 'Y' in
        // letters.
        if (key.kind == PromptKey::text && key.character > 0 && key.character < 0x80) {
            const char typed = static_cast<char>(std::toupper(key.character));
            if (letters.find(typed) != std::string::npos) {
                answer = typed;
                break;
            }
        }
        beep();
    }
    m_redraw = nullptr;
    caret_hide();
    set_line(before);
    // 0 after Escape or the end of input, else the uppercased letter.
    return answer;
}

void TerminalHost::redraw_prompt() {
    // Nothing is drawn when no prompt is open.
    if (m_redraw) m_redraw();
}

void TerminalHost::beep() {
    if (ring) ring();
}

void TerminalHost::show_error(const std::string& text) {
    // ask_find shows this text in its form when the message line still shows it.
    m_error = text;
    set_line(text);
    beep();
}

void TerminalHost::pause_after_message(int seconds) {
    // Waits up to seconds × 1000 ms for a key; nothing happens for seconds ≤ 0 or without
    // key_within.
    if (key_within && seconds > 0) key_within(seconds * 1000);
}

bool TerminalHost::set_clipboard_text(const std::string& utf8) {
    // The program's own copy is set first; the OSC 52 sequence then goes through write_terminal,
    // or straight to the terminal's output when there is one, and the result is true either way.
    Host::set_clipboard_text(utf8);
    const std::string sequence = osc52_sequence(utf8);
    if (write_terminal) {
        write_terminal(sequence);
    } else if (const int fd = platform::terminal_state().output_fd; fd >= 0) {
        // The copy for the terminal is a courtesy: a terminal that refuses it loses nothing.
        platform::write_all(fd, sequence);
    }
    return true;
}

} // namespace ko::term
