// The part of a run that both front ends share: the preparation between the arguments and
// the front end, the files opened at the start, the shutdown and the exit routine.

#include "startup/startup_run.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/emergency_save.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/preloaded_text.hpp"
#include "engine/navigation/bracket_mark.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/syntax_marks.hpp"
#include "engine/screen/view.hpp"
#include "engine/search/find_in_files.hpp"
#include "engine/search/hit_marks.hpp"
#include "engine/typing/tab_stops.hpp"
#include "files/settings_store.hpp"
#include "keys/key_file.hpp"
#include "keys/key_paths.hpp"
#include "platform/error_box.hpp"
#include "platform/paths.hpp"
#include "platform/raw_terminal.hpp"
#include "platform/registry_keys.hpp"
#include "platform/user_dirs.hpp"
#include "startup/emergency_notice.hpp"
#include "startup/window_front_end.hpp"
#include "storage/fatal.hpp"

namespace ko::startup {
namespace {

// The run whose settings store the emergency save writes; set by prepare_run.
RunContext* g_store_run = nullptr;

// Esc or Ctrl+C typed during a long search or replacement stops it: the window host sees
// the keys of its windows, the key reader those of the terminal.
bool run_interrupt_requested() {
    // A stop signal during a long search or replacement ends the program from here: the
    // text is whole between two questions to this hook, and the emergency save does not
    // wait for a match that may run for minutes.
    engine::check_stop_signal();
    engine::Host* host = engine::engine().host;
    if (host && host->poll_interrupt()) return true;
    return g_store_run && keys::interrupt_requested(g_store_run->reader);
}
// The run whose key tables are being loaded, for the screen strings of term.cod.
RunContext* g_loading_run = nullptr;
// The engine's writer of fatal messages, which the start-up writer calls after its own line.
void (*g_engine_fatal_writer)(const char* format) = nullptr;
// While the start files open: the last message, and the hook that shows it.
std::string* g_start_message = nullptr;
engine::MessageHook g_start_previous_hook = nullptr;
// The exit routine has started: a second entry only ends the process.
bool g_exit_started = false;

// Before a front end exists, messages (a wrong KO_TAB, for instance) go to standard error.
void early_message(const char* text) {
    if (text && *text) std::fprintf(stderr, "ko: %s\n", text);
}

// A fatal message is always on standard error too: the window it is drawn in is gone a moment
// later.
void fatal_writer(const char* format) {
    const std::string_view text = storage::fatal_text(format);
    // On the editor's own terminal the line waits until the terminal is given back.
    platform::write_standard_error("ko: ");
    platform::write_standard_error(text);
    platform::write_standard_error("\n");
    // In window mode there is no console to write on: the frame shows the text in a box.
    if (platform::g_error_box.show)
        platform::show_error_box(text);
    else if (g_engine_fatal_writer)
        g_engine_fatal_writer(format);
}

void remember_start_message(const char* text) {
    if (g_start_message && text && *text) *g_start_message = text;
    if (g_start_previous_hook) g_start_previous_hook(text);
}

void exit_hook(int status) {
    exit_program(status);
}

void write_store(RunContext& context) {
    if (context.store_path.empty()) return;
    engine::Engine& e = engine::engine();
    // A window still open (the emergency save) keeps its position too.
    if (const int current = engine::current_record(); current > 0 && e.windows[current].list) {
        const engine::EngineValues& v = e.values;
        engine::save_view(current, v.top, v.row, v.left, v.col);
    }
    engine::FileCommands& fc = engine::file_commands();
    collect_store_header(context.store_settings);
    if (!fc.file_list.entries.empty()) {
        context.store_settings.current_name = fc.file_list.entries.front().name;
    }
    // The state directory is made on the first write; a failure shows as the write's own.
    platform::make_directories(platform::directory_of(context.store_path));
    // The store's failures are silent: one that cannot be written is rebuilt by the next run.
    static_cast<void>(files::write_settings_store(context.store_path, context.store_settings,
                                                  fc.file_list, store_time_now()));
}

void write_store_of_run() {
    if (g_store_run) write_store(*g_store_run);
}

void keep_screen_output(std::string_view bytes) {
    if (g_loading_run) g_loading_run->screen_output.emplace_back(bytes);
}

void pause_after_settings_error(const RunContext& context) {
    if (context.settings_error_pause > 0)
        ::sleep(static_cast<unsigned>(context.settings_error_pause));
}

// Puts the cursor of the current window on (line, column): the line is brought inside the text
// and comes to the second row of the window, as a jump does.
void place_start_cursor(int line, int column) {
    engine::Engine& e = engine::engine();
    engine::EngineValues& v = e.values;
    if (!v.list || line < 1) return;
    if (line > v.line_count) line = v.line_count > 0 ? v.line_count : 1;
    if (column < 1) column = 1;
    if (v.rows > 0) {
        engine::show_position(line, column, true);
    } else {
        // The window has no size yet: the view is set so that the size, when it comes, keeps
        // the cursor inside.
        v.top = line > 1 ? line - 2 : 0;
        v.row = line - v.top;
        v.left = 0;
        v.col = column;
    }
    engine::save_view(engine::current_record(), v.top, v.row, v.left, v.col);
}

} // namespace

std::uint32_t store_time_now() {
    return static_cast<std::uint32_t>(std::time(nullptr));
}

int prepare_run(StartupOptions& options, RunContext& context) {
    if (context.install_signals) {
        if (const platform::Outcome installed = engine::install_signal_handlers();
            installed.failed())
            std::fprintf(stderr, "ko: %s\n", installed.message.c_str());
    }
    storage::fatal_state().hooks.exit_program = exit_hook;
    context.steps.push_back(StartupStep::SignalHandlers);

    engine::install_message_hook(early_message);
    engine::install_fatal_writer();
    if (storage::fatal_state().hooks.write_message != fatal_writer) {
        g_engine_fatal_writer = storage::fatal_state().hooks.write_message;
        storage::fatal_state().hooks.write_message = fatal_writer;
    }
    context.steps.push_back(StartupStep::FatalWriter);

    const bool store_used = options.settings_store_used && !options.hex_mode;
    context.store_path =
        store_used ? files::settings_store_path(options.cfg_dir.empty() ? nullptr
                                                                        : options.cfg_dir.c_str())
                   : std::string();
    if (store_used) {
        // A store that is missing or cannot be read leaves the settings as they are (a
        // damaged one is told through store_damaged).
        static_cast<void>(files::read_settings_phase1(context.store_path, context.store_settings,
                                                      &context.store_damaged));
        apply_store_header(context.store_settings);
    }
    context.steps.push_back(StartupStep::SettingsPhase1);

    // The environment's tab stops and word characters first, then those of the options. A
    // wrong environment value is reported and the run goes on; a wrong option ends it.
    bool env_error = false;
    if (options.env_tabs && engine::parse_tabs(*options.env_tabs) != 0) env_error = true;
    if (options.env_wordchars && engine::parse_wordchars(*options.env_wordchars) != 0)
        env_error = true;
    if (env_error) pause_after_settings_error(context);
    if (options.option_tabs && engine::parse_tabs(*options.option_tabs) != 0)
        return kUsageErrorStatus;
    if (options.option_wordchars && engine::parse_wordchars(*options.option_wordchars) != 0)
        return kUsageErrorStatus;
    context.steps.push_back(StartupStep::TabsAndWordChars);

    apply_options_to_engine(options);
    apply_options_to_files(options, context.store_path);
    context.steps.push_back(StartupStep::OptionsApplied);
    // With the read settings known, the first file is read while the rest of the start and
    // the window system's own start go on.
    if (context.window_keys && !options.hex_mode && !options.first_file.empty())
        engine::preload_text(options.first_file);

    // The file list holds the files of the arguments, the first one in front.
    files::FileList& list = engine::file_commands().file_list;
    list.entries.clear();
    list.entries.reserve(std::max<std::size_t>(100, options.files.size() + 10));
    for (auto it = options.files.rbegin(); it != options.files.rend(); ++it) {
        files::enter_name(list, *it, files::FilePositions{}, false);
    }
    engine::file_commands().named_files = options.files;
    // Entries without a record, or a store that cannot be read, keep their positions.
    if (store_used) static_cast<void>(files::read_settings_phase2(context.store_path, list));
    context.steps.push_back(StartupStep::SettingsPhase2);

    context.registry = context.registry_file.empty()
                           ? platform::open_registry()
                           : platform::open_registry(context.registry_file);
    platform::create_program_keys(context.registry);
    context.steps.push_back(StartupStep::RegistryKeys);

    context.menus = keys::make_menu_model();
    keys::KeyLoadSettings load;
    load.key_directory = options.home_dir;
    load.base_name = options.base_name;
    load.main_key_file = options.key_file;
    load.terminal_name = keys::terminal_name(context.window_keys);
    if (keys::terminal_name_from_term(context.window_keys))
        load.fallback_terminal = keys::kFallbackTerminal;
    load.menus = &context.menus;
    load.write_screen_init = keep_screen_output;
    g_loading_run = &context;
    const bool tables_loaded = keys::load_terminal_table(context.tables, load) == 0 &&
                               keys::load_key_files(context.tables, load) == 0;
    g_loading_run = nullptr;
    if (!tables_loaded) return 1;
    apply_key_assignments(options, context.tables);
    if (keys::build_text_command_table(context.command_table, options.edit_allowed,
                                       context.tables.assignments.size(), nullptr,
                                       &context.tables) != 0) {
        // Never a silent end: the user learns why and what to change.
        std::fprintf(stderr,
                     "%s: %s: %zu key assignments (-f) are more than the command table "
                     "holds\n",
                     options.base_name.c_str(), keys::command_table_full_message,
                     context.tables.assignments.size());
        return 1;
    }
    context.reader.tables = &context.tables;
    context.steps.push_back(StartupStep::KeyTables);

    engine::install_file_commands();
    engine::install_hit_marks();
    engine::install_bracket_mark();
    engine::install_syntax_marks();
    engine::file_commands().write_store = write_store_of_run;
    g_store_run = &context;
    engine::engine().hooks.interrupt_requested = run_interrupt_requested;
    // The printer's margins and font live in the registry; the terminal prints through Qt.
    engine::engine().registry = &context.registry;
    if (!context.print_service) context.print_service = make_print_service();
    engine::engine().print_service = context.print_service.get();
    // From here on messages go to the message line of the front end.
    engine::install_message_hook(engine::status_writer);
    context.steps.push_back(StartupStep::EngineHooks);
    return 0;
}

namespace {

// The notices of the start (a terminal read with another terminal's keys, emergency copies
// an earlier run left) come last, so that the files' own messages do not hide them.
void show_start_notices(const RunContext& context) {
    std::string notice = context.tables.terminal_notice;
    if (context.store_damaged)
        notice += (notice.empty() ? "" : "; ") + files::damaged_store_notice(context.store_path);
    if (const std::string copies = earlier_emergency_copies_notice(); !copies.empty())
        notice += (notice.empty() ? "" : "; ") + copies;
    if (!notice.empty()) engine::show_message(notice.c_str());
}

// The first file, then (option t) every further one in the order given, each brought to
// the top as it opens: the last one opened is the current window.
bool open_first_file(const StartupOptions& options) {
    const bool opened =
        engine::open_window(storage::kFanOut, options.first_file.c_str(), true, true) != 0;
    if (opened && options.start_line > 0)
        place_start_cursor(options.start_line, options.start_column);
    if (options.open_all) {
        for (const std::string& name : options.files) {
            if (name == options.first_file) continue;
            engine::open_window(storage::kFanOut, name.c_str(), true, true);
        }
    }
    return opened;
}

} // namespace

bool open_start_files(const StartupOptions& options, RunContext& context) {
    context.start_failure.clear();
    if (options.first_file.empty() && options.standard_input_text) {
        // The piped text in a window without a name: saving asks for one.
        engine::open_window(storage::kFanOut, nullptr, true, false);
        if (engine::current_record() > 0)
            engine::current_window_record().from_standard_input = true;
        // The window's one empty line takes the text's last line: its final line end goes.
        std::string_view text = *options.standard_input_text;
        if (text.ends_with('\n')) text.remove_suffix(1);
        if (text.ends_with('\r')) text.remove_suffix(1);
        // Inserted as a paste is, but not left marked: typing must not replace it.
        if (!text.empty() && engine::insert_text_at_cursor(text.data(), text.size())) {
            engine::execute_command(engine::BLOCK_U, 0, nullptr, nullptr);
            engine::execute_command(engine::FBEGIN, 0, nullptr, nullptr);
        }
        engine::show_message("Standard input read; F3 W saves it under a name");
        show_start_notices(context);
        return true;
    }
    if (options.first_file.empty()) {
        engine::open_window(storage::kFanOut, nullptr, true, false);
        // The new window asks for its file; without an answer it closes and the run ends.
        bool quit = false;
        engine::execute_command(engine::FILE_P, 0, nullptr, &quit);
        if (quit) return false;
        show_start_notices(context);
        return true;
    }
    std::string last_message;
    g_start_message = &last_message;
    g_start_previous_hook = engine::install_message_hook(remember_start_message);
    const bool opened = open_first_file(options);
    // The other files named wait in the file prompt's list; the user learns how to reach
    // them: the window's prompt lists them, the terminal's brings them back with Up.
    if (opened && !options.open_all && options.files.size() > 1) {
        const std::size_t more = options.files.size() - 1;
        if (context.window_keys)
            engine::show_messagef("%zu more file%s named: F3 P lists %s", more,
                                  more == 1 ? "" : "s", more == 1 ? "it" : "them");
        else
            engine::show_messagef("%zu more file%s named: F3 P, then Up, brings %s", more,
                                  more == 1 ? "" : "s", more == 1 ? "it" : "each");
    }
    engine::install_message_hook(g_start_previous_hook);
    g_start_message = nullptr;
    g_start_previous_hook = nullptr;
    if (!opened && engine::used_windows() == 0) {
        context.start_failure =
            last_message.empty() ? "\"" + options.first_file + "\" cannot be opened" : last_message;
    } else {
        show_start_notices(context);
    }
    return true;
}

void shut_down(RunContext& context) {
    if (context.shut_down) return;
    context.shut_down = true;
    // A find in files still running ends here: its threads are joined before the program.
    engine::stop_find_in_files();
    write_store(context);
    engine::delete_backups_at_exit();
    if (g_store_run == &context) g_store_run = nullptr;
    if (engine::file_commands().write_store == write_store_of_run) {
        engine::file_commands().write_store = nullptr;
    }
}

void exit_program(int status) {
    if (!g_exit_started) {
        g_exit_started = true;
        // Stop signals arriving from here on are ignored; the crash signals keep their
        // default, since ignoring a fault makes the faulting instruction repeat for ever.
        // signal() fails only for a signal number it does not know.
        static_cast<void>(std::signal(SIGINT, SIG_IGN));
        static_cast<void>(std::signal(SIGTERM, SIG_IGN));
        static_cast<void>(std::signal(SIGHUP, SIG_IGN));
        platform::restore_terminal();
    }
    std::fflush(nullptr);
    std::exit(status);
}

} // namespace ko::startup
