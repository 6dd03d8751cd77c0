/*
 * Loads the key tables at start-up: term.cod gives the terminal's table, then the user's own key
 * file and the main key file are parsed line by line into one list of KeyDefinition entries, the
 * own file's first. Each line splits at its first = sign into a command name and a comma list of
 * keys, and the first bad line ends the parse with an Outcome that names it. The load functions
 * pass such an Outcome, or a term.cod or main key file that cannot be opened, to the fatal hook
 * and return nonzero.
 */
#include "keys/key_file.hpp"

#include <cstdio>

#include "keys/command_names.hpp"
#include "keys/key_names.hpp"
#include "keys/key_paths.hpp"
#include "keys/terminal_table.hpp"
#include "platform/ascii_text.hpp"
#include "platform/shown_bytes.hpp"
#include "platform/user_dirs.hpp"

namespace ko::keys {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && is_blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// The longest part of a damaged line that a message shows: the message stays one line
// however long the line in the file is.
constexpr std::size_t kShownEntryLength = 40;

// Builds an Outcome with code 1; `what` is appended straight after the entry text, so every caller
// starts it with a blank. A 50-byte line shows as its first 40 bytes followed by ..., a 30-byte
// line in full.
platform::Outcome entry_error(std::string_view file_name, std::string_view line, const char* what) {
    // The line's bytes are the file's, as damaged as it is: a control character is shown, never
    // sent to the terminal.
    std::string message = "file ";
    message += platform::escape_control_bytes(file_name);
    message += ": entry ";
    if (line.size() > kShownEntryLength) {
        message += platform::escape_control_bytes(line.substr(0, kShownEntryLength));
        message += "...";
    } else {
        message += platform::escape_control_bytes(line);
    }
    message += what;
    return {1, std::move(message)};
}

char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// The shortcut text a menu shows for a key as written in the file.
void offer_shortcut(MenuModel* menus, int command, std::string_view prefix,
                    std::string_view key_text) {
    if (!menus) return;
    add_shortcut_text(menus->text, command, prefix, key_text);
    add_shortcut_text(menus->hex, command, prefix, key_text);
}

// Drops the KEY_ prefix for the menu text: KEY_F3 offers F3, KEY_ALT_X offers Alt+ with X, and
// KEY_CDC offers Ctrl+ with Delete. KEY_ALT_SBACKSPACE is spelt out because cutting its prefix
// would leave SBACKSPACE.
void offer_key_name(MenuModel* menus, int command, std::string_view name) {
    if (name == "KEY_ALT_SBACKSPACE")
        offer_shortcut(menus, command, "Alt+", "Shift+BACKSPACE");
    else if (name.starts_with("KEY_ALT_"))
        offer_shortcut(menus, command, "Alt+", name.substr(8));
    else if (name == "KEY_CDC")
        offer_shortcut(menus, command, "Ctrl+", "Delete");
    else
        offer_shortcut(menus, command, "", name.substr(4));
}

// Code of one key of a definition, 0 when it is none of the three forms.
int parse_key(std::string_view key, int command, MenuModel* menus) {
    // A name must fill the whole key: key_name_lookup stops at a delimiter, so KEY_F3:x gives end
    // 6 against a size of 8 and counts as no key.
    if (key.starts_with("KEY_")) {
        std::size_t end = 0;
        const int code = key_name_lookup(key, &end);
        if (code == 0 || end != key.size()) return 0;
        offer_key_name(menus, command, key);
        return code;
    }
    // Control keys: ^a is upper-cased to ^A and gives 65 - 64 = 1, ^[ gives 27, ^? gives 127; ^@
    // gives 0, which the caller takes as an unknown key.
    if (key.size() == 2 && key[0] == '^') {
        const char c = upper(key[1]);
        if (c < '?' || c > '_') return 0;
        offer_shortcut(menus, command, "Ctrl+", key.substr(1));
        return c == '?' ? 127 : c - 64;
    }
    // Any other key is a number from 1 to 65535, so it fits the 16-bit entry it is stored in.
    long long value = 0;
    if (!parse_table_number(key, value) || value < 1 || value > 65535) return 0;
    return static_cast<int>(value);
}

platform::Outcome parse_line(std::string_view line, std::string_view file_name,
                             std::vector<KeyDefinition>& definitions, MenuModel* menus) {
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return entry_error(file_name, line, " has no = sign");
    std::string_view name = line.substr(0, eq);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    const int command = command_code_by_prefix(name);
    if (command == 0) return entry_error(file_name, line, " unknown");

    std::string_view rest = trim_blanks(line.substr(eq + 1));
    KeyDefinition definition;
    definition.command = command;
    // Each pass takes the text up to the next comma as one key; an empty value, as in a line
    // ending in =, runs no pass, and the line adds no definition.
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view key = trim_blanks(rest.substr(0, comma));
        const int code = parse_key(key, command, menus);
        if (code == 0) return entry_error(file_name, line, " has unknown key-code");
        // The limit is checked before the push, so a definition never holds more than
        // max_definition_keys keys.
        if (definition.keys.size() == max_definition_keys)
            return entry_error(file_name, line, " has too many keys");
        definition.keys.push_back(static_cast<std::uint16_t>(code));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
        // A comma at the end announces a key that is not there.
        if (trim_blanks(rest).empty()) return entry_error(file_name, line, " has unknown key-code");
    }
    if (!definition.keys.empty()) definitions.push_back(std::move(definition));
    return {};
}

// Settings whose fatal hook is null still report through exit_with_load_error.
void call_fatal(const KeyLoadSettings& settings, const std::string& message) {
    (settings.fatal ? settings.fatal : exit_with_load_error)(message.c_str());
}

} // namespace

// A # starts a comment only in the first column. The last line is parsed even without a final
// newline, and lines holding nothing but blanks are skipped.
platform::Outcome parse_key_file(std::string_view content, std::string_view file_name,
                                 std::vector<KeyDefinition>& definitions, MenuModel* menus) {
    content = platform::without_byte_order_mark(content);
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        start = end + 1;
        // Files written on other systems end their lines with CR LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#' || line[0] == '\r' || trim_blanks(line).empty())
            continue;
        // The first bad line ends the parse; definitions appended from the lines before it stay in
        // the list.
        if (platform::Outcome r = parse_line(line, file_name, definitions, menus); r.failed())
            return r;
    }
    return {};
}

// Takes an option such as KEY_F3=abc: the name ends at 6, the character there must be = or #, and
// abc becomes the assignment of KEY_F3. A name with nothing after it, or followed by another
// delimiter, is refused.
bool add_key_assignment(KeyTables& tables, std::string_view option_text) {
    std::size_t end = 0;
    const int key = key_name_lookup(option_text, &end);
    if (key == 0 || end >= option_text.size() ||
        (option_text[end] != '=' && option_text[end] != '#'))
        return false;
    tables.assignments.push_back({key, std::string(option_text.substr(end + 1))});
    return true;
}

KeyLoadSettings key_load_settings_from_environment(std::string_view program_name,
                                                   bool window_mode) {
    KeyLoadSettings settings;
    settings.base_name = program_base_name(program_name);
    // Without a known path of the running executable, the key directory is found from the name the
    // program was started under.
    std::string exe = running_executable_path();
    if (exe.empty()) exe = std::string(program_name);
    settings.key_directory = key_directory(exe);
    settings.terminal_name = terminal_name(window_mode);
    if (terminal_name_from_term(window_mode)) settings.fallback_terminal = kFallbackTerminal;
    return settings;
}

// tables.terminal_notice is cleared on every call and set only when the fall-back section replaces
// a missing one; tables.terminal is replaced, and the screen strings written, only after the
// section parsed without error.
int load_terminal_table(KeyTables& tables, const KeyLoadSettings& settings) {
    const std::string path = settings.key_directory + "term.cod";
    std::string content;
    int error_number = 0;
    if (!read_whole_file(path, content, &error_number)) {
        call_fatal(settings, file_open_error_message(path, error_number));
        return 1;
    }
    std::string_view section = settings.terminal_name;
    tables.terminal_notice.clear();
    if (!settings.fallback_terminal.empty() && !has_terminal_section(content, section)) {
        section = settings.fallback_terminal;
        tables.terminal_notice = "Terminal " + settings.terminal_name +
                                 " unknown: keys read as for " + settings.fallback_terminal;
    }
    TerminalParse parsed;
    if (platform::Outcome r = parse_terminal_file(content, section, parsed, path); r.failed()) {
        call_fatal(settings, r.message);
        return 1;
    }
    tables.terminal = std::move(parsed.table);
    if (settings.write_screen_init)
        for (const std::string& s : parsed.screen_output)
            settings.write_screen_init(s);
    return 0;
}

int read_key_file(KeyTables& tables, const std::string& path, const KeyLoadSettings& settings) {
    std::string content;
    // No error number is asked for, so a missing file gives 1 without any message.
    if (!read_whole_file(path, content, nullptr)) return 1;
    if (platform::Outcome r = parse_key_file(content, path, tables.definitions, settings.menus);
        r.failed()) {
        call_fatal(settings, r.message);
        return 2;
    }
    return 0;
}

int load_key_files(KeyTables& tables, const KeyLoadSettings& settings) {
    tables.definitions.clear();
    // The user's own key file: in the configuration directory, else in the home directory.
    const std::string own_name = settings.base_name + ".key";
    // The own key file comes from the configuration directory; the home directory is tried only
    // when that directory is unknown or its file cannot be opened, so at most one own file is
    // read.
    int own = 1;
    if (const std::string config = platform::user_config_directory(); !config.empty())
        own = read_key_file(tables, config + own_name, settings);
    if (own == 2) return 1;
    if (std::string home = environment_value("HOME"); own == 1 && !home.empty()) {
        if (home.back() != '/') home += '/';
        if (read_key_file(tables, home + own_name, settings) == 2) return 1;
    }
    const std::string main_file = !settings.main_key_file.empty()
                                      ? settings.main_key_file
                                      : settings.key_directory + settings.base_name + ".key";
    std::string content;
    int error_number = 0;
    if (!read_whole_file(main_file, content, &error_number)) {
        call_fatal(settings, file_open_error_message(main_file, error_number));
        return 1;
    }
    if (platform::Outcome r =
            parse_key_file(content, main_file, tables.definitions, settings.menus);
        r.failed()) {
        call_fatal(settings, r.message);
        return 1;
    }
    // Without a single key the editor could not even be left.
    if (tables.definitions.empty()) {
        call_fatal(settings, "file " + main_file + " defines no keys");
        return 1;
    }
    return 0;
}

} // namespace ko::keys
