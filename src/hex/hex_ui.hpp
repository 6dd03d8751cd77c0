#pragma once
// What the hex editor asks of the program around it: messages on the status line, waits,
// prompts and questions, a redraw of the view, the change flags of a text held in memory and
// the break check. The engine provides it while the hex loop runs; tests give their own.

#include <cstddef>
#include <string>

namespace ko::hex {

// Answers of ask_yes_no_escape and read_answer_key.
constexpr int kHexYes = 'Y';
constexpr int kHexNo = 'N';
constexpr int kHexEscape = 27;

class HexUi {
  public:
    virtual ~HexUi() = default;
    // Shows `text` on the status line as it is (hex_status builds the status line itself).
    virtual void message(const std::string& text) = 0;
    // A message of work that takes a while ("Saving ..."): shown before the work starts.
    virtual void progress(const std::string& text) { message(text); }
    // A pause after a message so that it can be read (tests and scripts make it nothing).
    virtual void wait_seconds(int seconds) = 0;
    virtual void beep() = 0;
    // The view must be painted again (the part, the cursor or the block changed).
    virtual void redraw() = 0;
    // A string prompt: true with the answer (at most max_length characters) in `answer`,
    // false when cancelled (then `answer` is unchanged). `answer` holds the default.
    virtual bool ask_string(const std::string& prompt, const char* help_topic, std::string& answer,
                            std::size_t max_length) = 0;
    // A file-name prompt: true with a name, false when cancelled or empty.
    virtual bool ask_file_name(const std::string& title, std::string& answer) = 0;
    // A question answered Yes, No or Escape: kHexYes, kHexNo or kHexEscape.
    virtual int ask_yes_no_escape(const std::string& question) = 0;
    // Shows `prompt` and reads raw keys until one of `accepted` (upper case letters or other
    // characters) or Escape comes; returns the upper-case character or kHexEscape. The caret
    // stands where the view puts it.
    virtual int read_answer_key(const std::string& prompt, const std::string& accepted) = 0;
    // The file is held as text by the editor: its windows count as changed from now on.
    virtual void text_changed() {}
    // Asked now and then during long work: true when the user asked to stop (Esc, Ctrl+C).
    virtual bool interrupt_requested() { return false; }
};

} // namespace ko::hex
