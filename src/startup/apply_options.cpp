// The options of the command line handed to the engine, the file commands and the keys, and
// the header of the settings store taken into the engine's options and back.

#include "engine/core/engine_state.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/search/search_state.hpp"
#include "platform/unicode_text.hpp"
#include "startup/startup_run.hpp"

namespace ko::startup {

void apply_options_to_engine(const StartupOptions& options) {
    engine::Options& o = engine::engine().options;
    o.edit_allowed = options.edit_allowed ? 1 : 0;
    o.escape_display = static_cast<std::uint8_t>(options.escape_display);
    o.trim_trailing = options.trim_trailing ? 1 : 0;
    o.trim_changed = options.trim_changed ? 1 : 0;
    o.keep_tabs = options.keep_tabs ? 1 : 0;
    o.interpret_tabs = options.interpret_tabs ? 1 : 0;
    o.default_unicode = options.force_unicode ? 1 : 0;
    // A blank hard-return character is no hard-return marker at all.
    o.hard_return = options.hard_return_char == ' ' ? 0 : options.hard_return_char;
    o.show_high_chars = options.show_high_chars ? 1 : 0;
    if (options.line_numbers) o.line_numbers = 1;
    if (options.syntax == "none")
        o.syntax_colours = 0;
    else
        o.syntax_language = options.syntax;
}

void apply_options_to_files(const StartupOptions& options, const std::string& store_path) {
    engine::FileCommands& fc = engine::file_commands();
    files::ReadWriteSettings& s = fc.settings;
    s.eol_string = options.eol_string;
    s.eol_translations = options.eol_translations;
    s.binary_mode = options.binary_mode;
    s.delete_escapes = options.delete_escapes;
    s.escape_display = options.escape_display;
    s.keep_tabs = options.keep_tabs;
    s.interpret_tabs = options.interpret_tabs;
    s.trim_trailing = options.trim_trailing;
    s.force_unicode = options.force_unicode;
    s.oem_to_ansi = options.oem_to_ansi;
    s.ansi_to_oem = options.ansi_to_oem;
    s.oem_file = options.oem_file;
    s.edit_allowed = options.edit_allowed;
    // Without -m, -u or a translation each file is written back with the line ends it came
    // with; a translation needs the one mode it was given for.
    s.detect_line_ends = !options.eol_forced && !files::any_eol_translation(s);
    s.detect_utf8 = options.detect_utf8;
    // A file of UTF-8 beyond ASCII is a UTF-8 text in every locale: read as 8-bit bytes it
    // would show and take the wrong characters, and typing would write bytes of another
    // character set into it. In a UTF-8 locale the texts people have are UTF-8 anyway: ASCII
    // files and new texts are UTF-8 too; elsewhere they are 8-bit, as the locale's bytes are.
    // The 8-bit options keep every file 8-bit.
    s.utf8_texts = options.detect_utf8 && !options.binary_mode && !options.oem_to_ansi &&
                   !options.ansi_to_oem && !options.oem_file && !options.force_unicode;
    s.ascii_utf8 = platform::locale_is_utf8();
    s.charset = s.utf8_texts ? options.charset : std::string();
    engine::engine().options.default_utf8 = s.utf8_texts && s.ascii_utf8 ? 1 : 0;
    fc.store_path = store_path;
    fc.backup_lines = options.backup_lines;
    fc.backup_seconds = options.backup_seconds;
    fc.keep_backups = options.keep_backups;
}

void apply_key_assignments(const StartupOptions& options, keys::KeyTables& tables) {
    tables.assignments.clear();
    for (const KeyAssignment& a : options.key_assignments) {
        if (a.key_code == 0) continue; // no known key name: the option is ignored
        tables.assignments.push_back(keys::KeyAssignment{a.key_code, a.command});
    }
    engine::engine().loop.key_assignment_count = static_cast<int>(tables.assignments.size());
    engine::engine().loop.key_assignment_texts.clear();
    for (const keys::KeyAssignment& a : tables.assignments)
        engine::engine().loop.key_assignment_texts.push_back(a.text);
}

void apply_store_header(const files::StoreSettings& settings) {
    engine::Options& o = engine::engine().options;
    if (settings.tab_spacing != 0) o.tab_spacing = settings.tab_spacing;
    o.block_kind = settings.block_kind;
    o.print_wrap = settings.print_wrap ? 1 : 0;
    o.ignore_case = settings.find_ignore_case ? 1 : 0;
    o.find_word = settings.find_word ? 1 : 0;
    o.find_direction = settings.find_direction < 0 ? -1 : 1;
    o.auto_indent = settings.indent ? 1 : 0;
    o.compare_ignore_leading = settings.compare_ignore_leading ? 1 : 0;
    o.compare_ignore_trailing = settings.compare_ignore_trailing ? 1 : 0;
    o.compare_ignore_spaces = settings.compare_ignore_all_spaces ? 1 : 0;
    o.compare_ignore_empty = settings.compare_ignore_empty_lines ? 1 : 0;
    engine::restore_search(settings.search_text, settings.replace_text, settings.search_options,
                           settings.find_regex, settings.history);
    // The learn buffer of the last run comes back.
    engine::learn_set_items(settings.learn_items);
}

void collect_store_header(files::StoreSettings& settings) {
    const engine::Options& o = engine::engine().options;
    settings.tab_spacing = static_cast<std::uint16_t>(o.tab_spacing < 0 ? 0 : o.tab_spacing);
    settings.block_kind = o.block_kind;
    settings.print_wrap = o.print_wrap != 0;
    settings.find_ignore_case = o.ignore_case != 0;
    settings.find_word = o.find_word != 0;
    settings.find_direction = o.find_direction < 0 ? -1 : 1;
    settings.indent = o.auto_indent != 0;
    settings.compare_ignore_leading = o.compare_ignore_leading != 0;
    settings.compare_ignore_trailing = o.compare_ignore_trailing != 0;
    settings.compare_ignore_all_spaces = o.compare_ignore_spaces != 0;
    settings.compare_ignore_empty_lines = o.compare_ignore_empty != 0;
    const engine::SearchState& search = engine::search_state();
    settings.search_text = search.search_text;
    settings.replace_text = search.replacement_text;
    settings.search_options = search.replace_options;
    settings.find_regex = engine::is_expression_kind(search.kind);
    settings.history = search.history;
    settings.learn_items = engine::learn_buffer().items;
}

} // namespace ko::startup
