// The option table: every option of the command line and the argument files, in the order
// in which an option text is matched against them.
#include <array>
#include <cctype>
#include <climits>

#include "files/charset_conversion.hpp"
#include "startup/argument_processing.hpp"
#include "startup/text_utils.hpp"

namespace ko::startup {

namespace {

using Handler = ArgumentOutcome (*)(std::string_view argument, ArgumentContext& context);

// Which mode a row is offered in: apply_option skips TextOnly rows when hex_mode is set and
// HexOnly rows when it is not, so in hex mode "-u" is reported as an unknown option.
enum class Modes { Both, TextOnly, HexOnly };

// Indexed by translation number: translate(n) takes its option name from index n and
// eol_translation_number returns the index of a name, so this order must be that of the
// translation numbers and of eol_translations.
constexpr std::array<std::string_view, kEolTranslationCount> kTranslationNames = {
    "CR2LF", "CR2CRLF", "CR2NUL", "LF2CR", "LF2CRLF", "LF2NUL", "CRLF2CR", "CRLF2LF", "CRLF2NUL"};

// A row does one of three things: runs its handler, sets a switch of the options to a fixed
// value, or turns on one line-end translation.
struct OptionRow {
    // Compared case-insensitively with the option text after its dash, either whole or, when
    // prefix is set, as its start.
    std::string_view name;
    bool prefix; // only the leading characters are compared; the rest is the argument
    Modes modes;
    // When set, the row's outcome is the handler's and flag and translation are not looked at.
    Handler handler = nullptr;
    // A bool member of StartupOptions that the row sets to value.
    bool StartupOptions::*flag = nullptr;
    bool value = false;
    // Index into eol_translations; -1 means the row sets no translation.
    int translation = -1;
};

// A handler row; prefix decides whether the text after the name is passed on as the argument.
constexpr OptionRow call(std::string_view name, bool prefix, Modes modes, Handler handler) {
    return OptionRow{name, prefix, modes, handler};
}
// A switch row always matches its whole name and has no argument.
constexpr OptionRow set_flag(std::string_view name, Modes modes, bool StartupOptions::*flag,
                             bool value) {
    return OptionRow{name, false, modes, nullptr, flag, value};
}
constexpr OptionRow translate(int translation) {
    // A translation row matches its name whole and only in text mode: translate(LF2CRLF) takes
    // "-lf2crlf" in any case.
    OptionRow row{kTranslationNames[static_cast<std::size_t>(translation)], false, Modes::TextOnly};
    row.translation = translation;
    return row;
}

// Records the reason in context.error; the UsageError outcome stops process_arguments.
ArgumentOutcome usage(ArgumentContext& context, std::string reason) {
    context.error = std::move(reason);
    return ArgumentOutcome::UsageError;
}

// One option with two meanings: in hex mode it keeps text in memory, in text mode it forces CR LF
// line ends.
ArgumentOutcome opt_m(std::string_view, ArgumentContext& c) {
    if (c.options.hex_mode)
        c.options.text_in_memory = true;
    else {
        c.options.eol_string = "\r\n";
        c.options.eol_forced = true;
    }
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_u(std::string_view, ArgumentContext& c) {
    c.options.eol_string.assign(1, '\n');
    c.options.eol_forced = true;
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_nt(std::string_view, ArgumentContext& c) {
    c.options.keep_tabs = false;
    c.options.interpret_tabs = false;
    return ArgumentOutcome::Run;
}
// The command line is applied from last to first, so this clears translations written after -b,
// while those written before it are set later and stay on.
ArgumentOutcome opt_b(std::string_view, ArgumentContext& c) {
    c.options.trim_trailing = false;
    c.options.keep_tabs = false;
    c.options.interpret_tabs = false;
    c.options.binary_mode = true;
    c.options.eol_translations.fill(false);
    return ArgumentOutcome::Run;
}
// The file is ANSI, which is the default; contradicting an o that is already in force
// is an error.
ArgumentOutcome opt_w(std::string_view, ArgumentContext& c) {
    // Only an o applied before this one is caught: one from an argument file, or one further right
    // on the command line, which is applied first.
    if (c.options.oem_file) return usage(c, "options -o and -w contradict each other");
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_l(std::string_view arg, ArgumentContext& c) {
    long line = 0;
    long column = 1;
    std::size_t used = 0;
    if (!parse_auto_number(arg, INT_MAX, line, used) || line == 0)
        return usage(c, "option -l needs a line number above 0");
    std::string_view rest = arg.substr(used);
    if (!rest.empty()) {
        if (rest[0] != ',') return usage(c, "option -l: unexpected text after the line");
        rest.remove_prefix(1);
        // The column must use up the rest: "12,5x" is refused.
        if (!parse_auto_number(rest, INT_MAX, column, used) || column == 0 || used != rest.size())
            return usage(c, "option -l needs a column above 0 after the comma");
    }
    c.options.start_line = static_cast<int>(line);
    c.options.start_column = static_cast<int>(column);
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_e(std::string_view, ArgumentContext& c) {
    c.options.escape_display = 1;
    return ArgumentOutcome::Run;
}
// The hard-return character: a number taken as a byte; none, 0 or no digits give 0xAB.
ArgumentOutcome opt_r(std::string_view arg, ArgumentContext& c) {
    long value = 0;
    std::size_t used = 0;
    // A failed parse counts as 0, which turns into the 0xAB default below.
    if (!parse_auto_number(arg, LONG_MAX / 16, value, used)) value = 0;
    // Only the low byte is kept: 0x1AB gives 0xAB and 0x100 gives 0, so also 0xAB.
    value &= 0xFF;
    c.options.hard_return_char = value == 0 ? 0xAB : static_cast<std::uint8_t>(value);
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_st(std::string_view arg, ArgumentContext& c) {
    long value = 0;
    // The whole text must be a decimal number no larger than kMaxBackupSeconds.
    if (!parse_whole_decimal(arg, kMaxBackupSeconds, value))
        return usage(c, "option -st needs a number of seconds");
    c.options.backup_seconds = static_cast<int>(value);
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_sl(std::string_view arg, ArgumentContext& c) {
    long value = 0;
    if (!parse_whole_decimal(arg, INT_MAX, value))
        return usage(c, "option -sl needs a number of lines");
    c.options.backup_lines = static_cast<int>(value);
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_d(std::string_view arg, ArgumentContext& c) {
    c.options.key_file = std::string(arg);
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_tabs(std::string_view arg, ArgumentContext& c) {
    std::string text(arg);
    // Without a check_tabs hook the text is taken unchecked; a failing check is a SettingsError
    // rather than a usage error.
    if (c.hooks.check_tabs && c.hooks.check_tabs(text) != 0) {
        c.error = "wrong tab settings in option -t=";
        return ArgumentOutcome::SettingsError;
    }
    c.options.option_tabs = std::move(text);
    return ArgumentOutcome::Run;
}
// A language the program colours, or none; the name is checked once the arguments are read
// (read_command_line), where the languages are known.
ArgumentOutcome opt_syntax(std::string_view arg, ArgumentContext& c) {
    c.options.syntax = std::string(arg);
    return ArgumentOutcome::Run;
}
// Every file is read in the set, and a new one written in it; a name iconv does not know
// both ways is refused before anything opens.
ArgumentOutcome opt_charset(std::string_view arg, ArgumentContext& c) {
    std::string known = files::known_charset(arg);
    // A name known_charset does not return a name for is still accepted when is_utf8_name takes
    // it, and is then stored as "UTF-8".
    if (known.empty() && !files::is_utf8_name(arg))
        return usage(c, "unknown character set in option -charset=" + std::string(arg));
    c.options.charset = known.empty() ? "UTF-8" : std::move(known);
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_wordchars(std::string_view arg, ArgumentContext& c) {
    std::string text(arg);
    if (c.hooks.check_wordchars && c.hooks.check_wordchars(text) != 0) {
        c.error = "wrong word characters in option -w=";
        return ArgumentOutcome::SettingsError;
    }
    c.options.option_wordchars = std::move(text);
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_v(std::string_view, ArgumentContext& c) {
    c.options.edit_allowed = false;
    // Unlike -v+, the settings store is switched off as well.
    c.options.settings_store_used = false;
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_v_plus(std::string_view, ArgumentContext& c) {
    c.options.edit_allowed = false;
    c.options.settings_store_used = true;
    return ArgumentOutcome::Run;
}
// The key name is looked up when the key tables are loaded; here the text is kept in the
// order that numbers the assignments: the command line from left to right, then the
// argument files in the order they were read.
ArgumentOutcome opt_f(std::string_view arg, ArgumentContext& c) {
    KeyAssignment assignment;
    assignment.option_text = std::string(arg);
    // The command line is applied from right to left, so inserting at the front restores
    // left-to-right order: "-fA -fB" applies B, then A, giving [A, B].
    if (c.from_command_line)
        c.command_line_assignments.insert(c.command_line_assignments.begin(), assignment);
    else
        c.file_assignments.push_back(assignment);
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_at(std::string_view arg, ArgumentContext& c) {
    std::optional<std::string> first;
    bool was_command_line = c.from_command_line;
    // The nested file's options count as argument-file options, so its -f texts go to
    // file_assignments; the flag is put back afterwards.
    c.from_command_line = false;
    ArgumentOutcome outcome = read_argument_file(std::string(arg), true, c, first);
    c.from_command_line = was_command_line;
    // When read_argument_file filled `first`, it replaces any file name set by an argument applied
    // earlier.
    if (first) c.result = first;
    return outcome;
}
// On the command line -s is consumed when the line is split; in an argument file, where
// quotes group names with blanks, it has nothing left to do.
ArgumentOutcome opt_accept(std::string_view, ArgumentContext&) {
    return ArgumentOutcome::Run;
}
ArgumentOutcome opt_c(std::string_view, ArgumentContext&) {
    // Any outcome but Run ends process_arguments at once, so options to the left of -c are never
    // applied.
    return ArgumentOutcome::KeyCodes;
}
ArgumentOutcome opt_h(std::string_view, ArgumentContext&) {
    return ArgumentOutcome::Help;
}

using O = StartupOptions;
// The first row that matches wins, so a prefix row must follow every whole-name row that shares
// its start: the translation rows precede "l", else "-LF2CR" would be read as a line number
// "F2CR".
constexpr std::array kOptions = {
    call("charset=", true, Modes::TextOnly, opt_charset),
    call("syntax=", true, Modes::TextOnly, opt_syntax),
    call("c", false, Modes::Both, opt_c),
    call("@", true, Modes::Both, opt_at),
    call("m", false, Modes::Both, opt_m),
    call("u", false, Modes::TextOnly, opt_u),
    call("nt", false, Modes::TextOnly, opt_nt),
    set_flag("t2b", Modes::TextOnly, &O::keep_tabs, false),
    set_flag("ns", Modes::TextOnly, &O::trim_trailing, false),
    set_flag("ts", Modes::TextOnly, &O::trim_changed, true),
    call("b", false, Modes::TextOnly, opt_b),
    translate(CR2LF),
    translate(CR2CRLF),
    translate(CR2NUL),
    translate(LF2CR),
    translate(LF2CRLF),
    translate(LF2NUL),
    translate(CRLF2CR),
    translate(CRLF2LF),
    translate(CRLF2NUL),
    set_flag("o", Modes::TextOnly, &O::oem_file, true),
    call("w", false, Modes::TextOnly, opt_w),
    set_flag("uni", Modes::TextOnly, &O::force_unicode, true),
    set_flag("num", Modes::TextOnly, &O::line_numbers, true),
    set_flag("utf8-", Modes::TextOnly, &O::detect_utf8, false),
    set_flag("oem2ansi", Modes::TextOnly, &O::oem_to_ansi, true),
    set_flag("ansi2oem", Modes::TextOnly, &O::ansi_to_oem, true),
    call("l", true, Modes::TextOnly, opt_l),
    set_flag("e-", Modes::TextOnly, &O::delete_escapes, true),
    call("e", false, Modes::TextOnly, opt_e),
    call("r", true, Modes::TextOnly, opt_r),
    call("st", true, Modes::Both, opt_st),
    call("sl", true, Modes::Both, opt_sl),
    set_flag("k", Modes::Both, &O::keep_backups, true),
    call("d", true, Modes::Both, opt_d),
    call("t=", true, Modes::Both, opt_tabs),
    call("w=", true, Modes::Both, opt_wordchars),
    set_flag("a", Modes::Both, &O::show_high_chars, false),
    call("v", false, Modes::Both, opt_v),
    call("v+", false, Modes::Both, opt_v_plus),
    set_flag("t", Modes::TextOnly, &O::open_all, true),
    set_flag("tty", Modes::Both, &O::force_terminal, true),
    set_flag("s-", Modes::Both, &O::extension_shift_keys, false),
    set_flag("s+", Modes::Both, &O::extension_shift_keys, true),
    set_flag("i-", Modes::Both, &O::set_icon, false),
    set_flag("i+", Modes::Both, &O::set_icon, true),
    call("f", true, Modes::Both, opt_f),
    call("s", false, Modes::Both, opt_accept),
    call("ya", false, Modes::Both, opt_accept),
    call("h", false, Modes::Both, opt_h),
    call("?", false, Modes::Both, opt_h),
    call("-help", false, Modes::Both, opt_h),
};

ArgumentOutcome apply_row(const OptionRow& row, std::string_view argument,
                          ArgumentContext& context) {
    // A handler row returns whatever its handler gives; switch and translation rows always give
    // Run.
    if (row.handler) return row.handler(argument, context);
    if (row.flag) context.options.*row.flag = row.value;
    if (row.translation >= 0)
        context.options.eol_translations[static_cast<std::size_t>(row.translation)] = true;
    return ArgumentOutcome::Run;
}

} // namespace

int eol_translation_number(std::string_view name) {
    // Only the first word counts: "crlf2lf extra" gives 7, an unknown name -1.
    std::size_t blank = name.find_first_of(" \t");
    if (blank != std::string_view::npos) name = name.substr(0, blank);
    for (int i = 0; i < kEolTranslationCount; ++i)
        if (equals_ignore_case(name, kTranslationNames[i])) return i;
    return -1;
}

// Splits the value at whitespace and turns on each known translation; unknown words are skipped
// without an error, and nothing is ever turned off.
void apply_eol_tr(std::string_view value, StartupOptions& options) {
    std::size_t pos = 0;
    while (pos < value.size()) {
        while (pos < value.size() && std::isspace(static_cast<unsigned char>(value[pos])))
            ++pos;
        std::size_t end = pos;
        while (end < value.size() && !std::isspace(static_cast<unsigned char>(value[end])))
            ++end;
        if (end > pos) {
            int number = eol_translation_number(value.substr(pos, end - pos));
            // "lf2crlf bogus cr2lf" turns on 4 and 0.
            if (number >= 0) options.eol_translations[number] = true;
        }
        pos = end;
    }
}

// Lets process_arguments find a -b anywhere on the command line before any option has been
// applied.
bool is_option_b(std::string_view option) {
    return equals_ignore_case(option, "b");
}

// `option` is the text after the leading dash; "charset=latin1" matches the "charset=" prefix row
// and passes "latin1" on.
ArgumentOutcome apply_option(std::string_view option, ArgumentContext& context) {
    for (const OptionRow& row : kOptions) {
        if (row.modes == Modes::TextOnly && context.options.hex_mode) continue;
        if (row.modes == Modes::HexOnly && !context.options.hex_mode) continue;
        if (row.prefix) {
            if (starts_with_ignore_case(option, row.name))
                return apply_row(row, option.substr(row.name.size()), context);
        } else if (equals_ignore_case(option, row.name)) {
            // Whole-name rows always get an empty argument.
            return apply_row(row, {}, context);
        }
    }
    // Reached when no row offered in the current mode matched, including text-only options given
    // in hex mode.
    return usage(context, "unknown option -" + std::string(option));
}

} // namespace ko::startup
