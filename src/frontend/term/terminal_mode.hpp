#pragma once
// Terminal mode: the editor on the console back end of the character-cell screen, for
// machines without a display and for work over SSH. The counterpart of window mode: start-up
// reads the arguments, the settings store and the key tables, then hands over here.
//
// Keys and mouse beyond the key files: every window shares the text area; the name line at
// the bottom shows the current window's number among the open ones ("[2/3]"), and Alt with
// that digit (ESC and the digit, as terminals send it) goes to it, next to WINDOW_P (F12 in
// the shipped keys). The mouse is read in xterm's SGR form: a click places the cursor, a drag
// or a Shift+click marks a block, a double click marks a word, the wheel scrolls. A bracketed
// paste is typed as it came, with auto-indent off; a copy to the clipboard is also handed to
// the terminal (OSC 52).

#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "keys/command_filter.hpp"
#include "keys/key_reader.hpp"

namespace ko::term {

// What start-up hands to terminal mode after the arguments, the settings store and the key
// tables (with the terminal section of term.cod chosen by MORVA_TERM, then TERM) have been
// read.
struct TerminalModeSetup {
    int input_fd = STDIN_FILENO;   // the keyboard; must be a terminal
    int output_fd = STDOUT_FILENO; // the screen; must be a terminal
    bool hex_mode = false;         // started as "ya" or with -ya
    std::string hex_file;          // hex mode: the file, drive or image to edit
    // Hex mode with option m: the file is read into a text window (open_files) and shown in
    // hex from there, so that F5 T enters the text editor.
    bool hex_text_in_memory = false;
    keys::KeyReader* reader = nullptr; // its source is set to the terminal's key input
    const keys::CommandTable* table = nullptr;
    // The strings of code -1 in the terminal's section of term.cod, written once at start.
    std::vector<std::string> screen_output;
    int backup_seconds = 0;     // option st: timed backups; 0 = none
    std::string help_directory; // the help pages, ending with "/"
    // Opens the windows of the files (engine open_window, cursor from option l, option t);
    // runs once the terminal is in raw mode and the engine's screen and host are installed.
    std::function<void()> open_files;
    // Runs after the loop has ended, while the terminal is still in raw mode (the settings
    // store is written here).
    std::function<void()> before_shutdown;
};

// True when both descriptors are terminals, so that the editor can run in them.
bool terminal_available(int input_fd, int output_fd);

// True when start-up should choose terminal mode without being told (-tty): no display
// (DISPLAY and WAYLAND_DISPLAY unset or empty).
bool no_display();

// Runs the editor in the terminal until the last window has closed (in hex mode: until the
// hex editor ends): 0 when it ended normally, 1 when the descriptors are no terminal or the
// hex file cannot be shown (after one line on standard error).
// The terminal is given back its settings on every way out, signals and crashes included.
int run_terminal_mode(TerminalModeSetup& setup);

} // namespace ko::term
