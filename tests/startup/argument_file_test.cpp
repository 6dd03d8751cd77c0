/*
 * Tests how startup reads argument files: split_argument_file turns text into arguments, and
 * run_arguments fills an ArgumentContext from ko.arg in the home and argument directories, from
 * the command line and from -@ files. The split cases cover the separators, comments that start a
 * line and single quotes, where a doubled quote gives one. The run cases fix which option wins and
 * which file opens first. They also cover refusals: an argument of 4096 characters, a chain of
 * more than 16 files, a file larger than kMaxSettingsFileSize, FIFOs, devices and directories.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "startup/text_utils.hpp"
#include "startup_test_helpers.hpp"

namespace ko::startup {
namespace {

using testing::ArgumentEnvironment;
using testing::run_arguments;
using testing::TempDir;

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> arguments;
};

class SplitArgumentFile : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitArgumentFile, GivesTheArguments) {
    // too_long starts true, so each case also checks that a successful split clears it.
    bool too_long = true;
    EXPECT_EQ(split_argument_file(GetParam().text, too_long), GetParam().arguments);
    EXPECT_FALSE(too_long);
}

const SplitCase kSplitCases[] = {
    {"Empty", "", {}},
    {"BlanksTabsAndLineEnds", " a\tb\r\nc\n\n  d ", {"a", "b", "c", "d"}},
    {"CommentAtStartOfFile", "# all of this\nx", {"x"}},
    {"CommentAtStartOfLine", "x\n#y z\r\nw", {"x", "w"}},
    {"HashInsideLineIsText", "x #y", {"x", "#y"}},
    {"IndentedHashIsText", " #y", {"#y"}},
    {"QuotedNameWithBlank", "'my file.txt' -nt", {"my file.txt", "-nt"}},
    {"QuotesInsideAnArgument", "a'b c'd", {"ab cd"}},
    {"TwoQuotesAreOne", "it''s 'don''t'", {"it's", "don't"}},
    {"LineEndEndsAQuote", "'open\nnext word", {"open", "next", "word"}},
    {"NulSeparates", std::string("a\0b", 3), {"a", "b"}},
    {"OptionsAndFiles", "-nt\n-@other.arg\nfile", {"-nt", "-@other.arg", "file"}},
};

// Each instance is named after SplitCase::name, so every name must be unique and made only of
// letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Startup, SplitArgumentFile, ::testing::ValuesIn(kSplitCases),
                         [](const ::testing::TestParamInfo<SplitCase>& info) {
                             return std::string(info.param.name);
                         });

// 4095 characters pass and 4096 set too_long, so the limit lies between the two lengths.
TEST(SplitArgumentFile, RefusesOverlongArgumentInsteadOfCuttingIt) {
    bool too_long = false;
    split_argument_file("ok " + std::string(4095, 'a') + " fine", too_long);
    EXPECT_FALSE(too_long);
    split_argument_file("ok '" + std::string(4096, 'a') + "'", too_long);
    EXPECT_TRUE(too_long);
}

TEST(ArgumentFiles, OverlongArgumentGivesUsage) {
    ArgumentEnvironment environment;
    // A single argument of 5000 characters ends the whole run with a usage error rather than
    // leaving an option cut short.
    environment.home.write("ko.arg", std::string(5000, 'n'));
    ArgumentContext context;
    EXPECT_EQ(run_arguments({}, context, environment.home.path()), ArgumentOutcome::UsageError);
}

TEST(ArgumentFiles, BothFilesAppliedAndFirstFileRemembered) {
    ArgumentEnvironment environment;
    environment.home.write("ko.arg", "-nt\n-fKEY_F3=three\n");
    environment.arg_dir.write("ko.arg", "-k 'first one' second\n");
    ArgumentContext context;
    // The options come from the home file and the file names from the argument directory's file,
    // so both files are applied in one run.
    ASSERT_EQ(run_arguments({}, context, environment.home.path()), ArgumentOutcome::Run);
    const StartupOptions& o = context.options;
    EXPECT_FALSE(o.keep_tabs);
    EXPECT_TRUE(o.keep_backups);
    // Relative names come back as "/w/" paths, and the first name read becomes first_file.
    EXPECT_EQ(o.first_file, "/w/first one");
    EXPECT_EQ(o.files, (std::vector<std::string>{"/w/first one", "/w/second"}));
    ASSERT_EQ(o.key_assignments.size(), 1u);
}

TEST(ArgumentFiles, CommandLineFileOpensFirstAndItsOptionsWin) {
    ArgumentEnvironment environment;
    environment.home.write("ko.arg", "-u from_file\n");
    ArgumentContext context;
    // The file's -u and the command line's -m both set eol_string; "\r\n" shows that -m wins. The
    // command line's file is also listed ahead of the file's.
    ASSERT_EQ(run_arguments({"-m", "cmd"}, context, environment.home.path()), ArgumentOutcome::Run);
    EXPECT_EQ(context.options.eol_string, "\r\n");
    EXPECT_EQ(context.options.first_file, "/w/cmd");
    EXPECT_EQ(context.options.files, (std::vector<std::string>{"/w/cmd", "/w/from_file"}));
}

TEST(ArgumentFiles, LaterOptionInAFileWins) {
    ArgumentEnvironment environment;
    environment.home.write("ko.arg", "-m -u\n");
    ArgumentContext context;
    ASSERT_EQ(run_arguments({}, context, environment.home.path()), ArgumentOutcome::Run);
    // "\n" shows that -u, the later of the two options on the line, wins.
    EXPECT_EQ(context.options.eol_string, "\n");
}

TEST(ArgumentFiles, WOnCommandLineAfterOInFileIsRefused) {
    ArgumentEnvironment environment;
    environment.home.write("ko.arg", "-o\n");
    ArgumentContext context;
    // -o from the file and -w from the command line together give a usage error instead of one
    // overriding the other.
    EXPECT_EQ(run_arguments({"-w"}, context, environment.home.path()), ArgumentOutcome::UsageError);
}

TEST(ArgumentFiles, SameDirectoryReadOnce) {
    ArgumentEnvironment environment;
    environment.home.write("ko.arg", "-fKEY_F1=x\n");
    // KO_ARG names the home directory by another spelling; one key assignment, not two, shows that
    // ko.arg was read only once.
    environment.env.set("KO_ARG", environment.home.path() + "/./");
    ArgumentContext context;
    ASSERT_EQ(run_arguments({}, context, environment.home.path()), ArgumentOutcome::Run);
    EXPECT_EQ(context.options.key_assignments.size(), 1u);
}

TEST(ArgumentFiles, SecondSkippedWithoutKoArgAndHome) {
    ArgumentEnvironment environment;
    environment.env.unset("KO_ARG");
    environment.env.unset("HOME");
    environment.home.write("ko.arg", "only\n");
    ArgumentContext context;
    // With neither KO_ARG nor HOME set, only ko.arg in the directory passed to run_arguments is
    // read.
    ASSERT_EQ(run_arguments({}, context, environment.home.path()), ArgumentOutcome::Run);
    EXPECT_EQ(context.options.files, (std::vector<std::string>{"/w/only"}));
}

TEST(ArgumentFiles, HomeUsedWithoutKoArg) {
    ArgumentEnvironment environment;
    TempDir home;
    environment.env.unset("KO_ARG");
    environment.env.set("HOME", home.path());
    home.write("ko.arg", "-a\n");
    ArgumentContext context;
    // The -a in the ko.arg that HOME points to turns show_high_chars off, which shows HOME is used
    // in place of KO_ARG.
    ASSERT_EQ(run_arguments({}, context, environment.home.path()), ArgumentOutcome::Run);
    EXPECT_FALSE(context.options.show_high_chars);
}

TEST(ArgumentFiles, HexModeReadsYaArg) {
    ArgumentEnvironment environment;
    environment.home.write("ko.arg", "-zz\n");
    environment.home.write("ya.arg", "-m\n");
    ArgumentContext context;
    // The trailing true selects hex mode, which also reads ya.arg beside ko.arg.
    ASSERT_EQ(run_arguments({}, context, environment.home.path(), true), ArgumentOutcome::Run);
    EXPECT_TRUE(context.options.text_in_memory);
}

TEST(ArgumentFiles, UnknownOptionInFileGivesUsage) {
    ArgumentEnvironment environment;
    environment.arg_dir.write("ko.arg", "-nosuch\n");
    ArgumentContext context;
    // An unknown option inside a file is a usage error, just as it would be on the command line.
    EXPECT_EQ(run_arguments({}, context, environment.home.path()), ArgumentOutcome::UsageError);
}

TEST(ArgumentFiles, AtFileFirstFileReplacesResultAndMissingFileIsSkipped) {
    ArgumentEnvironment environment;
    std::string list = environment.arg_dir.write("list", "p q\n-fKEY_F9=nine\n");
    ArgumentContext context;
    // -@ of a missing file is skipped without failing the run.
    ASSERT_EQ(run_arguments({"-@" + list, "-fKEY_F1=one", "-@/nonexistent/list"}, context,
                            environment.home.path()),
              ArgumentOutcome::Run);
    const StartupOptions& o = context.options;
    EXPECT_EQ(o.first_file, "/w/p");
    EXPECT_EQ(o.files, (std::vector<std::string>{"/w/p", "/w/q"}));
    ASSERT_EQ(o.key_assignments.size(), 2u);
    // KEY_F1 from the command line comes before the list's KEY_F9, although -@list is written
    // first.
    EXPECT_EQ(o.key_assignments[0].option_text, "KEY_F1=one");
    EXPECT_EQ(o.key_assignments[1].option_text, "KEY_F9=nine");
}

TEST(ArgumentFiles, FileThatNamesItselfEnds) {
    ArgumentEnvironment environment;
    std::string a = environment.arg_dir.file("a");
    std::string b = environment.arg_dir.file("b");
    environment.arg_dir.write("a", "-@" + b + "\nfrom_a\n");
    environment.arg_dir.write("b", "-@" + a + "\n-@" + b + "\nfrom_b\n");
    ArgumentContext context;
    // a names b; b names a and itself. Each file is applied once, so the run ends with two files,
    // and from_a is first.
    ASSERT_EQ(run_arguments({"-@" + a}, context, environment.home.path()), ArgumentOutcome::Run);
    EXPECT_EQ(context.options.files.size(), 2u);
    EXPECT_EQ(context.options.first_file, "/w/from_a");
}

TEST(ArgumentFiles, DirectoryAsArgumentFileIsSkipped) {
    ArgumentEnvironment environment;
    ArgumentContext context;
    EXPECT_EQ(run_arguments({"-@" + environment.arg_dir.path()}, context, environment.home.path()),
              ArgumentOutcome::Run);
    // A directory given to -@ is skipped and adds no files.
    EXPECT_TRUE(context.options.files.empty());
}

} // namespace
} // namespace ko::startup

namespace ko::startup {
namespace {

// Runs `body` in a child process that may take at most five seconds; true when the child
// ended in time with status 0 (a FIFO that blocks the start shows as a failure, not a hang).
bool ends_in_time(const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        ::_exit(body() ? 0 : 1);
    }
    // alarm(5) in the child sends SIGALRM, whose default action ends the child. WIFEXITED is then
    // false and the result is false, so a blocked open fails the test.
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(ArgumentFiles, FifoIsRefusedWithoutWaiting) {
    testing::ArgumentEnvironment environment;
    const std::string fifo = environment.arg_dir.file("fifo");
    // Opening a FIFO for reading blocks until a writer comes, so only a check of the file type
    // before reading lets this case end.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(ends_in_time([&] {
        ArgumentContext context;
        // The child runs the body in its own copy of the memory; only its exit status carries the
        // result back.
        return testing::run_arguments({"-@" + fifo}, context, environment.home.path()) ==
                   ArgumentOutcome::UsageError &&
               context.error == "argument file " + fifo + " is not a regular file";
    }));
}

TEST(ArgumentFiles, ChainDeeperThanSixteenFilesIsSaid) {
    testing::ArgumentEnvironment environment;
    // file0 names file1, ... file16 names a text: seventeen files in a chain.
    for (int i = 0; i <= 16; ++i) {
        // Files 0 to 15 each name the next file, and file16 holds only the name deep.txt.
        const std::string next =
            i < 16 ? "-@" + environment.arg_dir.file("file" + std::to_string(i + 1))
                   : std::string("deep.txt");
        environment.arg_dir.write("file" + std::to_string(i), next + "\n");
    }
    ArgumentContext context;
    EXPECT_EQ(testing::run_arguments({"-@" + environment.arg_dir.file("file0")}, context,
                                     environment.home.path()),
              ArgumentOutcome::UsageError);
    // The error names file16, the seventeenth file of the chain, not file0.
    EXPECT_EQ(context.error, "argument file " + environment.arg_dir.file("file16") +
                                 " is nested more than 16 files deep");
    // Sixteen are read whole.
    ArgumentContext fits;
    // Starting at file1 the chain is sixteen files long, so it is accepted and deep.txt is the
    // only file.
    EXPECT_EQ(testing::run_arguments({"-@" + environment.arg_dir.file("file1")}, fits,
                                     environment.home.path()),
              ArgumentOutcome::Run);
    EXPECT_EQ(fits.options.files, std::vector<std::string>{"/w/deep.txt"});
}

TEST(ArgumentFiles, EndlessOrHugeFileRefused) {
    testing::ArgumentEnvironment environment;
    ArgumentContext from_device;
    // /dev/zero never ends and is not a regular file, so it is refused.
    EXPECT_EQ(testing::run_arguments({"-@/dev/zero"}, from_device, environment.home.path()),
              ArgumentOutcome::UsageError);
    // One byte over kMaxSettingsFileSize is refused, while exactly that size is accepted; spaces
    // alone give no arguments.
    std::string big = environment.arg_dir.write("big", std::string(kMaxSettingsFileSize + 1, ' '));
    ArgumentContext from_file;
    EXPECT_EQ(testing::run_arguments({"-@" + big}, from_file, environment.home.path()),
              ArgumentOutcome::UsageError);
    std::string fits = environment.arg_dir.write("fits", std::string(kMaxSettingsFileSize, ' '));
    ArgumentContext small_enough;
    EXPECT_EQ(testing::run_arguments({"-@" + fits}, small_enough, environment.home.path()),
              ArgumentOutcome::Run);
}

} // namespace
} // namespace ko::startup
