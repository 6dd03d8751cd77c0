#pragma once
// The one command source of the program: every kind of input a front end queues (keys of its
// key source, menu commands, mouse actions, pasted text, requests to go to a window, a timed
// backup that fell due) becomes the engine's next command here. The window front end, the
// terminal front end, the scripted cases and batch mode all run the engine through it; they
// differ only in their key source and in the small InputPort that says how they wait.
#include <string>

#include "engine/core/run_loop.hpp"
#include "engine/navigation/mouse_actions.hpp"
#include "keys/command_filter.hpp"
#include "keys/key_reader.hpp"

namespace ko::keys {

// What a front end queues beside the keys of its key source, and how it waits for input.
class InputPort {
  public:
    virtual ~InputPort() = default;
    // Waits until input is there (a key for the key source, or anything the take_ calls
    // below hand out); false once no input will come any more.
    virtual bool wait_for_input() = 0;
    // True once the front end was closed: no further command is taken, queued or not.
    virtual bool stopped() const { return false; }
    // Asked before every command, played ones included: true when the run is to end at once
    // (a stop signal came), so that no loop of commands (the hex editor's, a playback that
    // never fails) outlasts it.
    virtual bool stop_requested() { return false; }
    // A command chosen from a menu, an accelerator or a scroll bar, taken from the queue.
    virtual bool take_menu_command(ko::engine::SourceCommand& command) = 0;
    // A mouse action on the current window, taken from the queue.
    virtual bool take_mouse_action(ko::engine::MouseAction&) { return false; }
    // Text pasted into the window (UTF-8), taken from the queue; it is typed.
    virtual bool take_paste(std::string&) { return false; }
    // Window n was asked for (Alt+n): 0 when none.
    virtual int take_window_request() { return 0; }
    // The timer of timed backups ran out since the last call.
    virtual bool take_backup_due() { return false; }
    // A watched folder changed, the window got the focus, or (with no folder watch) the
    // time to look at the file on disk came, since the last call.
    virtual bool take_disk_check_due() { return false; }
    // Whether files open in this front end are looked at on disk (never in batch mode, where
    // nobody could be asked and a script's run must not change under it).
    virtual bool watches_disk() const { return false; }
    // A command the front end carries out itself (its font dialog); true when it did.
    virtual bool run_local_command(int) { return false; }
    // Makes window n (as the front end numbers its windows) the current one.
    virtual void go_to_window(int) {}
};

class KeyCommandSource final : public ko::engine::CommandSource {
  public:
    KeyCommandSource(KeyReader& reader, const CommandTable& table, InputPort& port)
        : m_reader(reader), m_table(table), m_port(port) {}
    ~KeyCommandSource() override { end_paste(); }
    KeyCommandSource(const KeyCommandSource&) = delete;
    KeyCommandSource& operator=(const KeyCommandSource&) = delete;

    // Waits for the next command; false once the port has no more input.
    bool next_command(ko::engine::SourceCommand& command) override;
    // Reads the keys against the hex editor's command table, or the text editor's again.
    void use_hex_commands(bool hex, bool edit_allowed, bool held_as_text) override;

  private:
    // The next character or line end of a paste as a command; false when the paste is done.
    bool take_pasted(ko::engine::SourceCommand& command);
    // False, with a message, when the current text cannot hold every character of `text`.
    bool paste_fits_text(std::string_view text);
    void end_paste();
    bool window_changed();

    KeyReader& m_reader;
    const CommandTable& m_table;
    CommandTable m_hex_table;                // built while the hex editor runs
    const CommandTable* m_active = &m_table; // the table keys are read against
    InputPort& m_port;
    std::string m_paste; // pasted text not typed yet
    std::size_t m_paste_next = 0;
    bool m_pasting = false;
    std::uint8_t m_saved_indent = 1;
    unsigned char m_last_pasted = 0;
    std::uint32_t m_checked_serial = 0; // the window whose file was last looked at on disk
};

} // namespace ko::keys
