/*
 * Tests how key files and term.cod are parsed and found. Each key-file line either gives a
 * definition, which is a command code with up to ten keys, or fails with an exact message naming
 * the file. Defining a command may also add the first shortcut to menu labels. Key assignments,
 * program and data paths, and terminal names taken from the environment are checked too.
 * LoadFixture points HOME and the key directory at a temporary directory and sends fatal messages
 * to a list, so every failing load can be checked without the process exiting.
 */
#include "keys/key_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "key_test_support.hpp"
#include "keys/key_codes.hpp"
#include "keys/key_paths.hpp"

namespace ko::keys {
namespace {

using test::TempDir;

// status is the Outcome's error, 0 or 1; command is only compared when keys is not empty.
struct KeyLineCase {
    const char* line;
    int status;
    const char* message; // with the file name "test.key"
    int command;         // of the one definition, when status is 0 and keys is non-empty
    std::vector<int> keys;
};

TEST(KeyFileParse, LinesGiveDefinitionsOrTheirExactMessage) {
    // A comment line over 300 characters ends with a valid definition that must still be ignored;
    // long_line puts 200 spaces between "=" and the key name, and they are skipped.
    const std::string long_comment = "#" + std::string(300, 'c') + "UP=KEY_UP";
    const std::string long_line = "UP=" + std::string(200, ' ') + "KEY_UP";
    // Worked values: "^k" is 11 and "^?" is 127, KEY_ALT_x is 704 + 'x', a lower-case name with
    // spaces around "=" is accepted, "UP=" alone defines nothing without an error, and ten keys is
    // the most a line may hold, so the eleven-key line fails.
    const KeyLineCase cases[] = {
        {"block_b = ^k,66", 0, "", 43, {11, 66}},
        {"B=KEY_F1", 0, "", 18, {KEY_F1}},
        {"UP=0x42", 0, "", 4, {0x42}},
        // A leading zero is no octal prefix: key numbers are decimal unless written with 0x.
        {"UP=010", 0, "", 4, {10}},
        {"ENTER=013", 0, "", 22, {13}},
        {"UP=0X0d", 0, "", 4, {13}},
        {"UP=^?", 0, "", 4, {127}},
        {"UP=^[", 0, "", 4, {27}},
        {"UP=^a", 0, "", 4, {1}},
        {"UP=KEY_ALT_x", 0, "", 4, {704 + 'x'}},
        {"UP=KEY_UP ,  KEY_DOWN", 0, "", 4, {KEY_UP, KEY_DOWN}},
        {"UP=KEY_UP\r", 0, "", 4, {KEY_UP}},
        {"UP=1,2,3,4,5,6,7,8,9,10", 0, "", 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"UP=", 0, "", 0, {}},
        {"# UP=KEY_UP", 0, "", 0, {}},
        {"", 0, "", 0, {}},
        {long_comment.c_str(), 0, "", 0, {}},
        {long_line.c_str(), 0, "", 4, {KEY_UP}},
        {"UP KEY_UP", 1, "file test.key: entry UP KEY_UP has no = sign", 0, {}},
        {"NOSUCH=KEY_UP", 1, "file test.key: entry NOSUCH=KEY_UP unknown", 0, {}},
        {"=KEY_F1", 1, "file test.key: entry =KEY_F1 unknown", 0, {}},
        {"UP=key_f1", 1, "file test.key: entry UP=key_f1 has unknown key-code", 0, {}},
        {"UP=B", 1, "file test.key: entry UP=B has unknown key-code", 0, {}},
        {"UP=0", 1, "file test.key: entry UP=0 has unknown key-code", 0, {}},
        {"UP=70000", 1, "file test.key: entry UP=70000 has unknown key-code", 0, {}},
        {"UP=-5", 1, "file test.key: entry UP=-5 has unknown key-code", 0, {}},
        {"UP=KEY_UPPER", 1, "file test.key: entry UP=KEY_UPPER has unknown key-code", 0, {}},
        {"UP=^ab", 1, "file test.key: entry UP=^ab has unknown key-code", 0, {}},
        {"UP=^1", 1, "file test.key: entry UP=^1 has unknown key-code", 0, {}},
        {"UP=KEY_UP,", 1, "file test.key: entry UP=KEY_UP, has unknown key-code", 0, {}},
        // A damaged line's control characters are shown, never sent to the terminal.
        {"UP=\x1B[2J\x07", 1, "file test.key: entry UP=\\x1B[2J\\x07 has unknown key-code", 0, {}},
        {"\x1B]0;x\x07 KEY_UP",
         1,
         "file test.key: entry \\x1B]0;x\\x07 KEY_UP has no = sign",
         0,
         {}},
        {"UP=1,2,3,4,5,6,7,8,9,10,11",
         1,
         "file test.key: entry UP=1,2,3,4,5,6,7,8,9,10,11 has too many keys",
         0,
         {}},
    };
    // The 900000-byte line fails with its entry cut to 40 characters, "UP " plus 37 k, followed by
    // "...".
    const std::string huge_line = "UP " + std::string(900000, 'k');
    const std::string huge_message =
        "file test.key: entry UP " + std::string(37, 'k') + "... has no = sign";
    const KeyLineCase huge[] = {{huge_line.c_str(), 1, huge_message.c_str(), 0, {}}};
    std::vector<KeyLineCase> all(std::begin(cases), std::end(cases));
    all.insert(all.end(), std::begin(huge), std::end(huge));
    // Every line is parsed with a trailing newline. A failing case checks the exact message; a
    // case with no keys must leave defs empty.
    for (const KeyLineCase& c : all) {
        std::vector<KeyDefinition> defs;
        const platform::Outcome r =
            parse_key_file(std::string(c.line) + "\n", "test.key", defs, nullptr);
        EXPECT_EQ(r.error, c.status) << c.line << ": " << r.message;
        if (c.status != 0) {
            EXPECT_EQ(r.message, c.message);
            continue;
        }
        if (c.keys.empty()) {
            EXPECT_TRUE(defs.empty()) << c.line;
            continue;
        }
        ASSERT_EQ(defs.size(), 1u) << c.line;
        EXPECT_EQ(defs[0].command, c.command) << c.line;
        // keys is copied into a vector, so it compares with the expected list whatever container
        // it is.
        EXPECT_EQ(std::vector<int>(defs[0].keys.begin(), defs[0].keys.end()), c.keys) << c.line;
    }
}

// Editors of other systems start a text file with a UTF-8 byte-order mark.
TEST(KeyFileParse, AByteOrderMarkIsNoPartOfTheFirstName) {
    std::vector<KeyDefinition> defs;
    // Without skipping the three mark bytes, the first name would read as an unknown command
    // instead of UP, command 4.
    const platform::Outcome r =
        parse_key_file("\xEF\xBB\xBFUP=KEY_UP\n", "test.key", defs, nullptr);
    EXPECT_EQ(r.error, 0) << r.message;
    ASSERT_EQ(defs.size(), 1u);
    EXPECT_EQ(defs[0].command, 4);

    TerminalParse parsed;
    // In term.cod the mark is skipped before the section name "ibm" too, so its one key entry is
    // read.
    EXPECT_EQ(parse_terminal_file("\xEF\xBB\xBFibm\nKEY_UP=0048:\n", "ibm", parsed).error, 0);
    EXPECT_EQ(parsed.table.entries.size(), 1u);
}

// The first key given for a command becomes the text after the tab in both the text and the hex
// menu. Later lines for the same command do not change it, and a plain number such as 65 has no
// name to show.
TEST(KeyFileParse, FirstShortcutOfACommandGoesToBothMenus) {
    MenuModel menus = make_menu_model();
    std::vector<KeyDefinition> defs;
    const char* file = "block_b = ^k,66\n"
                       "BLOCK_B=KEY_F5\n"   // the item already shows Ctrl+k
                       "FILE_S=65,KEY_F2\n" // numbers give no text; the next key does
                       "MISC_U=KEY_ALT_BACKSPACE\n"
                       "MISC_R=KEY_ALT_SBACKSPACE\n"
                       "BLOCK_Y=KEY_CDC\n"
                       "COPYCLIP=KEY_CIC\n"
                       "REPLSTR=^R\n" // "Repl&ace ...\tCtrl+H" keeps its shortcut
                       "SHELL=KEY_ALT_s\n"
                       "HELP=KEY_ALT_F1\n";
    // Passing the menu model lets the parse write shortcuts into it; the other tests pass nullptr.
    ASSERT_EQ(parse_key_file(file, "t.key", defs, &menus).error, 0);
    const struct {
        bool hex;
        int id;
        const char* label;
    } cases[] = {
        {false, 43, "&Begin\tCtrl+k"},
        {true, 43, "&Begin\tCtrl+k"},
        {false, 35, "&Save\tF2"},
        {true, 35, "&Save\tF2"},
        {false, 28, "&Undo\tAlt+BACKSPACE"},
        {false, 151, "&Redo\tAlt+Shift+BACKSPACE"},
        {false, 45, "&Delete\tCtrl+Delete"},
        {false, 99, "&Copy\tCIC"},
        {false, 25, "Repl&ace ...\tCtrl+H"},
        {true, 25, "Repl&ace ...\tCtrl+H"},
        {false, 98, "S&hell\tAlt+s"},
        {true, 98, "S&hell\tAlt+s"},
        {false, 30, "&Contents...\tAlt+F1"},
        {false, 44, "&End"},
        {false, 37, "&Close\tCtrl+F4"},
    };
    // 44 "&End" gains nothing because the file does not define it, and 37 keeps the Ctrl+F4 it
    // already had.
    for (const auto& c : cases) {
        const MenuItem* item = find_menu_item(c.hex ? menus.hex : menus.text, c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->label, c.label) << c.id;
    }
}

// An assignment is a key name, then "=" or "#", then text that is kept as written. A missing
// separator, missing text, a name without KEY_ or an unknown key name is refused and adds nothing.
TEST(KeyAssignments, KeyNameThenEqualsOrHashThenText) {
    KeyTables tables;
    EXPECT_TRUE(add_key_assignment(tables, "KEY_F5=make $0"));
    EXPECT_TRUE(add_key_assignment(tables, "KEY_ALT_X#ls"));
    EXPECT_FALSE(add_key_assignment(tables, "KEY_F5 make"));
    EXPECT_FALSE(add_key_assignment(tables, "KEY_F5"));
    EXPECT_FALSE(add_key_assignment(tables, "F5=make"));
    EXPECT_FALSE(add_key_assignment(tables, "KEY_F55=x"));
    ASSERT_EQ(tables.assignments.size(), 2u);
    EXPECT_EQ(tables.assignments[0].key, KEY_F5);
    EXPECT_EQ(tables.assignments[0].text, "make $0");
    // The upper-case letter gives its own code, 704 + 'X', apart from 704 + 'x'.
    EXPECT_EQ(tables.assignments[1].key, 704 + 'X');
    EXPECT_EQ(tables.assignments[1].text, "ls");
}

// program_base_name drops the directory and the extension. directory_of keeps the trailing slash
// and gives "" for a bare name. key_directory adds the slash KO_PATH lacks and falls back to the
// program's directory when KO_PATH is empty.
TEST(KeyPaths, BaseNameDirectoryAndTerminalName) {
    EXPECT_EQ(program_base_name("/usr/local/bin/ko"), "ko");
    EXPECT_EQ(program_base_name("ya"), "ya");
    EXPECT_EQ(program_base_name("/opt/x.y/ko.exe"), "ko");
    EXPECT_EQ(directory_of("/usr/local/bin/ko"), "/usr/local/bin/");
    EXPECT_EQ(directory_of("ko"), "");

    ::setenv("KO_PATH", "/etc/ko", 1);
    EXPECT_EQ(key_directory("/usr/bin/ko"), "/etc/ko/");
    ::setenv("KO_PATH", "/etc/ko/", 1);
    EXPECT_EQ(key_directory("/usr/bin/ko"), "/etc/ko/");
    ::setenv("KO_PATH", "", 1);
    EXPECT_EQ(key_directory("/usr/bin/ko"), "/usr/bin/");
    ::unsetenv("KO_PATH");

    ::setenv("MORVA_TERM", "", 1);
    ::setenv("TERM", "xterm-256color", 1);
    // TERM counts only for the terminal front end. A non-empty MORVA_TERM wins for both front
    // ends, and with neither set the name is "ibm".
    EXPECT_EQ(terminal_name(false), "xterm-256color");
    EXPECT_EQ(terminal_name(true), "ibm"); // the window front end ignores TERM
    ::setenv("MORVA_TERM", "linux", 1);
    EXPECT_EQ(terminal_name(true), "linux");
    EXPECT_EQ(terminal_name(false), "linux");
    ::unsetenv("MORVA_TERM");
    ::setenv("TERM", "", 1);
    EXPECT_EQ(terminal_name(false), "ibm");
    ::unsetenv("TERM");
    EXPECT_EQ(terminal_name(false), "ibm");
}

// A build tree keeps the data beside the program, an installed one under ../share/ko.
TEST(KeyPaths, DataBesideTheProgramElseInItsShareFolder) {
    // A term.cod beside the program wins over one in ../share/ko. With neither present the
    // program's own directory is kept, and the directory given may lack its trailing slash.
    TempDir prefix;
    std::filesystem::create_directories(prefix.path() + "/bin");
    std::filesystem::create_directories(prefix.path() + "/share/ko");
    const std::string bin = prefix.path() + "/bin/";
    EXPECT_EQ(installed_data_directory(bin), bin); // found nowhere: the program's own
    prefix.write("share/ko/term.cod", "");
    EXPECT_EQ(installed_data_directory(bin), bin + "../share/ko/");
    EXPECT_EQ(installed_data_directory(prefix.path() + "/bin"), bin + "../share/ko/");
    prefix.write("bin/term.cod", "");
    EXPECT_EQ(installed_data_directory(bin), bin);
    ::setenv("KO_PATH", "/etc/ko", 1);
    EXPECT_EQ(key_directory(bin + "ko"), "/etc/ko/"); // KO_PATH still chooses
    ::unsetenv("KO_PATH");
}

// True only when the name came from TERM, which happens only in the terminal front end; an unknown
// name from TERM may then fall back to another section.
TEST(KeyPaths, OnlyANameFromTermMayFallBack) {
    ::setenv("TERM", "some-new-term", 1);
    ::unsetenv("MORVA_TERM");
    EXPECT_TRUE(terminal_name_from_term(false));
    EXPECT_FALSE(terminal_name_from_term(true)); // the window front end ignores TERM
    ::setenv("MORVA_TERM", "some-new-term", 1);
    EXPECT_FALSE(terminal_name_from_term(false)); // a name chosen on purpose is kept to
    ::unsetenv("MORVA_TERM");
    ::unsetenv("TERM");
    EXPECT_FALSE(terminal_name_from_term(false)); // "ibm", the default
}

// The fatal hook records its messages here in place of exiting; SetUp empties the list before
// every test.
std::vector<std::string> fatal_messages;
void record_fatal(const char* message) {
    fatal_messages.emplace_back(message);
}

struct LoadFixture : ::testing::Test {
    TempDir dir;
    KeyTables tables;
    KeyLoadSettings settings;
    std::string saved_home;
    // HOME points at dir/home, so each user key file the loader reads is one the test wrote there.
    // TearDown puts the saved HOME back.
    void SetUp() override {
        fatal_messages.clear();
        settings.key_directory = dir.path() + "/";
        settings.fatal = record_fatal;
        if (const char* h = std::getenv("HOME")) saved_home = h;
        ::setenv("HOME", (dir.path() + "/home").c_str(), 1);
        std::filesystem::create_directory(dir.path() + "/home");
    }
    void TearDown() override { ::setenv("HOME", saved_home.c_str(), 1); }
};

TEST_F(LoadFixture, TerminalTableMissingFileAndBadSectionAreFatal) {
    EXPECT_EQ(load_terminal_table(tables, settings), 1);
    ASSERT_EQ(fatal_messages.size(), 1u);
    // With no term.cod in the key directory, the load fails with the path and the system's error
    // text.
    EXPECT_EQ(fatal_messages[0], "File \"" + dir.path() + "/term.cod\": No such file or directory");

    dir.write("term.cod", "vt100\nKEY_UP=1B5B41:\n");
    settings.terminal_name = "ibm";
    EXPECT_EQ(load_terminal_table(tables, settings), 1);
    // The file has a section, but only for vt100, so the name ibm is unknown.
    EXPECT_EQ(fatal_messages.back(), "Terminal ibm unknown !");

    dir.write("term.cod", "ibm\n-1=1B63: KEY_UP=0048:\n");
    // Static, so the lambda can append to it without capturing anything.
    static std::string written;
    written.clear();
    settings.write_screen_init = [](std::string_view bytes) { written += bytes; };
    // The "-1" entry is no key. Its bytes are written to the screen at load, ESC followed by 'c',
    // so only KEY_UP stays in the table.
    EXPECT_EQ(load_terminal_table(tables, settings), 0);
    EXPECT_EQ(tables.terminal.entries.size(), 1u);
    EXPECT_EQ(written, "\x1B"
                       "c");
}

// Names joined by "|" share one section. An unknown name with a fall-back loads the fall-back's
// two entries and sets a notice in place of a fatal error.
TEST_F(LoadFixture, AnUnknownTerminalFallsBackWithANotice) {
    dir.write("term.cod", "ibm\nKEY_UP=0048:\nxterm|xterm-256color\nKEY_UP=1B5B41: "
                          "KEY_DOWN=1B5B42:\n");
    settings.terminal_name = "some-new-term";
    settings.fallback_terminal = "xterm";
    EXPECT_EQ(load_terminal_table(tables, settings), 0);
    EXPECT_TRUE(fatal_messages.empty());
    EXPECT_EQ(tables.terminal.entries.size(), 2u);
    EXPECT_EQ(tables.terminal_notice, "Terminal some-new-term unknown: keys read as for xterm");

    // A known name needs no notice; without a fall-back an unknown one stays fatal.
    settings.terminal_name = "xterm-256color";
    EXPECT_EQ(load_terminal_table(tables, settings), 0);
    // Loading again under a known name clears the notice left by the previous load.
    EXPECT_EQ(tables.terminal_notice, "");
    settings.terminal_name = "some-new-term";
    settings.fallback_terminal.clear();
    EXPECT_EQ(load_terminal_table(tables, settings), 1);
    EXPECT_EQ(fatal_messages.back(), "Terminal some-new-term unknown !");
}

// The main file is the base name plus ".key" in the key directory. Without it the load is fatal.
TEST_F(LoadFixture, KeyFilesHomeFirstThenMainAndMainMissingIsFatal) {
    settings.base_name = "ya";
    EXPECT_EQ(load_key_files(tables, settings), 1);
    ASSERT_EQ(fatal_messages.size(), 1u);
    EXPECT_EQ(fatal_messages[0], "File \"" + dir.path() + "/ya.key\": No such file or directory");

    fatal_messages.clear();
    dir.write("ya.key", "UP=KEY_UP\n");
    dir.write("home/ya.key", "DOWN=KEY_UP\n");
    // Any old definition is dropped first. The home file is read before the main one, so DOWN
    // (command 3) comes before UP (4).
    tables.definitions.push_back({1, {1}}); // emptied first
    EXPECT_EQ(load_key_files(tables, settings), 0);
    EXPECT_TRUE(fatal_messages.empty());
    ASSERT_EQ(tables.definitions.size(), 2u);
    EXPECT_EQ(tables.definitions[0].command, 3); // the home file wins
    EXPECT_EQ(tables.definitions[1].command, 4);

    dir.write("home/ya.key", "DOWN KEY_UP\n");
    EXPECT_EQ(load_key_files(tables, settings), 1);
    // An error in the home file is fatal too, and its message names the file's full path.
    EXPECT_EQ(fatal_messages.back(),
              "file " + dir.path() + "/home/ya.key: entry DOWN KEY_UP has no = sign");

    settings.main_key_file = dir.path() + "/other.key";
    dir.write("home/ya.key", "");
    dir.write("other.key", "LEFT=KEY_LEFT\n");
    // main_key_file replaces the file in the key directory, and the empty home file adds nothing,
    // so only LEFT (6) is left.
    EXPECT_EQ(load_key_files(tables, settings), 0);
    ASSERT_EQ(tables.definitions.size(), 1u);
    EXPECT_EQ(tables.definitions[0].command, 6);
    EXPECT_EQ(read_key_file(tables, dir.path() + "/none.key", settings), 1);

    // A main key file without a single key would start an editor that cannot be left.
    dir.write("other.key", "# nothing\n\n");
    // Comments and blank lines alone count as no keys.
    EXPECT_EQ(load_key_files(tables, settings), 1);
    EXPECT_EQ(fatal_messages.back(), "file " + dir.path() + "/other.key defines no keys");
}

// A FIFO without a writer, or a device such as /dev/zero, would be read for ever: the own key
// file is passed over, and a main key file or terminal table of that kind is refused.
TEST_F(LoadFixture, FilesThatAreNoRegularFilesAreNotReadForEver) {
    ASSERT_EQ(::mkfifo((dir.path() + "/home/ko.key").c_str(), 0600), 0);
    dir.write("ko.key", "UP=KEY_UP\n");
    settings.base_name = "ko";
    // A FIFO as the home key file is passed over without a message, and only the main file's UP is
    // read.
    EXPECT_EQ(load_key_files(tables, settings), 0);
    EXPECT_TRUE(fatal_messages.empty());
    EXPECT_EQ(tables.definitions.size(), 1u);

    settings.main_key_file = "/dev/zero";
    EXPECT_EQ(load_key_files(tables, settings), 1);
    // A main key file that is no regular file is refused rather than read.
    EXPECT_EQ(fatal_messages.back(), "File \"/dev/zero\": Not a regular file");

    ASSERT_EQ(::mkfifo((dir.path() + "/term.cod").c_str(), 0600), 0);
    EXPECT_EQ(load_terminal_table(tables, settings), 1);
    EXPECT_EQ(fatal_messages.back(), "File \"" + dir.path() + "/term.cod\": Not a regular file");
}

// EXPECT_EXIT runs the call in a child process and checks the exit status 1 and the "ko: " prefix
// on the message.
TEST(LoadErrorsDeathTest, DefaultHookWritesTheMessageAndExitsWithStatus1) {
    EXPECT_EXIT(exit_with_load_error("Too many key definitions"), ::testing::ExitedWithCode(1),
                "ko: Too many key definitions");
}

// Error 2 gives the 25-character "No such file or directory".
TEST(LoadErrors, FileErrorCutsTheNameToFitTheMessageLine) {
    const std::string text = "No such file or directory";
    EXPECT_EQ(file_open_error_message("a.key", 2), "File \"a.key\": " + text);
    const std::string name(100, 'n');
    // The 100-character name is cut to 71 - 25 = 46 characters, so the whole message, quotes and
    // separator included, is 6 + 46 + 3 + 25 = 80 characters.
    EXPECT_EQ(file_open_error_message(name, 2),
              "File \"" + std::string(71 - text.size(), 'n') + "\": " + text);
}

} // namespace
} // namespace ko::keys
