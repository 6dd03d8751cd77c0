/*
 * Tests the start-up readers of the command line against what they return. split_command_line
 * turns argv into CommandArgument entries and marks what follows -S as a literal file.
 * program_base_name and directory_of take the program name apart, and is_hex_mode decides between
 * the two modes. expand_wildcards is run against a temporary directory. read_startup_arguments
 * fills StartupOptions from argv and from variables set through an ArgumentEnvironment. Tests that
 * change the working directory set it back after their cases.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "startup_test_helpers.hpp"

namespace ko::startup {
namespace {

using testing::TempDir;

// Keeps only the text of each argument and drops literal_file, so a whole expansion result
// compares with one EXPECT_EQ against a list of strings.
std::vector<std::string> texts(const std::vector<CommandArgument>& arguments) {
    std::vector<std::string> result;
    for (const CommandArgument& a : arguments)
        result.push_back(a.text);
    return result;
}

TEST(SplitCommandLine, RestAfterSIsOneLiteralFile) {
    // Starts true so the expectation shows the call writes false rather than leaving the flag
    // alone.
    bool too_long = true;
    // The three words after -S become one argument joined by single spaces, and the double space
    // inside "b  c" survives: "-x b  c -u". "-nt" and "a" stay separate, which makes 3 entries.
    auto arguments = split_command_line({"-nt", "a", "-S", "-x", "b  c", "-u"}, too_long);
    EXPECT_FALSE(too_long);
    ASSERT_EQ(arguments.size(), 3u);
    EXPECT_FALSE(arguments[1].literal_file);
    EXPECT_EQ(arguments[2].text, "-x b  c -u");
    EXPECT_TRUE(arguments[2].literal_file);
}

TEST(SplitCommandLine, SAtTheEndAddsNothing) {
    bool too_long = true;
    // A trailing -s with nothing behind it adds no argument and is not kept itself, so only "a"
    // remains.
    EXPECT_EQ(texts(split_command_line({"a", "-s"}, too_long)), (std::vector<std::string>{"a"}));
}

TEST(SplitCommandLine, OverlongArgumentFlagged) {
    bool too_long = false;
    // One argument of 4096 characters is already over the limit.
    split_command_line({std::string(4096, 'a')}, too_long);
    EXPECT_TRUE(too_long);
    // Each part is under the limit, but behind -s they are joined into about 6001 characters,
    // which is over it.
    split_command_line({"-s", std::string(3000, 'a'), std::string(3000, 'b')}, too_long);
    EXPECT_TRUE(too_long);
}

TEST(ProgramName, BaseNameWithoutDirectoryAndExtension) {
    // The directory and the last extension are stripped. "/opt/my.dir/edit" shows that a dot in a
    // directory name is not taken as an extension.
    EXPECT_EQ(program_base_name("/usr/bin/ko"), "ko");
    EXPECT_EQ(program_base_name("./YA.exe"), "YA");
    EXPECT_EQ(program_base_name("ko"), "ko");
    EXPECT_EQ(program_base_name("/opt/my.dir/edit"), "edit");
    // directory_of keeps the trailing slash, and a bare name gives "./".
    EXPECT_EQ(directory_of("/usr/bin/ko"), "/usr/bin/");
    EXPECT_EQ(directory_of("ko"), "./");
}

TEST(HexMode, ByNameOrOption) {
    // The name counts only when it is exactly "ya" in any case, so "yak" does not. As an option,
    // "-YA" counts, but a literal-file argument and a plain "ya" without a dash do not.
    EXPECT_TRUE(is_hex_mode("ya", {}));
    EXPECT_TRUE(is_hex_mode("Ya", {}));
    EXPECT_FALSE(is_hex_mode("yak", {}));
    EXPECT_TRUE(is_hex_mode("ko", {{"f", false}, {"-YA", false}}));
    EXPECT_FALSE(is_hex_mode("ko", {{"-ya", true}}));
    EXPECT_FALSE(is_hex_mode("ko", {{"ya", false}}));
}

TEST(ProgramPath, ComesFromTheRunningProgram) {
    // "nonsense" names no file, so an absolute path that stat finds shows the path came from the
    // running process and not from the argument.
    std::string path = running_program_path("nonsense");
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    struct stat info {};
    EXPECT_EQ(stat(path.c_str(), &info), 0);
}

// a3.txt is a directory that matches a*.txt, so expansion must skip it. "[1].txt" exists as a file
// so the bracket test can show the pattern does not match its own name.
class Wildcards : public ::testing::Test {
  protected:
    void SetUp() override {
        dir.write("b1.txt", "");
        dir.write("a1.txt", "");
        dir.write("a2.txt", "");
        dir.write("[1].txt", "");
        dir.write("1.txt", "");
        ASSERT_EQ(mkdir(dir.file("a3.txt").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.file("onlydir").c_str(), 0700), 0);
    }
    std::vector<std::string> expand(const std::vector<CommandArgument>& arguments) {
        return texts(expand_wildcards(arguments));
    }
    TempDir dir;
};

TEST_F(Wildcards, MatchesSortedWithoutDirectories) {
    std::string p = dir.path() + "/";
    // Matches come out sorted with the directory a3.txt left out, and the arguments that are not
    // patterns keep their places around them.
    EXPECT_EQ(expand({{"-nt", false}, {p + "a*.txt", false}, {"x", false}}),
              (std::vector<std::string>{"-nt", p + "a1.txt", p + "a2.txt", "x"}));
    // "?1.txt" needs exactly six characters, so only a1.txt and b1.txt match, and a1 sorts before
    // b1.
    EXPECT_EQ(expand({{p + "?1.txt", false}}),
              (std::vector<std::string>{p + "a1.txt", p + "b1.txt"}));
}

TEST_F(Wildcards, NoMatchKeepsTheArgument) {
    std::string pattern = dir.path() + "/z*.txt";
    // With no match the pattern text is passed on unchanged as a name.
    EXPECT_EQ(expand({{pattern, false}}), (std::vector<std::string>{pattern}));
}

TEST_F(Wildcards, OnlyDirectoriesGiveNoArgument) {
    // Unlike no match at all, a pattern whose only matches are directories leaves no argument
    // behind.
    EXPECT_TRUE(expand({{dir.path() + "/only*", false}}).empty());
}

TEST_F(Wildcards, OptionsAndLiteralNamesAreNotExpanded) {
    std::string pattern = dir.path() + "/a*.txt";
    // A pattern inside an option, an argument marked literal_file and an empty argument all pass
    // through untouched.
    EXPECT_EQ(expand({{"-d" + pattern, false}}), (std::vector<std::string>{"-d" + pattern}));
    EXPECT_EQ(expand({{pattern, true}}), (std::vector<std::string>{pattern}));
    EXPECT_EQ(expand({{"", false}}), (std::vector<std::string>{""}));
}

TEST_F(Wildcards, BracketIsACharacterClass) {
    std::string p = dir.path() + "/";
    // "[1]" is a class matching the single character '1', so the result is 1.txt and not the file
    // literally named "[1].txt".
    EXPECT_EQ(expand({{p + "[1].txt", false}}), (std::vector<std::string>{p + "1.txt"}));
}

// BOXTABLE names the directory that holds boxtable.set. SUL and BLOK are set from the file, while
// MAR keeps its default from the table. KO_PATH and KO_CFG gain a trailing slash. -nt clears
// keep_tabs, which is otherwise on.
TEST(ReadStartupArguments, ReadsEnvironmentDirectoriesAndBoxTable) {
    testing::ArgumentEnvironment environment;
    TempDir box;
    box.write("boxtable.set", "SUL +\nBLOK \\0x41\n");
    environment.env.set("BOXTABLE", box.path());
    environment.env.set("KO_PATH", environment.home.path());
    environment.env.set("KO_CFG", "/cfg");
    environment.env.set("KO_TAB", "5:12");
    environment.env.set("KO_WORDCHARS", "a-z");
    const char* argv[] = {"/some/where/ko", "-nt"};
    StartupOptions options;
    const StartupArguments read = read_startup_arguments(2, argv, {}, options);
    ASSERT_EQ(read.next, ArgumentOutcome::Run) << read.message;
    EXPECT_EQ(options.base_name, "ko");
    EXPECT_FALSE(options.hex_mode);
    EXPECT_EQ(options.home_dir, environment.home.path() + "/");
    EXPECT_EQ(options.cfg_dir, "/cfg/");
    EXPECT_EQ(options.env_tabs.value_or("?"), "5:12");
    EXPECT_EQ(options.env_wordchars.value_or("?"), "a-z");
    EXPECT_EQ(options.box_table[BOX_SUL], '+');
    EXPECT_EQ(options.box_table[BOX_BLOK], 0x41);
    EXPECT_EQ(options.box_table[BOX_MAR], 0xDB);
    EXPECT_FALSE(options.keep_tabs);
    EXPECT_FALSE(options.program_dir.empty());
    EXPECT_EQ(options.program_dir.back(), '/');
}

// With KO_PATH empty, home_dir falls back to program_dir. The option "-Ya" turns on hex mode and
// sets base_name to "ya" even though argv[0] is "ko". With KO_TAB unset, env_tabs stays empty.
TEST(ReadStartupArguments, HomeDirDefaultsToProgramDirAndHexByOption) {
    testing::ArgumentEnvironment environment;
    environment.env.set("KO_PATH", "");
    const char* argv[] = {"ko", "-Ya"};
    StartupOptions options;
    const StartupArguments read = read_startup_arguments(2, argv, {}, options);
    ASSERT_EQ(read.next, ArgumentOutcome::Run) << read.message;
    EXPECT_TRUE(options.hex_mode);
    EXPECT_EQ(options.base_name, "ya");
    EXPECT_EQ(options.home_dir, options.program_dir);
    EXPECT_FALSE(options.env_tabs.has_value());
}

// Without KO_CFG the settings store lives in the state directory, unless the current
// directory already keeps a "ko.cfg" of its own.
TEST(ReadStartupArguments, SettingsStoreDefaultsToTheStateDirectory) {
    // An absolute XDG_STATE_HOME is used with "kowin/" appended. When it is unset or relative,
    // HOME/.local/state/kowin/ is used instead. A ko.cfg in the working directory makes cfg_dir
    // empty.
    testing::ArgumentEnvironment environment;
    testing::TempDir cwd;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    const struct {
        const char* state;    // XDG_STATE_HOME; null: unset (HOME decides)
        bool own_store;       // ./ko.cfg exists
        std::string expected; // cfg_dir
    } cases[] = {
        {"/xdg/state", false, "/xdg/state/kowin/"},
        {nullptr, false, environment.home.path() + "/.local/state/kowin/"},
        {"relative", false, environment.home.path() + "/.local/state/kowin/"},
        {"/xdg/state", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // HOME is set again on each pass so every case starts from the same home directory.
        environment.env.set("HOME", environment.home.path());
        if (c.state)
            environment.env.set("XDG_STATE_HOME", c.state);
        else
            environment.env.unset("XDG_STATE_HOME");
        if (c.own_store)
            cwd.write("ko.cfg", "");
        else
            std::filesystem::remove(cwd.file("ko.cfg"));
        const char* argv[] = {"ko", "a.txt"};
        StartupOptions options;
        const StartupArguments read = read_startup_arguments(2, argv, {}, options);
        ASSERT_EQ(read.next, ArgumentOutcome::Run) << read.message;
        EXPECT_EQ(options.cfg_dir, c.expected);
    }
    std::filesystem::current_path(before);
}

// "--" ends the options: a name that begins with "-" is a file (not the key file of -d, not
// a script of -x), and no name behind it is expanded or taken apart.
TEST(ReadStartupArguments, DoubleDashEndsTheOptions) {
    // Each expected name is made absolute from the working directory. "*.c" is not expanded even
    // though a.c exists, and a second "--" is just a file name. keep_tabs stays true unless -nt
    // comes before "--".
    testing::ArgumentEnvironment environment;
    testing::TempDir cwd;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(cwd.path());
    cwd.write("a.c", "");
    const struct {
        std::vector<const char*> argv;
        std::vector<std::string> files; // relative to the working directory
        bool keep_tabs;
    } cases[] = {
        {{"ko", "--", "-dash.txt"}, {"-dash.txt"}, true},
        {{"ko", "-nt", "--", "-dash.txt", "-x", "-s", "*.c", "--"},
         {"-dash.txt", "-x", "-s", "*.c", "--"},
         false},
        {{"ko", "--", "-nt"}, {"-nt"}, true},
        {{"ko", "--"}, {}, true},
    };
    for (const auto& c : cases) {
        // Names each case by its first argument after the program, or by "--" when there is none.
        SCOPED_TRACE(c.argv.size() > 2 ? c.argv[2] : "--");
        StartupOptions options;
        const StartupArguments read =
            read_startup_arguments(static_cast<int>(c.argv.size()), c.argv.data(), {}, options);
        ASSERT_EQ(read.next, ArgumentOutcome::Run) << read.message;
        std::vector<std::string> expected;
        for (const std::string& name : c.files)
            expected.push_back(std::filesystem::current_path().string() + "/" + name);
        EXPECT_EQ(options.files, expected);
        EXPECT_EQ(options.first_file, expected.empty() ? "" : expected.front());
        EXPECT_TRUE(options.key_file.empty());
        EXPECT_TRUE(options.batch_script.empty());
        EXPECT_EQ(options.keep_tabs, c.keep_tabs);
    }
    std::filesystem::current_path(before);
}

TEST(ReadStartupArguments, OverlongArgumentIsUsageError) {
    testing::ArgumentEnvironment environment;
    // 70000 characters is far over the limit, so the whole read ends as a usage error with a
    // message instead of running.
    std::string huge(70000, 'q');
    const char* argv[] = {"ko", huge.c_str()};
    StartupOptions options;
    const StartupArguments read = read_startup_arguments(2, argv, {}, options);
    EXPECT_EQ(read.next, ArgumentOutcome::UsageError);
    EXPECT_TRUE(read.failed());
    EXPECT_FALSE(read.message.empty());
}

} // namespace
} // namespace ko::startup
