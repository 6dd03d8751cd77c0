#include "frontend/term/terminal_mode.hpp"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/run_loop.hpp"
#include "engine/core/window_table.hpp"
#include "engine/emergency/emergency_save.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/disk_watch.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"
#include "files/replaced_files.hpp"
#include "frontend/term/terminal_host.hpp"
#include "frontend/term/terminal_input.hpp"
#include "frontend/term/terminal_prompt_keys.hpp"
#include "frontend/term/terminal_signals.hpp"
#include "frontend/term/terminal_start_message.hpp"
#include "frontend/term/terminal_windows.hpp"
#include "keys/key_command_source.hpp"
#include "platform/error_box.hpp"
#include "platform/fd_io.hpp"
#include "platform/raw_terminal.hpp"
#include "platform/unicode_text.hpp"
#include "storage/fatal.hpp"

namespace ko::term {

namespace {

// An empty message line shows the key hint, in place of a menu bar. A message of the
// start-up ("New file", "Read only", converted tabs) is shown first instead and stays until
// the next key; then the hint comes back, unless that key brings a message of its own.
class StartHintSource final : public engine::CommandSource {
  public:
    StartHintSource(engine::CommandSource& inner, std::string start_message, int first_code = 0)
        : m_inner(inner), m_start_message(std::move(start_message)), m_first_code(first_code) {}
    bool next_command(engine::SourceCommand& command) override {
        if (m_first_code != 0) {
            // A command the start asks for before any key.
            command = engine::SourceCommand{};
            command.code = m_first_code;
            m_first_code = 0;
            return true;
        }
        const bool got = m_inner.next_command(command);
        if (!m_start_message.empty()) {
            const engine::Screen* screen = engine::engine().screen;
            if (screen && screen->message_line() == m_start_message) engine::show_message("");
            m_start_message.clear();
        }
        return got;
    }
    void use_hex_commands(bool hex, bool edit_allowed, bool held_as_text) override {
        m_inner.use_hex_commands(hex, edit_allowed, held_as_text);
    }

  private:
    engine::CommandSource& m_inner;
    std::string m_start_message;
    int m_first_code = 0;
};

bool any_text_changed() {
    const engine::Engine& e = engine::engine();
    for (int i = 1; i <= engine::kMaxWindows; ++i) {
        if (e.windows[i].list && (e.windows[i].change_flags & engine::kChangedSinceSaved))
            return true;
    }
    return false;
}

// The screen whose output is held, for the fatal path to show its message.
ConsoleScreen* g_held_screen = nullptr;
TerminalScreen* g_status_screen = nullptr;

// The engine's message line: the status line gets the key hint beside it.
void terminal_message(const char* text) {
    if (text || !g_status_screen || engine::engine().learn.executing) {
        engine::status_writer(text);
        return;
    }
    g_status_screen->set_status_line(engine::build_status_line());
}

void put_cursor_back() {
    const engine::EngineValues& v = engine::engine().values;
    if (engine::current_record() > 0)
        engine::screen_goto(engine::caret_screen_column(), v.origin_row + v.row);
}

} // namespace

bool terminal_available(int input_fd, int output_fd) {
    return ::isatty(input_fd) == 1 && ::isatty(output_fd) == 1;
}

bool no_display() {
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return !set("DISPLAY") && !set("WAYLAND_DISPLAY");
}

int run_terminal_mode(TerminalModeSetup& setup) {
    if (!terminal_available(setup.input_fd, setup.output_fd)) {
        std::fprintf(
            stderr,
            "ko: the editor needs a terminal (standard input and output are no terminal)\n");
        return 1;
    }
    if (!setup.reader || !setup.table || !setup.reader->tables) {
        std::fprintf(stderr, "ko: no key tables for the terminal\n");
        return 1;
    }
    int columns = 80;
    int rows = 25;
    platform::terminal_size(setup.output_fd, columns, rows);

    // Settings are saved and given back on the keyboard's descriptor; the screen modes are
    // written to the screen's.
    platform::RawTerminal raw(setup.input_fd);
    platform::enter_screen_modes(setup.output_fd);
    std::string enter;
    for (const std::string& s : setup.screen_output)
        enter += s;
    platform::write_all(setup.output_fd, enter);
    TerminalSignals signals;

    TerminalScreen screen(setup.output_fd, columns, rows);
    // Output waits until the program waits for input: one write per repaint.
    screen.hold_output(true);
    g_held_screen = &screen;
    // A file replaced by a save is let go while the program waits for the next key.
    files::release_replaced_files_later(true);
    TerminalInput input(setup.input_fd, screen);
    // A fatal message stays on the screen until a key is pressed, as the console has always
    // done; the key is read only from a terminal, never from a pipe.
    bool (*const previous_fatal_wait)() = storage::fatal_state().hooks.wait_for_key;
    storage::fatal_state().hooks.wait_for_key = [] {
        if (g_held_screen) g_held_screen->flush_drawn();
        return isatty(STDIN_FILENO) != 0;
    };
    input.set_backup_period(setup.backup_seconds);
    // Files changed on disk by other programs are noticed while the editor waits for a key.
    input.watch_disk(engine::start_disk_watch() ? engine::disk_watch_fd() : -1);
    keys::KeyReader& reader = *setup.reader;
    keys::KeySource* previous_source = reader.source;
    void (*previous_restore)() = reader.restore_cursor;
    void (*previous_backup)() = reader.run_timed_backup;
    reader.source = &input;
    reader.restore_cursor = &put_cursor_back;
    reader.run_timed_backup = [] {
        engine::mark_backup_due();
        const std::time_t now = std::time(nullptr);
        if (engine::backup_due(now)) engine::perform_due_backups(now);
    };

    TerminalHost host;
    host.read_key = [&reader, &input] { return prompt_key(reader, input); };
    // The prompts hold what the terminal shows: UTF-8 where the locale speaks it.
    host.utf8_prompts = platform::locale_is_utf8();
    const int output_fd = setup.output_fd;
    host.ring = [output_fd] { platform::write_all(output_fd, "\a"); };
    host.key_within = [&input](int milliseconds) { return input.key_within(milliseconds); };
    input.after_resize = [&host] { host.redraw_prompt(); };
    host.help_directory = setup.help_directory;
    host.help_screen = &screen;
    host.before_child = [&screen] {
        screen.flush();
        files::release_replaced_files();
        platform::restore_terminal();
    };
    host.stop_program = [&screen] {
        // The stop handler gives the terminal back; the continue wakes the key reader, which
        // takes it again and paints every cell.
        screen.flush();
        // raise fails only for a signal number it does not know.
        static_cast<void>(::raise(SIGTSTP));
    };
    host.after_child = [&screen] {
        platform::resume_raw_terminal();
        screen.forget_terminal_state();
        screen.redraw_all();
    };

    engine::Engine& e = engine::engine();
    engine::Screen* previous_screen = e.screen;
    engine::Host* previous_host = e.host;
    e.screen = &screen;
    e.host = &host;
    engine::MessageHook previous_hook = engine::message_hook();
    g_status_screen = &screen;
    if (!previous_hook || previous_hook == &engine::status_writer)
        engine::install_message_hook(&terminal_message);
    // An error box would write to standard error over the screen: the message line shows it.
    const platform::ErrorBoxHook previous_error_box = platform::g_error_box;
    platform::g_error_box.show = [&host](std::string_view, std::string_view text) {
        host.show_error(std::string(text));
    };

    // What the terminal took over goes back to the caller's, whichever way the run ends.
    const auto give_back = [&] {
        g_held_screen = nullptr;
        g_status_screen = nullptr;
        files::release_replaced_files_later(false);
        e.screen = previous_screen;
        e.host = previous_host;
        storage::fatal_state().hooks.wait_for_key = previous_fatal_wait;
        engine::install_message_hook(previous_hook);
        platform::g_error_box = previous_error_box;
        reader.source = previous_source;
        reader.restore_cursor = previous_restore;
        reader.run_timed_backup = previous_backup;
    };

    const keys::KeyTables& key_tables = *reader.tables;
    const keys::CommandTable& command_table = *setup.table;
    // The hint is asked for at every repaint of the message line, that is after every key; the
    // tables stay as they are for the run, so it changes only with the width.
    screen.set_idle_hint(
        [&key_tables, &command_table, width_made = -1, made = std::string()](int width) mutable {
            if (width != width_made) {
                made = start_message(key_tables, command_table, width);
                width_made = width;
            }
            return made;
        });
    screen.redraw_all();
    if (setup.hex_mode && !setup.hex_text_in_memory) {
        platform::Outcome ran;
        {
            keys::KeyCommandSource commands(reader, *setup.table, input);
            ran = engine::run_hex_file(commands, setup.hex_file);
        }
        if (setup.before_shutdown) setup.before_shutdown();
        give_back();
        screen.flush();
        platform::restore_terminal();
        if (ran.failed()) std::fprintf(stderr, "ya: %s\n", ran.message.c_str());
        return ran.failed() ? 1 : 0;
    }
    if (setup.open_files) setup.open_files();
    std::string shown_at_start;
    if (engine::used_windows() > 0) {
        shown_at_start = screen.message_line();
        // "Reading file" only says that all went well: the hint takes its place at once.
        if (shown_at_start.rfind("Reading file \"", 0) == 0) {
            shown_at_start.clear();
            engine::show_message("");
        }
        screen.paint_name_line();
    }

    {
        keys::KeyCommandSource commands(reader, *setup.table, input);
        // Hex mode with the file in memory starts with the text shown in hex.
        const bool hex_first = setup.hex_mode && setup.hex_text_in_memory;
        StartHintSource source(commands, shown_at_start, hex_first ? engine::FORMAT_H : 0);
        if (engine::used_windows() > 0) engine::run_loop(source);
    }
    // The terminal went away with texts unsaved: they are kept as after a stop signal.
    if (input.ended() && any_text_changed()) engine::emergency_save();
    if (setup.before_shutdown) setup.before_shutdown();

    give_back();
    platform::restore_terminal();
    return 0;
}

} // namespace ko::term
