#pragma once
// The terminal variant of the raw byte reader: bytes straight from a terminal (or any file
// descriptor) in raw mode, matched against the terminal's section of term.cod.
#include <termios.h>

#include "keys/key_source.hpp"

namespace ko::keys {

// Puts a terminal into raw mode for the editor and back. Signals and flow control are off,
// so Ctrl+C, Ctrl+S and Ctrl+Q reach the editor as keys; CR is not turned into LF.
class TerminalRawMode {
  public:
    explicit TerminalRawMode(int fd);
    ~TerminalRawMode();
    TerminalRawMode(const TerminalRawMode&) = delete;
    TerminalRawMode& operator=(const TerminalRawMode&) = delete;
    bool active() const { return m_active; } // false when fd is no terminal
    void restore();

  private:
    int m_fd;
    bool m_active = false;
    termios m_saved{};
};

// Restores the terminal mode of the raw mode that is active, if any; safe to call from a
// signal handler or the emergency exit, where no destructor runs.
void restore_terminal_mode();

class ConsoleKeySource final : public KeySource {
  public:
    // sequence_wait_ms: how long the rest of an escape sequence may take to arrive; a lone
    // Esc is told from the start of a sequence by this pause.
    explicit ConsoleKeySource(int fd, int sequence_wait_ms = 50)
        : m_fd(fd), m_sequence_wait_ms(sequence_wait_ms) {}
    RawRead read_first(int timeout_seconds, bool allow_mouse) override;
    RawRead read_next() override;
    bool key_waiting() override;
    bool discard_waiting_keys() override;
    bool wait_for_key() override;
    bool at_end() const { return m_at_end; } // the input ended (end of file)
    bool ended() const override { return m_at_end; }

  private:
    // 1 readable, 0 timed out, -1 error or end.
    int wait_readable(int timeout_ms);
    RawRead read_byte();
    int m_fd;
    int m_sequence_wait_ms;
    bool m_at_end = false;
};

} // namespace ko::keys
