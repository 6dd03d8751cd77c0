#pragma once
// The clipboard of the editor in a terminal: the program keeps its own copy of the text, and
// also hands it to the terminal (OSC 52), which puts it on the desktop's clipboard where it
// allows that.

#include <string>

namespace ko::term {

struct TerminalClipboard {
    std::string text; // Windows-1252, lines separated by LF
};

// The marked block of the current window as text, lines separated by LF; a block that ends
// with a whole line ends with LF. Empty when no block is marked.
std::string block_text();

} // namespace ko::term
