/*
 * Checks the usage screen against expected text files kept beside this source, with the
 * environment pinned so the lines come out the same everywhere. Other tests check that the option
 * colons line up, that every line reaches a stream, and that a terminal gets one page at a time.
 * The last test runs the built program and checks the exit status and standard error for help and
 * for command lines it refuses.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "pty_child.hpp"
#include "startup/usage_screen.hpp"
#include "startup_test_helpers.hpp"

namespace ko::startup {
namespace {

// Reads a file in this source's directory, found through __FILE__, one string per line without its
// newline. A missing file adds a failure and gives an empty list, which the test then stops on.
std::vector<std::string> read_lines(const std::string& name) {
    std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / name;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// `name` becomes the test's suffix, `info` goes to usage_lines, and `expected_file` is read with
// read_lines.
struct UsageCase {
    const char* name;
    UsageInfo info;
    const char* expected_file;
};

class UsageScreen : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageScreen, MatchesTheExpectedTextLineByLine) {
    // The expected files hold these values, so each variable is set or unset here; otherwise the
    // comparison would follow the caller's environment.
    testing::EnvGuard env;
    env.set("KO_ARG", "/home/u/args");
    env.unset("KO_CFG");
    env.set("KO_PATH", "/opt/ko");
    env.set("KO_TAB", "5:12:37:6S70E");
    env.unset("EOL_TR");
    env.unset("BOXTABLE");
    env.unset("KO_DRIVE_A");
    env.unset("KO_DRIVE_B");
    env.set("KO_WORDCHARS", "a-z,_");
    std::vector<std::string> expected = read_lines(GetParam().expected_file);
    std::vector<std::string> actual = usage_lines(GetParam().info);
    ASSERT_FALSE(expected.empty());
    for (std::size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        std::string want = i < expected.size() ? expected[i] : "<none>";
        std::string got = i < actual.size() ? actual[i] : "<none>";
        EXPECT_EQ(got, want) << "line " << i + 1;
    }
}

// The lambda passed to INSTANTIATE_TEST_SUITE_P takes each case's `name` as its test name, so
// these must stay unique and valid as identifiers.
const UsageCase kUsageCases[] = {
    {"TextMode", {false, "ko", "ko"}, "usage_text_mode.txt"},
    {"HexMode", {true, "ya", "ko"}, "usage_hex_mode.txt"},
};

INSTANTIATE_TEST_SUITE_P(Startup, UsageScreen, ::testing::ValuesIn(kUsageCases),
                         [](const ::testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(UsageScreen, OptionColonsStandInOneColumn) {
    for (bool hex : {false, true}) {
        int option_lines = 0;
        for (const std::string& line : usage_lines({hex, "ko", "ko"})) {
            // An option line is one whose first non-blank is '-' and that holds " : "; headings
            // and blank lines are skipped.
            std::size_t dash = line.find_first_not_of(' ');
            if (dash == std::string::npos || line[dash] != '-' ||
                line.find(" : ") == std::string::npos)
                continue;
            ++option_lines;
            EXPECT_EQ(line.find(" : "), 21u) << line;
        }
        // Keeps the filter from passing by matching nothing: text mode must give more than 30
        // option lines, hex mode more than 15.
        EXPECT_GT(option_lines, hex ? 15 : 30);
    }
}

TEST(UsageScreen, WritesEveryLineToAStream) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // An empty entry still ends with a newline, so three entries give "one\n\nthree\n".
    ASSERT_TRUE(write_usage(out, {"one", "", "three"}, false));
    std::rewind(out);
    char buffer[64] = {};
    // One byte less than the buffer is read, so the zeroed buffer always ends in a NUL.
    std::size_t got = std::fread(buffer, 1, sizeof buffer - 1, out);
    std::fclose(out);
    EXPECT_EQ(std::string(buffer, got), "one\n\nthree\n");
}

TEST(UsageScreen, PausesOnATerminalAfterEveryPage) {
    testing::PtyChild child([] { return show_usage({false, "ko", "ko"}); });
    ASSERT_TRUE(child.started());
    // The first page is the 23 lines in front of the first prompt. The environment section is not
    // there yet, which shows the output waited for a key.
    ASSERT_TRUE(child.read_until("-- press a key --")) << child.output();
    std::string first_page = child.output().substr(0, child.output().find("-- press a key --"));
    std::size_t lines = 0;
    for (char c : first_page)
        lines += c == '\n';
    EXPECT_EQ(lines, 23u);
    EXPECT_EQ(child.output().find("Environment variables:"), std::string::npos);
    // Answer every page only once it is asked for, until the last line has come.
    const std::string prompt = "-- press a key --";
    const std::string last_line = "lists every shipped key";
    std::size_t answered = 0;
    // A key is typed only once a new prompt has come, else more output is read. Typing ahead could
    // be taken by the wrong page.
    while (child.output().find(last_line) == std::string::npos) {
        std::size_t asked = 0;
        for (std::size_t at = child.output().find(prompt); at != std::string::npos;
             at = child.output().find(prompt, at + 1))
            ++asked;
        if (asked > answered) {
            ASSERT_TRUE(child.type("x"));
            ++answered;
        } else {
            ASSERT_TRUE(child.read_more()) << child.output();
        }
        // More than five answers without the last line fails the test instead of looping on.
        ASSERT_LT(answered, 6u);
    }
    child.read_to_end();
    EXPECT_NE(child.output().find("The default is as in the example."), std::string::npos);
    int status = child.wait_status();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The whole program: -h and --help show the screen on standard output with 0; a command line
// the program cannot follow says why in one line on standard error, naming the option, and
// ends with 2, in the editor and in batch mode alike.
struct ProgramRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program through the shell in a fresh directory, with standard input from /dev/null and
// standard error in a file there. `status` stays −1 when popen fails or the program did not exit
// normally.
ProgramRun run_ko(const std::vector<std::string>& arguments) {
    const testing::TempDir dir;
    std::string command = "cd '" + dir.path() + "' && " + testing::program_binary();
    for (const std::string& a : arguments)
        command += " '" + a + "'";
    command += " </dev/null 2>'" + dir.path() + "/err'";
    ProgramRun run;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.out.append(buffer, got);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream err(dir.path() + "/err");
    run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    return run;
}

TEST(UsageScreen, ProgramExitStatus) {
    if (!std::filesystem::exists(testing::program_binary()))
        GTEST_SKIP() << "the program is not built: " << testing::program_binary();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* error_line; // the whole of standard error; null: the usage screen
    } cases[] = {
        {{"-h"}, 0, nullptr},
        {{"--help"}, 0, nullptr},
        {{"-?"}, 0, nullptr},
        {{"-nosuch"}, 2, "ko: unknown option -nosuch (ko -h lists the options)\n"},
        {{"-syntax=cobol"},
         2,
         "ko: unknown language in option -syntax=cobol (ko -h lists the options)\n"},
        {{"-l0", "f"}, 2, "ko: option -l needs a line number above 0 (ko -h lists the options)\n"},
        {{"-x", "s", "-zzz", "f"}, 2, "ko: unknown option -zzz (ko -h lists the options)\n"},
        {{"-x", "s", "-lx", "f"},
         2,
         "ko: option -l needs a line number above 0 (ko -h lists the options)\n"},
        {{"-x", "s", "-stx", "f"},
         2,
         "ko: option -st needs a number of seconds (ko -h lists the options)\n"},
        {{"-x"}, 2, "ko: option -x needs the name of a script (ko -h lists the options)\n"},
        {{"-c"}, 1, "ko: the key-code display (-c) needs a terminal on standard input\n"},
    };
    for (const Case& c : cases) {
        // Names the case by its first and third arguments: {"-x", "s", "-zzz", "f"} shows as "-x
        // -zzz".
        SCOPED_TRACE(c.arguments[0] + (c.arguments.size() > 2 ? " " + c.arguments[2] : ""));
        const ProgramRun run = run_ko(c.arguments);
        EXPECT_EQ(run.status, c.status);
        // A null line means the help case: the usage screen on standard output and nothing on
        // standard error. Every other case must print nothing on standard output and exactly its
        // one line on standard error.
        if (c.error_line == nullptr) {
            EXPECT_NE(run.out.find("Usage: ko [options]"), std::string::npos);
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.error_line);
        }
    }
}

} // namespace
} // namespace ko::startup
