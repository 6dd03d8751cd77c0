#pragma once
// The outer command loop as the engine sees it: wait for a command, execute it, until the
// last window has closed or the source has ended.

namespace ko::engine {

struct SourceCommand {
    int code = 0;             // command code, 0 for a character
    int character = 0;        // typed character, −2 for the mouse
    bool scroll_mode = false; // from the wheel or a scroll bar: movements move the view
};

// Where the commands come from: the key reader, or a script in tests.
class CommandSource {
  public:
    virtual ~CommandSource() = default;
    // Waits for the next command; false when there will be none (the message queue ended).
    virtual bool next_command(SourceCommand& command) = 0;
    // The hex editor runs (`hex` set) or has returned: the keys are read against its command
    // table from now on, or against the text editor's again. `edit_allowed` and
    // `held_as_text` choose the hex table's entries.
    virtual void use_hex_commands(bool hex, bool edit_allowed, bool held_as_text) {
        (void)hex;
        (void)edit_allowed;
        (void)held_as_text;
    }
};

// A source that gives one command before the commands of `inner`: a command the start asks
// for before any key (the hex view of a file held in memory).
class FirstCommandSource final : public CommandSource {
  public:
    FirstCommandSource(CommandSource& inner, int first_code)
        : m_inner(inner), m_first_code(first_code) {}
    bool next_command(SourceCommand& command) override {
        if (m_first_code == 0) return m_inner.next_command(command);
        command = SourceCommand{};
        command.code = m_first_code;
        m_first_code = 0;
        return true;
    }
    void use_hex_commands(bool hex, bool edit_allowed, bool held_as_text) override {
        m_inner.use_hex_commands(hex, edit_allowed, held_as_text);
    }

  private:
    CommandSource& m_inner;
    int m_first_code = 0;
};

// Runs commands until the quit flag is set or the source ends. Before each wait the caret is
// placed at the cursor, given the shape of the typing mode and shown; scroll mode is cleared.
void run_loop(CommandSource& source);

} // namespace ko::engine
