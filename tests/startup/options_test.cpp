/*
 * Tests the startup command-line parser and the steps that turn its result into file settings and
 * path names. Most cases are rows of a table: each row runs one argument list through
 * run_arguments in a fresh ArgumentEnvironment, compares the outcome, and then runs the row's own
 * check on the resulting StartupOptions. Separate tests cover how the options feed line-end and
 * UTF-8 detection in the shared file-command settings, the EOL_TR environment variable and
 * translation-name lookup, the hooks that validate tab and word-character text, and
 * full_path_name. Options are order-sensitive, but file names and key assignments keep
 * command-line order.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/files/cmd_file.hpp"
#include "keys/key_codes.hpp"
#include "startup/startup_run.hpp"
#include "startup_test_helpers.hpp"

namespace ko::startup {
namespace {

using testing::ArgumentEnvironment;
using testing::run_arguments;

// One table row. The name becomes the suffix of the generated test name, so it must be unique and
// contain only letters, digits and underscores. hex selects hex mode through the last argument of
// run_arguments. check only runs once the outcome has matched.
struct OptionCase {
    const char* name;
    std::vector<std::string> argv;
    bool hex;
    ArgumentOutcome outcome;
    std::function<void(const StartupOptions&)> check;
};

// Used by rows that expect an error, help or key-code outcome, where the options are not
// inspected.
void no_check(const StartupOptions&) {}

class OptionTable : public ::testing::TestWithParam<OptionCase> {};

TEST_P(OptionTable, AppliesTheCommandLine) {
    const OptionCase& c = GetParam();
    ArgumentEnvironment environment;
    ArgumentContext context;
    // A new environment and context per row keep one row's home files, variables and options from
    // reaching the next.
    ArgumentOutcome outcome = run_arguments(c.argv, context, environment.home.path(), c.hex);
    // ASSERT returns from the test on a mismatch, so check never sees options from a failed parse.
    // The parser's error text is printed to show why it failed.
    ASSERT_EQ(outcome, c.outcome) << context.error;
    c.check(context.options);
}

// Value-initialised, so every translation flag is false; it stands for no translation being
// active.
const std::array<bool, kEolTranslationCount> kNoTranslations{};

// Builds a flag array with only the given translation switched on. operator[] does not check
// bounds, so flag must be below kEolTranslationCount.
std::array<bool, kEolTranslationCount> only(int flag) {
    std::array<bool, kEolTranslationCount> flags{};
    flags[flag] = true;
    return flags;
}

const OptionCase kOptionCases[] = {
    {"DefaultsOfTextMode",
     {},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_EQ(o.eol_string, "\n");
         EXPECT_FALSE(o.eol_forced); // each file's line ends are detected
         EXPECT_TRUE(o.detect_utf8);
         EXPECT_TRUE(o.keep_tabs && o.interpret_tabs && o.text_in_memory);
         // A save changes no byte the user did not touch.
         EXPECT_FALSE(o.trim_trailing || o.trim_changed);
         EXPECT_FALSE(o.binary_mode);
         // With no -r option, hard returns are shown as a blank.
         EXPECT_EQ(o.hard_return_char, ' ');
         EXPECT_EQ(o.escape_display, 2);
         EXPECT_TRUE(o.files.empty());
         EXPECT_EQ(o.first_file, "");
     }},
    {"DefaultsOfHexMode",
     {},
     true,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // Hex mode starts with tab handling, trimming and in-memory text off, and uses its own
         // base name while help keeps the text editor's name.
         EXPECT_FALSE(o.keep_tabs || o.interpret_tabs || o.trim_trailing || o.text_in_memory);
         EXPECT_TRUE(o.binary_mode);
         EXPECT_EQ(o.base_name, "ya");
         EXPECT_EQ(o.help_base_name, "ko");
     }},
    // Arguments are applied from the last to the first, so the earlier of two options wins.
    {"EarlierUWinsOverM",
     {"-u", "-m"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_EQ(o.eol_string, "\n");
         // Naming a line-end mode forces it for every file instead of detecting it per file.
         EXPECT_TRUE(o.eol_forced);
     }},
    {"EarlierMWinsOverU",
     {"-m", "-u"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_EQ(o.eol_string, "\r\n");
         EXPECT_TRUE(o.eol_forced);
     }},
    {"Utf8ReadAsBytes",
     {"-utf8-"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_FALSE(o.detect_utf8);
         EXPECT_FALSE(o.eol_forced);
     }},
    {"HexModeMReadsIntoMemory",
     {"-m"},
     true,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // In hex mode -m reads the file into memory rather than selecting CR LF line ends, so the
         // line end is neither changed nor forced.
         EXPECT_TRUE(o.text_in_memory);
         EXPECT_EQ(o.eol_string, "\n");
         EXPECT_FALSE(o.eol_forced);
     }},
    {"HexModeRefusesTextOptions", {"-u"}, true, ArgumentOutcome::UsageError, no_check},
    {"HexModeRefusesTile", {"-t"}, true, ArgumentOutcome::UsageError, no_check},
    {"HexModeAcceptsYa",
     {"-ya", "-k"},
     true,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_TRUE(o.keep_backups); }},
    {"NoTabs",
     {"-nt"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_FALSE(o.keep_tabs);
         EXPECT_FALSE(o.interpret_tabs);
     }},
    {"TabsToBlanks",
     {"-t2b"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_FALSE(o.keep_tabs);
         EXPECT_TRUE(o.interpret_tabs);
     }},
    {"TrimChangedLines",
     {"-ts"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_TRUE(o.trim_changed && !o.trim_trailing); }},
    {"OptionsIgnoreCase",
     {"-NS", "-Cr2Lf", "-UNI"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_FALSE(o.trim_trailing);
         // Upper- and mixed-case spellings select the same options as lower case; only the named
         // translation is set.
         EXPECT_EQ(o.eol_translations, only(CR2LF));
         EXPECT_TRUE(o.force_unicode);
     }},
    {"Binary",
     {"-b"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_TRUE(o.binary_mode);
         // -b clears tab handling and trimming as well as setting binary mode.
         EXPECT_FALSE(o.keep_tabs || o.interpret_tabs || o.trim_trailing);
     }},
    {"TranslationBeforeBStaysOn",
     {"-CRLF2NUL", "-b"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.eol_translations, only(CRLF2NUL)); }},
    {"TranslationAfterBIsOff",
     {"-b", "-LF2CR"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.eol_translations, kNoTranslations); }},
    {"OThenWAccepted",
     {"-o", "-w"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_TRUE(o.oem_file); }},
    {"WThenORefused", {"-w", "-o"}, false, ArgumentOutcome::UsageError, no_check},
    {"CharacterSets",
     {"-oem2ansi", "-ansi2oem"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_TRUE(o.oem_to_ansi && o.ansi_to_oem); }},
    {"RAloneIsAB",
     {"-r"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.hard_return_char, 0xAB); }},
    {"RHex",
     {"-r0x14"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.hard_return_char, 0x14); }},
    {"RZeroIsAB",
     {"-r0"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.hard_return_char, 0xAB); }},
    {"ROctalAndDecimal",
     {"-r017"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.hard_return_char, 15); }},
    {"RTakenAsByte",
     {"-r300"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.hard_return_char, 300 & 0xFF); }},
    {"LineAndColumn",
     {"-l12,3"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_EQ(o.start_line, 12);
         EXPECT_EQ(o.start_column, 3);
     }},
    {"LineOnlyGivesColumnOne",
     {"-l12"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_EQ(o.start_line, 12);
         EXPECT_EQ(o.start_column, 1);
     }},
    {"LineInHexAndOctal",
     {"-l0x10,010"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // Numbers follow C prefixes: 0x10 is 16 and the leading zero makes 010 octal, which is 8.
         // The same rule gives -r017 the value 15, while -r300 keeps only the low byte: 300 & 0xFF
         // is 44.
         EXPECT_EQ(o.start_line, 16);
         EXPECT_EQ(o.start_column, 8);
     }},
    {"LineZeroRefused", {"-l0"}, false, ArgumentOutcome::UsageError, no_check},
    {"CommaWithoutColumnRefused", {"-l12,"}, false, ArgumentOutcome::UsageError, no_check},
    {"ColumnZeroRefused", {"-l12,0"}, false, ArgumentOutcome::UsageError, no_check},
    {"TextAfterColumnRefused", {"-l12,3x"}, false, ArgumentOutcome::UsageError, no_check},
    {"LineWithoutNumberRefused", {"-l"}, false, ArgumentOutcome::UsageError, no_check},
    {"HugeLineRefused", {"-l99999999999"}, false, ArgumentOutcome::UsageError, no_check},
    {"Escapes",
     {"-e-", "-e"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // The two spellings set separate fields, so both show their effect together.
         EXPECT_TRUE(o.delete_escapes);
         EXPECT_EQ(o.escape_display, 1);
     }},
    {"Backups",
     {"-st30", "-sl100", "-k"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // The two periods and the keep flag are independent and can all be given at once. The
         // bound rows below show that 604800 seconds, one week, is the largest period accepted.
         EXPECT_EQ(o.backup_seconds, 30);
         EXPECT_EQ(o.backup_lines, 100);
         EXPECT_TRUE(o.keep_backups);
     }},
    {"BackupSecondsNeedNumber", {"-st"}, false, ArgumentOutcome::UsageError, no_check},
    {"BackupLinesNotNegative", {"-sl-1"}, false, ArgumentOutcome::UsageError, no_check},
    {"BackupSecondsOnlyDigits", {"-st5x"}, false, ArgumentOutcome::UsageError, no_check},
    // A period that no timer can hold is refused, not wrapped to a negative wait.
    {"BackupSecondsBounded",
     {"-st604800"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.backup_seconds, 604800); }},
    {"BackupSecondsBeyondAWeek", {"-st604801"}, false, ArgumentOutcome::UsageError, no_check},
    {"BackupSecondsBeyondTheTimer", {"-st2147484"}, false, ArgumentOutcome::UsageError, no_check},
    {"KeyFile",
     {"-d/etc/my.key"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.key_file, "/etc/my.key"); }},
    {"TabsAndWordcharsStored",
     {"-t=5:9", "-w=a-z"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // value_or("?") makes a missing value fail visibly instead of comparing as an empty
         // string.
         EXPECT_EQ(o.option_tabs.value_or("?"), "5:9");
         EXPECT_EQ(o.option_wordchars.value_or("?"), "a-z");
     }},
    {"EarlierTabsWin",
     {"-t=4", "-t=8"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.option_tabs.value_or("?"), "4"); }},
    {"ViewOnly",
     {"-v"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // -v makes files read-only and also leaves the settings store unused; -v+ below keeps the
         // store in use.
         EXPECT_FALSE(o.edit_allowed);
         EXPECT_FALSE(o.settings_store_used);
     }},
    {"ViewOnlyWithStore",
     {"-v+"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         EXPECT_FALSE(o.edit_allowed);
         EXPECT_TRUE(o.settings_store_used);
     }},
    {"DisplayAndKeys",
     {"-a", "-t", "-s-", "-i-"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // -t here is the plain option, not -t=, and the trailing minus switches a feature off.
         EXPECT_FALSE(o.show_high_chars);
         EXPECT_TRUE(o.open_all);
         EXPECT_FALSE(o.extension_shift_keys);
         EXPECT_FALSE(o.set_icon);
     }},
    {"EarlierShiftOptionWins",
     {"-s+", "-s-"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_TRUE(o.extension_shift_keys); }},
    {"KeyAssignmentsLeftToRight",
     {"-fKEY_F1=one", "-FKEY_F2#two"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // Unlike the other options, assignments are stored left to right. '=' and '#' both
         // separate key from command, and option_text keeps everything after the option letter.
         ASSERT_EQ(o.key_assignments.size(), 2u);
         EXPECT_EQ(o.key_assignments[0].option_text, "KEY_F1=one");
         EXPECT_EQ(o.key_assignments[1].option_text, "KEY_F2#two");
         EXPECT_EQ(o.key_assignments[0].key_code, keys::KEY_F1);
         EXPECT_EQ(o.key_assignments[0].command, "one");
         EXPECT_EQ(o.key_assignments[1].key_code, keys::KEY_F2);
         EXPECT_EQ(o.key_assignments[1].command, "two");
     }},
    {"KeyAssignmentsWithoutKeyOrSignIgnored",
     {"-fKEY_NOSUCH=x", "-fKEY_F3", "-fKEY_F4:x", "-fKEY_F10=cp $0 a:", "-f"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // An unknown key name, a missing separator, ':' used as the separator and a bare -f are
         // each dropped without an error. Only the first '=' splits, so the colon after it stays
         // in the command.
         ASSERT_EQ(o.key_assignments.size(), 1u);
         EXPECT_EQ(o.key_assignments[0].key_code, keys::KEY_F10);
         EXPECT_EQ(o.key_assignments[0].command, "cp $0 a:");
     }},
    {"UnknownOption", {"-zz"}, false, ArgumentOutcome::UsageError, no_check},
    {"LoneDash", {"-"}, false, ArgumentOutcome::UsageError, no_check},
    {"WholeOptionsMustMatchWhole", {"-nts"}, false, ArgumentOutcome::UsageError, no_check},
    {"Help", {"-h"}, false, ArgumentOutcome::Help, no_check},
    {"LongHelp", {"--help"}, true, ArgumentOutcome::Help, no_check},
    {"QuestionMarkHelp", {"-?"}, false, ArgumentOutcome::Help, no_check},
    {"KeyCodes", {"-c"}, false, ArgumentOutcome::KeyCodes, no_check},
    {"ErrorBehindKeyCodesComesFirst", {"-c", "-zz"}, false, ArgumentOutcome::UsageError, no_check},
    {"FilesInCommandLineOrder",
     {"a", "-nt", "sub/b", "/abs/c"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // Relative names are joined to /w, the working directory these runs use, while absolute
         // names are kept. Options between file names do not break the order.
         EXPECT_EQ(o.files, (std::vector<std::string>{"/w/a", "/w/sub/b", "/abs/c"}));
         // The first name on the command line becomes first_file.
         EXPECT_EQ(o.first_file, "/w/a");
     }},
    {"SameFileTwiceOnce",
     {"a", "./a"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.files, (std::vector<std::string>{"/w/a"})); }},
    {"FloppyStaysDevice",
     {"/dev/fd0"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.first_file, "/dev/fd0"); }},
    {"DescriptorIsAFile",
     {"/dev/fd/63"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.first_file, "/dev/fd/63"); }},
    {"RestOfLineIsOneFile",
     {"-nt", "-s", "-odd", "name", "-u"},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) {
         // A bare -s ends option parsing. The remaining arguments, joined with single spaces, form
         // one file name, so the -u inside it is never applied and the line end stays "\n".
         EXPECT_FALSE(o.keep_tabs);
         EXPECT_EQ(o.eol_string, "\n");
         EXPECT_EQ(o.files, (std::vector<std::string>{"/w/-odd name -u"}));
     }},
    {"OverlongArgumentRefused",
     {std::string(5000, 'x')},
     false,
     ArgumentOutcome::UsageError,
     no_check},
    {"LongestArgumentAccepted",
     {"/" + std::string(4094, 'x')},
     false,
     ArgumentOutcome::Run,
     [](const StartupOptions& o) { EXPECT_EQ(o.first_file.size(), 4095u); }},
    {"FullPathTooLongRefused",
     {std::string(4094, 'x')},
     false,
     ArgumentOutcome::UsageError,
     no_check},
};

// The length rows above show the limit applies to the full path: 4094 x's become "/w/" plus 4094,
// which is 4097 characters and is refused, while "/" plus 4094 is 4095 and fits. Each row is named
// after its name field.
INSTANTIATE_TEST_SUITE_P(Startup, OptionTable, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) {
                             return std::string(info.param.name);
                         });

// Each file's line ends are detected unless -m, -u or a translation says what they are;
// UTF-8 is detected unless -utf8- is given.
TEST(FileFormDetection, FollowsTheOptions) {
    // set changes default options; line_ends and utf8 are the detection flags expected afterwards.
    struct Case {
        const char* name;
        std::function<void(StartupOptions&)> set;
        bool line_ends;
        bool utf8;
    };
    const Case cases[] = {
        {"Defaults", [](StartupOptions&) {}, true, true},
        {"ModeGiven", [](StartupOptions& o) { o.eol_forced = true; }, false, true},
        {"Translation", [](StartupOptions& o) { o.eol_translations[LF2CRLF] = true; }, false, true},
        {"Utf8Off", [](StartupOptions& o) { o.detect_utf8 = false; }, true, false},
    };
    for (const Case& c : cases) {
        StartupOptions options;
        c.set(options);
        // The result lands in engine::file_commands().settings, which is shared across tests.
        apply_options_to_files(options, "");
        const files::ReadWriteSettings& s = engine::file_commands().settings;
        EXPECT_EQ(s.detect_line_ends, c.line_ends) << c.name;
        EXPECT_EQ(s.detect_utf8, c.utf8) << c.name;
    }
    // Runs after the loop and is reached even when an EXPECT fails, since EXPECT does not return.
    // This restores the shared settings for later tests.
    engine::reset_file_commands();
}

TEST(EolTr, TurnsOnNamedTranslationsAndIgnoresUnknownWords) {
    ArgumentEnvironment environment;
    // Words may be separated by spaces or tabs, and case does not matter. bogus and CR2LFX are not
    // whole translation names, so they are skipped without turning the run into an error.
    environment.env.set("EOL_TR", "  cr2lf bogus\tLF2NUL CR2LFX ");
    ArgumentContext context;
    ASSERT_EQ(run_arguments({}, context, environment.home.path()), ArgumentOutcome::Run);
    std::array<bool, kEolTranslationCount> expected{};
    expected[CR2LF] = true;
    expected[LF2NUL] = true;
    EXPECT_EQ(context.options.eol_translations, expected);
}

TEST(EolTr, OptionBAnywhereSwitchesItOff) {
    ArgumentEnvironment environment;
    environment.env.set("EOL_TR", "CR2LF");
    ArgumentContext on_line;
    // Upper-case -B after a file name still clears the translation taken from EOL_TR.
    ASSERT_EQ(run_arguments({"x", "-B"}, on_line, environment.home.path()), ArgumentOutcome::Run);
    EXPECT_FALSE(on_line.options.eol_translations[CR2LF]);

    // A ko.arg file in the home directory also supplies arguments, and a -b there has the same
    // effect.
    environment.home.write("ko.arg", "-b\n");
    ArgumentContext in_file;
    ASSERT_EQ(run_arguments({}, in_file, environment.home.path()), ArgumentOutcome::Run);
    EXPECT_FALSE(in_file.options.eol_translations[CR2LF]);
}

TEST(EolTr, NotAppliedInHexMode) {
    ArgumentEnvironment environment;
    environment.env.set("EOL_TR", "CR2LF");
    ArgumentContext context;
    // Hex mode ignores EOL_TR altogether.
    ASSERT_EQ(run_arguments({}, context, environment.home.path(), true), ArgumentOutcome::Run);
    EXPECT_FALSE(context.options.eol_translations[CR2LF]);
}

TEST(TranslationNames, LookedUpCaseInsensitivelyAndWhole) {
    EXPECT_EQ(eol_translation_number("CR2LF"), CR2LF);
    EXPECT_EQ(eol_translation_number("crlf2nul"), CRLF2NUL);
    // A name ends at the first space, so trailing words do not matter. A prefix such as CR2 or an
    // extended name such as CRLF2NULL gives -1, as does the empty string.
    EXPECT_EQ(eol_translation_number("LF2CRLF rest"), LF2CRLF);
    EXPECT_EQ(eol_translation_number("CR2"), -1);
    EXPECT_EQ(eol_translation_number("CRLF2NULL"), -1);
    EXPECT_EQ(eol_translation_number(""), -1);
}

TEST(SettingsHooks, WrongTabsEndTheRun) {
    ArgumentEnvironment environment;
    ArgumentContext context;
    std::vector<std::string> checked;
    // Records every text passed to the hook. A nonzero return marks the text as wrong.
    context.hooks.check_tabs = [&](const std::string& text) {
        checked.push_back(text);
        return text == "bad" ? 1 : 0;
    };
    EXPECT_EQ(run_arguments({"-t=bad", "-t=5"}, context, environment.home.path()),
              ArgumentOutcome::SettingsError);
    // The hook is called for each -t=, not only the winning one, and in last-to-first order. One
    // rejected text makes the whole run a SettingsError.
    EXPECT_EQ(checked, (std::vector<std::string>{"5", "bad"}));
}

TEST(SettingsHooks, WrongWordcharsEndTheRun) {
    ArgumentEnvironment environment;
    ArgumentContext context;
    context.hooks.check_wordchars = [](const std::string& text) { return text == "z-a" ? 1 : 0; };
    EXPECT_EQ(run_arguments({"-w=z-a"}, context, environment.home.path()),
              ArgumentOutcome::SettingsError);
}

TEST(FullPathName, MakesNamesAbsoluteWithoutResolvingDotDot) {
    // Names are joined to the directory without doubling its trailing slash, and "//" and "./" are
    // collapsed. ".." is kept as written rather than resolved against the directory.
    EXPECT_EQ(full_path_name("a.txt", "/w"), "/w/a.txt");
    EXPECT_EQ(full_path_name("./x//y/./z", "/w/"), "/w/x/y/z");
    EXPECT_EQ(full_path_name("../up", "/w/d"), "/w/d/../up");
    EXPECT_EQ(full_path_name("/abs/./f", "/w"), "/abs/f");
}

TEST(FullPathName, DiskDevicesStayAsTheyAre) {
    // A floppy device and bare drive letters of either case are kept as given. /dev/fd//63 is only
    // tidied and gets no prefix. "a: notes" is not a bare drive, so it is joined to the directory
    // like any relative name.
    EXPECT_EQ(full_path_name("/dev/fd0", "/w"), "/dev/fd0");
    EXPECT_EQ(full_path_name("a:", "/w"), "a:");
    EXPECT_EQ(full_path_name("B:", "/w"), "B:");
    EXPECT_EQ(full_path_name("/dev/fd//63", "/w"), "/dev/fd/63");
    EXPECT_EQ(full_path_name("a: notes", "/w"), "/w/a: notes");
}

} // namespace
} // namespace ko::startup
