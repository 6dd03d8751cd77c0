#pragma once
// The signals of a terminal session that are no reason to stop: a new terminal size
// (SIGWINCH) and a continue after a stop (SIGCONT) wake the wait for input through a pipe;
// a stop from the keyboard (SIGTSTP) gives the terminal back before the program stops.

namespace ko::term {

enum class Wake { none = 0, resize = 1, resume = 2 };

class TerminalSignals {
  public:
    TerminalSignals();  // installs the handlers and the pipe
    ~TerminalSignals(); // puts the previous handlers back
    TerminalSignals(const TerminalSignals&) = delete;
    TerminalSignals& operator=(const TerminalSignals&) = delete;

    // The descriptor that becomes readable when a signal came; −1 when there is none.
    static int wake_fd();
    // What woke the wait since the last call; a resume counts over a resize.
    static Wake drain();
};

} // namespace ko::term
