#pragma once
// The services the engine asks of its host: prompts, questions, the beep and the clipboard
// (and later timers and the shell). The front end, the terminal and the tests each provide
// one; the scripted one answers from a queue and records what was asked.

#include <cerrno>
#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/search/find_dialog.hpp"
#include "platform/outcome.hpp"
#include "storage/item_list.hpp"

namespace ko::platform {
struct PrinterMargins;
struct FontSettings;
} // namespace ko::platform

namespace ko::engine {

class MatchList;
struct PrintRequest;
struct PrintOutcome;

// What a dialog of the window system gave; None: this host has no such dialog.
enum class DialogResult { None, Confirmed, Cancelled };

constexpr int kPromptConfirmed = -22;
constexpr int kPromptCancelled = -23;
constexpr int kAnswerYes = 89;
constexpr int kAnswerNo = 78;
constexpr int kAnswerEscape = 27;

// A child process the editor runs and waits for: the shell or a command of a key assignment.
struct ChildRequest {
    std::vector<std::string> argv; // argv[0] is the program
    bool interactive = false;      // the interactive shell: it needs a terminal of its own
    bool pause_after = true;       // the user reads the output before the editor comes back
};

// What the clipboard gave.
enum class ClipboardStatus { Text, NoText, Busy };

class Host {
  public:
    virtual ~Host() = default;
    // Asks for a string; `answer` holds the default. kPromptConfirmed with the answer (cut to
    // `max_length`) in `answer`, or kPromptCancelled with `answer` unchanged. Answers are
    // UTF-8; one that is not valid UTF-8 is taken as Windows-1252 bytes (search texts are
    // then put in the form of the text searched).
    virtual int ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                           std::size_t max_length) = 0;
    // Asks for a file name; `answer` holds the default and receives the chosen name, or is
    // emptied when the user cancels. `flags` are those of the file prompt.
    virtual void ask_file(const std::string& title, std::string& answer, int flags,
                          storage::ItemList* current_list) = 0;
    // Asks a yes/no question: kAnswerYes, kAnswerNo or kAnswerEscape. `message_box` picks
    // the message-box form (title "ko", `box_flags` such as the default button); otherwise
    // the question dialog, whose "all" answer gives kAnswerYes and sets `*all` when given.
    virtual int ask_yes_no(const std::string& question, bool message_box, int box_flags,
                           bool* all = nullptr) = 0;
    // A question answered by one of `letters` (upper case; either case is taken): that
    // letter, or 0 on Esc. By default it is asked as a one-character answer; a host that
    // reads keys itself takes the letter alone, without Enter.
    virtual char ask_letter(const std::string& question, const std::string& letters);
    virtual void beep() = 0;
    // A message that must be read before the next prompt takes its place stays for up to
    // `seconds`; a key pressed meanwhile ends the wait and is kept for the prompt. Hosts that
    // show prompts apart from the message line need no pause.
    virtual void pause_after_message(int seconds) { (void)seconds; }
    // The find/replace dialog: kPromptConfirmed with the fields as the user left them, or
    // kPromptCancelled. Without a dialog of its own a host asks for the texts and the option
    // letters with ask_string.
    virtual int ask_find(FindDialogFields& fields);
    // Opens a result window showing `list` (modeless; several may be open at once). False
    // when this host has no result windows.
    virtual bool show_match_list(const std::shared_ptr<MatchList>& list);
    // After show_match_list, once the list is filled (list all) or while it fills in the
    // background (find in files): the host shows the progress and calls end_of_listing once
    // the list has finished, while the user goes on. By default it waits for the end.
    virtual void follow_match_list(const std::shared_ptr<MatchList>& list);
    // Asked now and then during long work: the window system may deliver what the user did
    // meanwhile; true when the user asked to stop (Esc, Ctrl+C).
    virtual bool poll_interrupt() { return false; }
    // Runs a child while the editor waits; failed() when it could not be started (its errno)
    // or ended badly (kChildEndedBadly, child_status.hpp), with the message saying so.
    virtual platform::Outcome run_child(const ChildRequest&) {
        return platform::failure(ENOSYS, "Commands cannot be run from here");
    }
    // Stops the program as the terminal's suspend key would, and takes the screen back when
    // it is continued; false where there is no job control to hand over to (a window).
    virtual bool suspend() { return false; }
    // Shows help page `topic` ("" the contents; hex: the hex editor's pages).
    virtual void show_help(const std::string& topic, bool hex) {
        (void)topic;
        (void)hex;
    }

    // PRINT_S, PRINT_F and PRINT_P through the window system's dialogs, the values changed in
    // place on Confirmed. A host without them returns None and the engine asks on the
    // message line instead. print_dialog also prints: the pages, copies and selection chosen
    // go into `request` and the result into `outcome`.
    virtual DialogResult page_setup_dialog(platform::PrinterMargins&) { return DialogResult::None; }
    virtual DialogResult printer_font_dialog(platform::FontSettings&) { return DialogResult::None; }
    virtual DialogResult print_dialog(PrintRequest&, PrintOutcome&) { return DialogResult::None; }

    // The clipboard's text in UTF-8. Without a desktop clipboard the host keeps the
    // program's own copy, which is what these defaults do.
    virtual bool set_clipboard_text(const std::string& utf8) {
        m_clipboard = utf8;
        return true;
    }
    virtual ClipboardStatus clipboard_text(std::string& utf8) {
        if (!m_clipboard) return ClipboardStatus::NoText;
        utf8 = *m_clipboard;
        return ClipboardStatus::Text;
    }

  private:
    std::optional<std::string> m_clipboard; // the program's own copy; none = no text yet
};

// The installed host's services; without a host, prompts cancel and nothing beeps.
int ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
               std::size_t max_length);
void ask_file(const std::string& title, std::string& answer, int flags,
              storage::ItemList* current_list);
int ask_yes_no(const std::string& question, bool message_box, int box_flags, bool* all = nullptr);
char ask_letter(const std::string& question, const std::string& letters);
void beep();
void pause_after_message(int seconds);
// The clipboard through the installed host; without one there is no clipboard (Busy).
bool set_clipboard_text(const std::string& utf8);
ClipboardStatus clipboard_text(std::string& utf8);
int ask_find(FindDialogFields& fields);

// Message-box flag: the second button is the default.
constexpr int kDefaultButton2 = 0x100;

// The kind of a file prompt (the `flags` of ask_file): the browser it offers picks a file to
// read or a file to write to.
constexpr int kAskFileOpen = 1;
constexpr int kAskFileSave = 2;

// One prepared answer of the scripted host.
struct ScriptedAnswer {
    enum Kind { Text, Cancel, Yes, No, Escape, All, Find } kind = Cancel;
    // For Text: the string or file name. For Find: the dialog's settings as letters ("r"
    // regular expression, "c" match case, "w" whole words, "u" upwards, "l" list all, "f"
    // find in files, "*", "?" and "B" the replace options); the search text and, when
    // replacing, the replacement follow as Text answers.
    std::string text;
};

// One question the scripted host was asked.
struct AskedQuestion {
    enum Kind { String, File, YesNo, Find } kind = String;
    std::string prompt;
    int flags = 0; // a file prompt's kind
};

class ScriptedHost : public Host {
  public:
    std::deque<ScriptedAnswer> answers; // taken from the front; empty = cancel / escape
    std::vector<AskedQuestion> asked;
    int beeps = 0;
    bool clipboard_busy = false; // the clipboard cannot be opened

    int ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                   std::size_t max_length) override;
    void ask_file(const std::string& title, std::string& answer, int flags,
                  storage::ItemList* current_list) override;
    int ask_yes_no(const std::string& question, bool message_box, int box_flags,
                   bool* all) override;
    void beep() override { ++beeps; }
    bool set_clipboard_text(const std::string& utf8) override {
        return !clipboard_busy && Host::set_clipboard_text(utf8);
    }
    ClipboardStatus clipboard_text(std::string& utf8) override {
        return clipboard_busy ? ClipboardStatus::Busy : Host::clipboard_text(utf8);
    }
    int ask_find(FindDialogFields& fields) override;
    // The children asked for, each as its argv joined by "|"; they are not run.
    std::vector<std::string> children;
    platform::Outcome run_child(const ChildRequest& request) override;
    std::vector<std::string> help_topics; // the help pages asked for
    void show_help(const std::string& topic, bool) override { help_topics.push_back(topic); }
    bool show_match_list(const std::shared_ptr<MatchList>& list) override {
        lists.push_back(list);
        return true;
    }
    std::vector<std::shared_ptr<MatchList>> lists; // every result window opened, oldest first
};

} // namespace ko::engine
