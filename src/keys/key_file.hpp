#pragma once
// The .key files: lines "COMMAND=key,key,…" that bind a key or a sequence of keys to an
// editor command, and the loading of term.cod and the key files at start-up.
#include <string>
#include <string_view>
#include <vector>

#include "keys/key_tables.hpp"
#include "keys/load_errors.hpp"
#include "keys/menu_model.hpp"

namespace ko::keys {

// Parses the content of one .key file, appending to the definitions; menus (when given)
// get the shortcut texts of the keys. file_name is the name the messages show.
platform::Outcome parse_key_file(std::string_view content, std::string_view file_name,
                                 std::vector<KeyDefinition>& definitions, MenuModel* menus);

// What start-up knows when it loads the key tables.
// The section for a terminal term.cod does not name: nearly every terminal emulator of today
// sends the keys as xterm does.
constexpr const char* kFallbackTerminal = "xterm";

struct KeyLoadSettings {
    std::string key_directory;    // where term.cod and <base>.key are, ending with "/"
    std::string base_name = "ko"; // "ko", or "ya" in hex mode
    std::string main_key_file;    // option "d": used instead of <key directory><base>.key
    std::string terminal_name = "ibm";
    // The section used, with a notice, when term.cod has none for terminal_name; empty: an
    // unknown terminal is fatal.
    std::string fallback_terminal;
    FatalLoadHook fatal = exit_with_load_error;
    // Receives the -1 strings of the terminal section (terminal front end); null: ignored.
    void (*write_screen_init)(std::string_view bytes) = nullptr;
    MenuModel* menus = nullptr; // gets the shortcut texts; null when there are no menus
};

// Settings from the environment: base name from the name the program was started under,
// key directory from KO_PATH or the running executable, terminal name by the front end.
KeyLoadSettings key_load_settings_from_environment(std::string_view program_name, bool window_mode);

// Reads term.cod from the key directory into tables.terminal. A terminal without a section
// takes the fall-back section when one is set and tables.terminal_notice says so. Returns 0,
// or 1 after the fatal hook was called (the default hook does not return).
int load_terminal_table(KeyTables& tables, const KeyLoadSettings& settings);

// Reads one .key file into the definitions and annotates the menus. Returns 1 when the
// file cannot be opened (nothing is reported), 2 after the fatal hook was called for an
// error inside the file, 0 otherwise.
int read_key_file(KeyTables& tables, const std::string& path, const KeyLoadSettings& settings);

// Empties the definitions, reads $HOME/<base>.key when it exists, then the main key file
// (whose absence is fatal). Returns 0, or 1 after the fatal hook was called.
int load_key_files(KeyTables& tables, const KeyLoadSettings& settings);

} // namespace ko::keys
