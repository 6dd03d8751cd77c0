#pragma once
// The terminal's input: the bytes of the keyboard for the key reader, and beside them what
// the byte stream carries that is no key (mouse reports, bracketed pastes, Alt+digit for a
// window) for the program's one command source. The wait for input also serves the signals
// of the session (a new size, a continue after a stop, a stop signal) and the timer of timed
// backups.
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "engine/navigation/mouse_actions.hpp"
#include "frontend/term/terminal_mouse.hpp"
#include "keys/key_command_source.hpp"
#include "keys/key_source.hpp"

namespace ko::term {

class TerminalScreen;

class TerminalInput final : public keys::KeySource, public keys::InputPort {
  public:
    TerminalInput(int fd, TerminalScreen& screen);

    // The key reader's side.
    keys::RawRead read_first(int timeout_seconds, bool top_level) override;
    keys::RawRead read_next() override;
    bool key_waiting() override { return !m_buffer.empty() || fill(0) > 0; }
    bool discard_waiting_keys() override;
    bool wait_for_key() override;
    // Waits up to `timeout_ms` for a key without taking it (the screen shows what was drawn
    // meanwhile); true when one is there.
    bool key_within(int timeout_ms);
    // No key will come any more: the input ended and every byte read is taken.
    bool ended() const override { return m_ended && m_buffer.empty(); }

    // The command source's side.
    bool wait_for_input() override;
    bool take_menu_command(engine::SourceCommand&) override { return false; }
    bool take_mouse_action(engine::MouseAction& action) override;
    bool take_paste(std::string& text) override;
    int take_window_request() override;
    bool take_backup_due() override;
    bool take_disk_check_due() override { return std::exchange(m_disk_due, false); }
    bool watches_disk() const override { return m_watch_disk; }
    void go_to_window(int n) override;

    // Looks at the open files on disk from now on: when `fd` (a folder watch) becomes
    // readable, or every few seconds when it is −1.
    void watch_disk(int fd);

    void set_backup_period(int seconds);
    // How long the rest of a begun escape sequence is waited for (ESCDELAY, else 50 ms).
    void set_sequence_wait(int ms) { m_sequence_wait_ms = ms; }
    // Pasted text not typed yet (UTF-8); a prompt types it too.
    std::string& paste() { return m_paste; }
    // Runs after the screen followed a new terminal size (an open prompt is shown again).
    std::function<void()> after_resize;

  private:
    keys::RawRead pop();
    bool backup_due_now();
    int wait_ms(int timeout_seconds) const;
    // Waits up to `timeout_ms` (−1: no limit) for input. 1 when bytes or a resize came, 0 on
    // time-out, −1 when the input has ended. A stop signal ends the program from here.
    // Before a wait the screen shows what was drawn, unless input is already there.
    int fill(int timeout_ms);
    int fill_now(int timeout_ms);
    void take_old_mouse_report(bool top_level);
    bool take_mouse_report(bool top_level);
    void queue_mouse(const TerminalMouseReport& report);
    void take_paste_from_stream();
    void disk_changed();

    int m_fd;
    TerminalScreen& m_screen;
    std::deque<unsigned char> m_buffer;
    bool m_ended = false;
    TerminalMouseState m_mouse;
    std::deque<engine::MouseAction> m_mouse_actions;
    std::string m_paste;
    int m_window_request = 0;
    bool m_backup_due = false;
    int m_backup_seconds = 0;
    std::time_t m_next_backup = 0;
    int m_sequence_wait_ms;
    bool m_watch_disk = false;
    int m_disk_fd = -1;      // readable when a watched folder changed; −1: look every few seconds
    bool m_disk_due = false; // the current file is to be looked at on disk
    long long m_disk_settled_at = 0;  // monotonic ms when the last change counts as done; 0 none
    long long m_disk_first_event = 0; // monotonic ms of the first change not looked at yet
};

} // namespace ko::term
