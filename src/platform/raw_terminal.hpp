#pragma once
// The one terminal the program puts into raw mode, kept where the signal path can reach it:
// its settings are saved and given back on the same descriptor, and the full-screen modes
// (alternate screen, mouse reports, bracketed paste) are switched off on every way out,
// including a signal handler and exit().

#include <termios.h>

#include <string_view>

namespace ko::platform {

struct TerminalState {
    int mode_fd = -1;   // the terminal whose settings were saved and are changed
    int output_fd = -1; // where the escape sequences of the way out are written
    termios saved{};
    bool raw = false;
    bool restore_at_exit = false; // restore_terminal is registered with atexit
    bool screen_modes = false;    // the full-screen modes are on
    bool saved_valid = false;     // `saved` holds the settings from before raw mode
    // The terminal was given back on the way out: the full screen must not be drawn on the
    // shell's screen any more.
    bool given_back = false;
};
TerminalState& terminal_state();

// Raw mode on `fd` for the object's lifetime: no signals from the keyboard, no flow control,
// no line editing, CR not turned into LF. Does nothing when `fd` is no terminal or another
// object already holds raw mode.
class RawTerminal {
  public:
    // With `keep_output_processing` a written "\n" still starts a new line (for plain
    // line-by-line output rather than a full screen).
    explicit RawTerminal(int fd, bool keep_output_processing = false);
    ~RawTerminal();
    RawTerminal(const RawTerminal&) = delete;
    RawTerminal& operator=(const RawTerminal&) = delete;
    bool active() const { return m_active; }

  private:
    bool m_active = false;
};

// For the duration of the object, the signals that end the program (interrupt, termination,
// hang-up, quit) first give the terminal back, then end it as they would have.
class RestoreTerminalOnSignals {
  public:
    RestoreTerminalOnSignals();
    ~RestoreTerminalOnSignals();
    RestoreTerminalOnSignals(const RestoreTerminalOnSignals&) = delete;
    RestoreTerminalOnSignals& operator=(const RestoreTerminalOnSignals&) = delete;
};

// The size of the terminal on `fd` in cells; false (and nothing changed) when it cannot tell.
bool terminal_size(int fd, int& columns, int& rows);

// Switches the full-screen modes on, written to `output_fd`, which restore_terminal then
// switches off again.
void enter_screen_modes(int output_fd);

// Gives the terminal back as it was before the start: attributes reset, cursor shown with
// its default shape, the full-screen modes off (the shell's own screen comes back), the
// saved settings. Async-signal-safe; does nothing the second time.
void restore_terminal();
// Raw mode and the screen modes again after the program was stopped and continued (the
// shell had the terminal meanwhile); false when there is nothing to resume.
bool resume_raw_terminal();

// Writes `text` to standard error; while the full screen is shown on the terminal that
// standard error goes to, the text is held instead (up to 16 KiB, without allocating: the
// fatal path writes here when memory has run out) and written when restore_terminal gives
// the terminal back, on the shell's own screen: written at once it would land in the middle
// of the editor's screen and go with the alternate screen. Async-signal-safe.
void write_standard_error(std::string_view text);

} // namespace ko::platform
