#pragma once
// term.cod: the byte sequences of the keyboard of each terminal type and their key codes.
//
// The file holds sections. A section starts with a names line (names separated by "|",
// the line must not begin with "#") and lists entries "code=pairs:" separated by blanks or
// line ends, where code is a key name or a number and pairs are hexadecimal bytes ("00"
// stands for the 255 the key reader delivers for a zero byte). Code -1 is a string written
// to the screen at start-up. The section ends at the first line that is not an entry.
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_tables.hpp"
#include "keys/load_errors.hpp"

namespace ko::keys {

struct TerminalParse {
    TerminalTable table;
    std::vector<std::string> screen_output; // the -1 strings, in file order
};

// Whether a names line of term.cod holds the terminal name.
bool has_terminal_section(std::string_view content, std::string_view terminal_name);

// Finds the section of the terminal name in the content of term.cod and parses it.
// `file_name` names the file in the message about an entry without "=".
platform::Outcome parse_terminal_file(std::string_view content, std::string_view terminal_name,
                                      TerminalParse& out, std::string_view file_name = "term.cod");

} // namespace ko::keys
