#pragma once
// The record of one run of the editor: what start-up prepared for the front end (key tables,
// command table, menus, registry, settings store) and what shutdown needs at the end. Both
// front ends go through the same three steps: prepare_run, open_start_files, shut_down.

#include <memory>
#include <string>
#include <vector>

#include "engine/print/print_service.hpp"
#include "files/settings_store_format.hpp"
#include "keys/command_filter.hpp"
#include "keys/key_reader.hpp"
#include "keys/key_tables.hpp"
#include "keys/menu_model.hpp"
#include "platform/registry.hpp"
#include "startup/startup_options.hpp"

namespace ko::startup {

// The front end a run uses.
enum class FrontEnd {
    Window,   // a display can be reached: the frame with its child windows
    Terminal, // standard input and output are terminals (or -tty): the console screen
    None,     // neither: the run ends with one line on standard error
};

// The steps of start-up, in the order they run; kept in RunContext::steps so that a test
// can see the order.
enum class StartupStep {
    SignalHandlers,
    FatalWriter,
    SettingsPhase1,
    TabsAndWordChars,
    OptionsApplied,
    SettingsPhase2,
    RegistryKeys,
    KeyTables,
    EngineHooks,
};

struct RunContext {
    // Where the registry lives: empty = $XDG_CONFIG_HOME/kowin/registry (tests give a file).
    std::string registry_file;
    // Seconds of the pause after a wrong KO_TAB or KO_WORDCHARS; tests set 0.
    int settings_error_pause = 4;
    // Whether prepare_run installs the signal handlers (tests that run in-process do not).
    bool install_signals = true;
    // The terminal section of term.cod is that of the window keys ("ibm") or of the terminal.
    bool window_keys = true;

    platform::Registry registry;
    keys::KeyTables tables;
    keys::CommandTable command_table;
    keys::MenuModel menus;
    keys::KeyReader reader;
    files::StoreSettings store_settings; // the header, learn items and history of ko.cfg
    std::string store_path;              // "" when the settings store is not used
    bool store_damaged = false;          // damaged records of ko.cfg were skipped
    // The strings of code -1 in the terminal's section of term.cod (terminal front end).
    std::vector<std::string> screen_output;
    std::vector<StartupStep> steps;
    // Why the first file could not be opened when no window came of the start ("" when one
    // did): a front end that cannot show the message line without a window reports it.
    std::string start_failure;
    bool shut_down = false; // shut_down has run
    // The printer the terminal prints through (none without the window front end).
    std::unique_ptr<engine::PrintService> print_service;
};

} // namespace ko::startup
