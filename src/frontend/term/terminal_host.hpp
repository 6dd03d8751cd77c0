#pragma once
// The engine's host in a terminal: every prompt is asked on the message line. A line of text
// is edited in place (cursor keys, Home, End, Backspace, Delete, Up and Down through the
// answers given before to the same prompt), a file name is completed with Tab, and a
// question is answered with Y, N, A (where "all" is offered) or Esc.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/screen/host.hpp"
#include "frontend/term/screen_console.hpp"

namespace ko::term {

using engine::Host;

// One key as a prompt sees it.
struct PromptKey {
    enum Kind {
        text, // `character` holds the Windows-1252 byte (32 … 255) or, for a character
              // without one, platform::kUnicodeCharacter + its code point
        left,
        right,
        home,
        end,
        backspace,
        erase,      // the Delete key
        clear_line, // Ctrl+U: the whole field
        up,
        down,
        tab,
        back_tab, // Shift+Tab
        enter,
        escape,
        help,      // F1: the help page of the prompt
        ended,     // no more input will come: the prompt is cancelled
        page_up,   // scroll a page (the help viewer)
        page_down, //
        other,     // any other key or command: ignored
    };
    Kind kind = other;
    int character = 0;
    bool pasted = false; // the character came with a paste
};

// A line being edited.
struct LineEditor {
    std::string text;
    std::size_t cursor = 0;       // byte position in `text`, 0 … size
    std::size_t max_length = 255; // longest answer, in bytes
    // The field holds UTF-8 (the terminal speaks it): the cursor steps over grapheme
    // clusters and the field is shown by display columns. Otherwise Windows-1252 bytes.
    bool utf8 = false;
    const std::vector<std::string>* history = nullptr; // oldest first
    std::size_t history_index = 0;                     // == history size: the line being typed
    std::string typed; // the line being typed while the history is browsed
    // The field starts from a default that is selected, as in a dialog: the first typed
    // character replaces it, a movement or Backspace starts editing it.
    bool default_selected = false;
};

enum class EditOutcome { editing, confirmed, cancelled, unhandled };

// Applies one key. Tab and keys the editor has no use for give `unhandled`.
EditOutcome edit_line(LineEditor& editor, const PromptKey& key);

// The longest name that every entry of the directory of `typed` starting with its last part
// shares, with "/" behind a directory when the match is unique; `matches` receives the count.
// A "~/" in front stands for the home directory and is kept as typed.
std::string complete_file_name(const std::string& typed, int& matches);

// The answer of a question for one key: kAnswerYes, kAnswerNo, kAnswerEscape, or 0 when the
// key does not answer it. With `all_offered`, "A" answers yes and sets `all`. Enter takes the
// default button (the second one with kDefaultButton2 in `box_flags`).
int question_answer(const PromptKey& key, bool all_offered, int box_flags, bool& all);

class TerminalHost : public Host {
  public:
    // Waits for the next key of a prompt; must be installed before a prompt is asked.
    std::function<PromptKey()> read_key;
    // Rings the terminal's bell.
    std::function<void()> ring;
    // Waits up to the milliseconds given for a key, without taking it; true when one came.
    std::function<bool(int milliseconds)> key_within;
    // Writes bytes to the terminal; without it the copy for the terminal's clipboard goes to
    // the terminal of the raw mode, when there is one.
    std::function<void(const std::string& bytes)> write_terminal;

    int ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                   std::size_t max_length) override;
    void ask_file(const std::string& title, std::string& answer, int flags,
                  storage::ItemList* current_list) override;
    int ask_yes_no(const std::string& question, bool message_box, int box_flags,
                   bool* all) override;
    // The letter alone answers: no Enter, as in the yes/no questions.
    char ask_letter(const std::string& question, const std::string& letters) override;
    void beep() override;
    // The message line is the prompts' line: a message that a prompt would cover at once
    // stays until a key comes or the time is up.
    void pause_after_message(int seconds) override;
    // Keeps the program's own copy and hands the text to the terminal (OSC 52), which puts
    // it on the desktop's clipboard where it allows that.
    bool set_clipboard_text(const std::string& utf8) override;
    // The find/replace form, drawn over the text in the middle of the screen.
    int ask_find(engine::FindDialogFields& fields) override;
    // Match lists: the progress of a find in files, then the list in a box over the text,
    // where an entry is chosen (which closes it) or the list is saved.
    bool show_match_list(const std::shared_ptr<engine::MatchList>& list) override;
    void follow_match_list(const std::shared_ptr<engine::MatchList>& list) override;
    // Shows the open prompt again (the screen was drawn anew); nothing when none is open.
    void redraw_prompt();
    // An error the engine would show in a box: on the message line, with a beep; the find
    // form that opens next shows it in its own row.
    void show_error(const std::string& text);

    // The terminal is handed to a child: before_child gives it back (cooked mode, the shell's
    // screen), after_child takes it again and draws every cell anew.
    std::function<void()> before_child;
    std::function<void()> after_child;
    platform::Outcome run_child(const engine::ChildRequest& request) override;
    // Stops the program as the suspend key of a shell would (the terminal is given back and
    // taken again when continued); unset: there is no job control to hand over to.
    std::function<void()> stop_program;
    bool suspend() override {
        if (!stop_program) return false;
        stop_program();
        return true;
    }
    // The help pages: shown as text over the windows; Tab and the arrows pick a link, Enter
    // follows it, Backspace goes back, Esc or q closes the help.
    std::string help_directory; // ends with "/"
    ko::term::ConsoleScreen* help_screen = nullptr;
    void show_help(const std::string& topic, bool hex) override;

    // The prompts' fields hold UTF-8 (the terminal speaks it); answers are then UTF-8.
    bool utf8_prompts = false;

    // The answers given to each prompt during this run, oldest first.
    std::map<std::string, std::vector<std::string>> history;

  private:
    // Edits `editor` on the message line behind `label`; Tab completes file names when
    // `file_names` is set. True when confirmed.
    bool run_editor(const std::string& label, LineEditor& editor, bool file_names,
                    const char* help_topic = nullptr);
    void show_line(const std::string& label, const LineEditor& editor);
    void remember(const std::string& prompt, const std::string& answer);
    PromptKey next_key();

    std::function<void()> m_redraw; // shows the open prompt, null when none is open
    std::string m_error;            // the last error shown, for the find form
};

// The message line text of a question: line breaks become blanks, and the answers follow.
std::string question_text(const std::string& question, bool all_offered);

} // namespace ko::term
