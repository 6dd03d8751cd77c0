#pragma once
// The command filter: which commands the current editor accepts, and the two-key commands
// whose first key shows a group prompt on the message line and whose second key (a letter
// or digit) selects the command.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_reader.hpp"
#include "keys/key_tables.hpp"
#include "keys/load_errors.hpp"

namespace ko::keys {

constexpr std::size_t max_command_entries = 229;
inline constexpr const char* command_table_full_message = "maxNkeys too small";

struct CommandEntry {
    int command = 0;     // the command the key reader gave
    char second_key = 0; // 0: passed on as result; else the upper-case second key of a group
    int result = 0;      // the command that comes out
};

struct GroupPrompt {
    int command = 0;
    // Shown on the message line while the second key is awaited: only the choices whose
    // command the editor carries out.
    std::string text;
};

struct CommandTable {
    std::vector<CommandEntry> entries; // in search order
    std::vector<GroupPrompt> prompts;
};

// Appends an entry; false when the table already holds max_command_entries.
bool add_command_entry(CommandTable& table, int command, char second_key, int result);

// The text editor's table: the commands it accepts, its groups and prompts, and one entry
// per key assignment (-1, -2, …). View mode (edit_allowed off) leaves out the commands that
// change the text. Returns 0, or 1 when the table is full; then fatal (when given) has been
// called with "maxNkeys too small".
// A group whose prompt names its key takes the name from `tables` (the key file in use); without
// tables, or with no key bound, the prompt names none.
int build_text_command_table(CommandTable& table, bool edit_allowed, std::size_t assignment_count,
                             FatalLoadHook fatal = nullptr, const KeyTables* tables = nullptr);

// The keys that `tables` bind first to `command`, by their prompt names ("^B", "F3"; a
// sequence of keys separated by blanks); empty when none is bound or there are no tables.
std::string bound_key_name(const KeyTables* tables, int command);

// Command filter. Returns a character (32 or more) with command 0; 0 with a command (0:
// nothing to do); -1 when a group prompt was cancelled; or a mouse result.
int get_command(KeyReader& reader, const CommandTable& table, bool allow_prompts, int& command);

} // namespace ko::keys
