#pragma once
// The one table that names every command the engine dispatches. A row without a handler is a
// command the program does not carry out yet: menus leave it disabled, the two-key prompts
// leave its letter out, and reached anyway (a user's key file) it says it is not available.
// Adding a command: write `void cmd_xxx(CommandContext&)` in your own file, declare it in your
// header, include that header in dispatch_table.cpp and put the function into the row.

#include <span>

namespace ko::engine {

struct CommandContext {
    int code = 0;             // the command being executed
    int character = 0;        // the typed character (code 0), or −2 for the mouse
    int previous = 0;         // the command executed before this one
    bool* quit = nullptr;     // the quit flag to set when the last window has closed
    bool quit_passed = false; // the caller passed its own quit flag
    int follow_up = 0;        // set by a handler: the command to continue with (0 = none)
};

using CommandHandler = void (*)(CommandContext& context);

struct CommandRow {
    int code;
    const char* name;       // the command name of the key files ("" for unnamed codes)
    CommandHandler handler; // null: the command belongs to a part not yet in the program
    bool without_list;      // works when no text window is current
};

// Every row; code 0 is typing a character.
std::span<const CommandRow> command_rows();
// The row of `code`, or null when the table does not name it.
const CommandRow* find_command(int code);
// True when the engine carries out `code`: its row has a handler.
bool command_available(int code);
// The message for a command that is not available: "<NAME> is not available in this version".
void show_unavailable(int code);
// The code of a command name, or −1000 when none has that name.
int command_code(const char* name);

} // namespace ko::engine
