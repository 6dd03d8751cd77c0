// Batch mode end to end: the real program runs a command script over small files with no
// screen; the bytes on disk and on standard output, the lines on standard error and the exit
// status are compared.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/command_codes.hpp"
#include "files/learn_file.hpp"
#include "startup_test_helpers.hpp"

namespace ko::startup::testing {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

void write_bytes(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

struct BatchResult {
    int status = -1;
    std::string out; // standard output
    std::string err; // standard error
};

// A working directory of its own, which is also the home, the configuration directory and
// the directory of ko.cfg, so that a run that wrote settings would leave them here.
class BatchMode : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/ko_batchXXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code error;
        fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(m_dir, error);
    }

    fs::path file(const std::string& name) const { return m_dir / name; }
    void put(const std::string& name, const std::string& bytes) const {
        write_bytes(file(name), bytes);
    }
    std::string get(const std::string& name) const { return read_bytes(file(name)); }

    // Runs `ko ARGS` in the directory, standard input from `input`.
    BatchResult run(const std::vector<std::string>& args, const std::string& input = "") const {
        write_bytes(m_dir / ".stdin", input);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(m_dir.c_str()) != 0) ::_exit(126);
            ::setenv("HOME", m_dir.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (m_dir / ".config").c_str(), 1);
            ::unsetenv("KO_CFG");
            ::unsetenv("KO_ARG");
            ::unsetenv("KO_PATH");
            ::unsetenv("EOL_TR");
            const int in = ::open((m_dir / ".stdin").c_str(), O_RDONLY);
            const int out = ::open((m_dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open((m_dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (in < 0 || out < 0 || err < 0) ::_exit(126);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            const std::string program = program_binary();
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        BatchResult result;
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
            result.status = WEXITSTATUS(status);
        result.out = read_bytes(m_dir / ".stdout");
        result.err = read_bytes(m_dir / ".stderr");
        return result;
    }

    fs::path m_dir;
};

// Replaces every "alpha" by "omega" and saves what changed.
constexpr const char* kReplaceAll = "# every alpha becomes omega\n"
                                    "REPLSTR\n"
                                    "?find:*\n"
                                    "?text:alpha\n"
                                    "?text:omega\n"
                                    "!save-changed\n";

TEST_F(BatchMode, RunsTheScriptOverEveryFileInTurn) {
    put("script", kReplaceAll);
    put("a.txt", "alpha one\nbeta\n");
    put("b.txt", "nothing here\n");
    put("c.txt", "alpha alpha\n");
    const BatchResult r = run({"-x", "script", "a.txt", "b.txt", "c.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(get("a.txt"), "omega one\nbeta\n");
    EXPECT_EQ(get("b.txt"), "nothing here\n");
    EXPECT_EQ(get("c.txt"), "omega omega\n");
    EXPECT_EQ(r.out, "");
    // One line per file, in the order given.
    const std::size_t a = r.err.find("a.txt: saved, 1 replacement\n");
    const std::size_t b = r.err.find("b.txt: unchanged");
    const std::size_t c = r.err.find("c.txt: saved, 2 replacements\n");
    ASSERT_NE(a, std::string::npos) << r.err;
    ASSERT_NE(b, std::string::npos) << r.err;
    ASSERT_NE(c, std::string::npos) << r.err;
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // Neither the settings store nor the registry was written.
    EXPECT_FALSE(fs::exists(file("ko.cfg")));
    EXPECT_FALSE(fs::exists(file(".config/kowin")));
}

TEST_F(BatchMode, QuietReportsNothingWhenAllGoesWell) {
    put("script", kReplaceAll);
    put("a.txt", "alpha\n");
    const BatchResult r = run({"-q", "-xscript", "a.txt"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(get("a.txt"), "omega\n");
}

// A typed change, then a replacement that fails in the middle file (no "alpha" in it).
TEST_F(BatchMode, FailingFileInTheMiddleFollowsThePolicy) {
    struct Case {
        const char* policy;
        int status;
        const char* middle_after; // the middle file on disk after the run
    };
    const Case cases[] = {
        {"stop", 1, "beta\n"},
        {"continue", 0, "Xbeta\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.policy);
        put("script", std::string("!on-failure ") + c.policy +
                          "\n\"X\nREPLSTR\n?find:*\n?text:alpha\n?text:omega\n!save\n");
        put("1.txt", "alpha\n");
        put("2.txt", "beta\n");
        put("3.txt", "alpha\n");
        const BatchResult r = run({"-x", "script", "1.txt", "2.txt", "3.txt"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(get("1.txt"), "Xomega\n");
        EXPECT_EQ(get("2.txt"), c.middle_after);
        EXPECT_EQ(get("3.txt"), "Xomega\n");
        if (c.status != 0) {
            EXPECT_NE(r.err.find("2.txt: failed, line 3: the command failed: \"alpha\" not found"),
                      std::string::npos)
                << r.err;
        }
    }
}

TEST_F(BatchMode, StandardInputToStandardOutput) {
    put("script", kReplaceAll);
    const BatchResult r = run({"-x", "script", "-"}, "alpha\r\nbeta alpha\r\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "omega\r\nbeta omega\r\n");
    // The reading options of the command line apply: -t2b expands the tab.
    const BatchResult t = run({"-t2b", "-x", "script", "-"}, "alpha\tx\n");
    EXPECT_EQ(t.out, "omega   x\n");
    // !stdout writes a named file's text and leaves the file alone.
    put("s2", "REPLSTR\n?find:*\n?text:alpha\n?text:omega\n!stdout\n");
    put("a.txt", "alpha\n");
    const BatchResult s = run({"-x", "s2", "a.txt"});
    EXPECT_EQ(s.out, "omega\n");
    EXPECT_EQ(get("a.txt"), "alpha\n");
}

TEST_F(BatchMode, ScriptErrorsEndTheRunWithStatusTwo) {
    std::string long_script;
    for (int i = 1; i < 17; ++i)
        long_script += "DOWN\n";
    long_script += "NO_SUCH_COMMAND\n!save\n";
    put("bad", long_script);
    put("a.txt", "alpha\n");
    fs::create_directory(file("dir"));
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"bad", "bad: line 17: unknown command NO_SUCH_COMMAND"},
        {"missing", "script \"missing\" cannot be read: No such file or directory"},
        {"dir", "script \"dir\" is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const BatchResult r = run({"-x", c.script, "a.txt"});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(get("a.txt"), "alpha\n");
    }
}

TEST_F(BatchMode, UnansweredPromptSavesNothingOfThatFile) {
    // No answer at all, and an answer of the wrong kind (a "yes" for the dialog).
    for (const char* script : {"\"X\nREPLSTR\n!save\n", "\"X\nREPLSTR\n?yes\n!save\n"}) {
        SCOPED_TRACE(script);
        put("script", script);
        put("a.txt", "alpha\n");
        put("b.txt", "beta\n");
        const BatchResult r = run({"-x", "script", "a.txt", "b.txt"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(get("a.txt"), "alpha\n");
        EXPECT_EQ(get("b.txt"), "beta\n");
        EXPECT_NE(
            r.err.find("a.txt: failed, line 2: no answer to the prompt \"Replace\"; not saved"),
            std::string::npos)
            << r.err;
    }
}

TEST_F(BatchMode, RepeatRunsACommandUntilItFails) {
    // Replace one occurrence after a question, then the next ones the same way.
    put("script",
        "REPLSTR\n?find:\n?text:alpha\n?text:omega\n?yes\n!repeat NEXTSTR\n?yes\n!save\n");
    put("a.txt", "alpha alpha\nbeta\nalpha\n");
    const BatchResult r = run({"-x", "script", "a.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(get("a.txt"), "omega omega\nbeta\nomega\n");
}

TEST_F(BatchMode, FilesThatCannotBeReadOrWrittenFailAlone) {
    put("script", "\"X\n!save\n");
    put("a.txt", "alpha\n");
    put("c.txt", "gamma\n");
    fs::create_directory(file("dir"));
    const BatchResult r = run({"-x", "script", "a.txt", "missing.txt", "dir", "c.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(get("a.txt"), "Xalpha\n");
    EXPECT_EQ(get("c.txt"), "Xgamma\n");
    EXPECT_FALSE(fs::exists(file("missing.txt")));
    EXPECT_NE(r.err.find("missing.txt: failed: cannot be read: No such file or directory"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("dir: failed: cannot be read: is a directory"), std::string::npos)
        << r.err;
}

TEST_F(BatchMode, ReadOnlyFileIsNotWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
    put("script", "\"X\n!save\n");
    put("ro.txt", "alpha\n");
    fs::permissions(file("ro.txt"), fs::perms::owner_read);
    const BatchResult r = run({"-x", "script", "ro.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(get("ro.txt"), "alpha\n");
    EXPECT_NE(r.err.find("ro.txt: failed, line 2: "), std::string::npos) << r.err;
}

// A learn file in place of the script: the program's own writer makes it, and it is played
// over each file until a command of it fails, as the execution over the file does.
TEST_F(BatchMode, LearnFileIsPlayedOverEachFileUntilACommandFails) {
    using namespace ko::engine;
    // Line begin, "> ", down: every line gets the prefix; the down on the last line fails.
    ASSERT_EQ(files::write_learn_file(file("quote.lrn").string(), {-LBEGIN, '>', ' ', -DOWN}), "");
    ASSERT_EQ(get("quote.lrn"), std::string("\xF5\xFF>\0 \0\xFD\xFF", 8));
    put("a.txt", "one\ntwo\nthree\n");
    put("b.txt", "single\n");
    const BatchResult r = run({"-x", "quote.lrn", "a.txt", "b.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(get("a.txt"), "> one\n> two\n> three\n");
    EXPECT_EQ(get("b.txt"), "> single\n");
    EXPECT_NE(r.err.find("a.txt: saved\n"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("b.txt: saved\n"), std::string::npos) << r.err;
    EXPECT_EQ(get("quote.lrn"), std::string("\xF5\xFF>\0 \0\xFD\xFF", 8));
}

TEST_F(BatchMode, LearnFileThatMeetsAPromptSavesNothing) {
    using namespace ko::engine;
    // The prompts of a replacement are dialogs a learn file does not answer.
    ASSERT_EQ(files::write_learn_file(file("replace.lrn").string(), {'x', -REPLSTR}), "");
    put("a.txt", "alpha\n");
    const BatchResult r = run({"-x", "replace.lrn", "a.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(get("a.txt"), "alpha\n");
    EXPECT_NE(r.err.find("a.txt: failed, line 1: no answer to the prompt"), std::string::npos)
        << r.err;
}

TEST_F(BatchMode, ScriptsAndLearnFilesAreToldApartByTheirBytes) {
    // A two-byte script of a learn file's shape without a NUL stays a script.
    put("typed", std::string("\"\xFF", 2));
    put("a.txt", "alpha\n");
    BatchResult r = run({"-x", "typed", "a.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("a.txt: changed, not saved"), std::string::npos) << r.err;
    EXPECT_EQ(get("a.txt"), "alpha\n");
    // An odd length is never a learn file: it is read as a script and refused as one.
    put("odd", std::string("x\0\0", 3));
    r = run({"-x", "odd", "a.txt"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("odd: line 1"), std::string::npos) << r.err;
    EXPECT_EQ(get("a.txt"), "alpha\n");
}

} // namespace
} // namespace ko::startup::testing
