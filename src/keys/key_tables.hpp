#pragma once
// The loaded key tables: the terminal table of term.cod, the key definitions of the .key
// files and the key assignments of the option "f". Filled once at start-up.
#include <cstdint>
#include <string>
#include <vector>

namespace ko::keys {

constexpr std::size_t max_terminal_entries = 230;
constexpr std::size_t max_sequence_bytes = 80;
constexpr std::size_t max_definition_keys = 10;

struct TerminalEntry {
    std::string bytes; // 0 … 80 bytes; a zero byte of the keyboard is written as 255
    int code = 0;      // key code, 1 … 65535
};

struct TerminalTable {
    std::vector<TerminalEntry> entries; // ascending sequence length after loading
    std::size_t longest = 0;            // length of the longest sequence
};

struct KeyDefinition {
    int command = 0;                 // command code
    std::vector<std::uint16_t> keys; // 1 … 10 key codes, typed in this order
};

struct KeyAssignment {
    int key = 0;      // key code
    std::string text; // what the engine runs; "$0" stands for the current file name
};

struct KeyTables {
    TerminalTable terminal;
    // One line for the user when the terminal's own section was missing and another one was
    // used; empty otherwise. The front end shows it at start-up.
    std::string terminal_notice;
    std::vector<KeyDefinition> definitions; // in the order read, home key file first
    std::vector<KeyAssignment> assignments; // option "f", numbered from 0
};

// Adds a key assignment from the text of an option "f" (the text after the letter):
// a key name, "=" or "#", then the assignment's text. Returns false (and adds nothing)
// when the text does not have that form; such an option is ignored.
bool add_key_assignment(KeyTables& tables, std::string_view option_text);

} // namespace ko::keys
