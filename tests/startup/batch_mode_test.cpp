// Batch mode end to end: the real program runs a command script over small files with no
// screen; the bytes on disk and on standard output, the lines on standard error and the exit
// status are compared.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/command_codes.hpp"
#include "files/emergency_log.hpp"
#include "files/learn_file.hpp"
#include "startup_test_helpers.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace ko::startup::testing {

using ::ko::testing::read_file;
using ::ko::testing::write_file;
namespace {

namespace fs = std::filesystem;

struct BatchResult {
    int status = -1; // the exit status; −1 killed by a signal, −2 still running at the deadline
    int signal = 0;  // the signal that killed it
    std::string out; // standard output
    std::string err; // standard error
};

// How the program is started: its standard input and output, limits, a signal sent later.
struct Launch {
    std::string input;             // standard input's bytes
    bool input_stays_open = false; // standard input is a pipe that never ends
    bool input_write_only = false; // standard input is a file open for writing: reads fail
    bool output_closed = false;    // standard output is a pipe nobody reads
    std::string output;            // standard output is this file ("/dev/full"); "" a file read
                                   // back as BatchResult::out
    rlim_t memory_limit = 0;       // address space in bytes; 0: none
    int stop_signal = 0;           // sent after `stop_after`
    std::chrono::milliseconds stop_after{0};
    // When not empty, the signal goes as soon as a file whose name begins so appears in the
    // working directory instead (the temporary file of a save under way).
    std::string stop_when_present;
    std::chrono::milliseconds deadline{20000}; // then it is killed and reported hung
    bool unprivileged = false; // run without root rights (as "nobody" when the tests are root)
    std::string program;       // run in place of the built program; "" the built one
    std::string locale;        // LANG and LC_ALL of the run; "" as the tests have them
};

// Address-space limits cannot be combined with the sanitizer's shadow memory.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// A working directory of its own, which is also the home, the configuration directory and
// the directory of ko.cfg, so that a run that wrote settings would leave them here.
class BatchMode : public ::testing::Test {
  protected:
    void SetUp() override {
        m_dir = m_scratch.path();
        fs::create_directory(m_dir / "tmp");
    }

    fs::path file(const std::string& name) const { return m_dir / name; }
    void put(const std::string& name, const std::string& bytes) const {
        write_file(file(name), bytes);
    }
    std::string get(const std::string& name) const { return read_file(file(name)); }

    // The files left in the temporary directory.
    std::vector<std::string> temporary_files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir / "tmp"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // The program's state folder ($XDG_STATE_HOME/kowin), and the emergency copies in it.
    fs::path state_folder() const { return m_dir / "state" / "kowin"; }
    std::vector<std::string> emergency_copies() const {
        std::vector<std::string> names;
        if (!fs::is_directory(state_folder())) return names;
        for (const auto& entry : fs::directory_iterator(state_folder()))
            if (entry.path().filename() != "emergency.log")
                names.push_back(entry.path().filename().string());
        return names;
    }

    // Runs `ko ARGS` in the directory, standard input from `input`.
    BatchResult run(const std::vector<std::string>& args, const std::string& input = "") const {
        Launch launch;
        launch.input = input;
        return run(args, launch);
    }

    BatchResult run(const std::vector<std::string>& args, const Launch& launch) const {
        write_file(m_dir / ".stdin", launch.input);
        int input_pipe[2] = {-1, -1};
        if (launch.input_stays_open && ::pipe(input_pipe) != 0) return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(m_dir.c_str()) != 0) ::_exit(126);
            if (launch.memory_limit != 0) {
                const rlimit limit{launch.memory_limit, launch.memory_limit};
                ::setrlimit(RLIMIT_AS, &limit);
            }
            ::setenv("TMP", (m_dir / "tmp").c_str(), 1);
            ::setenv("HOME", m_dir.c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (m_dir / ".config").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (m_dir / "state").c_str(), 1);
            ::unsetenv("KO_CFG");
            ::unsetenv("KO_ARG");
            ::unsetenv("KO_PATH");
            ::unsetenv("EOL_TR");
            if (!launch.locale.empty()) {
                ::setenv("LANG", launch.locale.c_str(), 1);
                ::setenv("LC_ALL", launch.locale.c_str(), 1);
                ::unsetenv("LC_CTYPE");
            }
            int in =
                ::open((m_dir / ".stdin").c_str(), launch.input_write_only ? O_WRONLY : O_RDONLY);
            int out = launch.output.empty()
                          ? ::open((m_dir / ".stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)
                          : ::open(launch.output.c_str(), O_WRONLY);
            const int err = ::open((m_dir / ".stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (launch.input_stays_open) {
                ::close(input_pipe[1]);
                in = input_pipe[0];
            }
            if (launch.output_closed) {
                int output_pipe[2];
                if (::pipe(output_pipe) != 0) ::_exit(126);
                ::close(output_pipe[0]);
                out = output_pipe[1];
            }
            if (in < 0 || out < 0 || err < 0) ::_exit(126);
            ::dup2(in, STDIN_FILENO);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(err, STDERR_FILENO);
            if (launch.unprivileged && ::ko::testing::running_as_root() &&
                (::setgroups(0, nullptr) != 0 || ::setgid(::ko::testing::kNobody) != 0 ||
                 ::setuid(::ko::testing::kNobody) != 0))
                ::_exit(126);
            const std::string program = launch.program.empty() ? program_binary() : launch.program;
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            for (const std::string& a : args)
                argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (input_pipe[0] >= 0) ::close(input_pipe[0]);
        BatchResult result;
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        bool signalled = launch.stop_signal == 0;
        bool waited = false;
        while (pid > 0) {
            const pid_t got = ::waitpid(pid, &status, WNOHANG);
            if (got == pid) {
                waited = true;
                break;
            }
            if (got < 0) break;
            const auto elapsed = std::chrono::steady_clock::now() - start;
            if (!signalled && launch.stop_when_present.empty() && elapsed >= launch.stop_after) {
                ::kill(pid, launch.stop_signal);
                signalled = true;
            }
            if (!signalled && !launch.stop_when_present.empty()) {
                for (const auto& entry : fs::directory_iterator(m_dir)) {
                    if (entry.path().filename().string().rfind(launch.stop_when_present, 0) != 0)
                        continue;
                    ::kill(pid, launch.stop_signal);
                    signalled = true;
                    break;
                }
            }
            if (elapsed >= launch.deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
                result.status = -2;
                break;
            }
            ::usleep(launch.stop_when_present.empty() ? 10000 : 1000);
        }
        if (input_pipe[1] >= 0) ::close(input_pipe[1]);
        if (waited && WIFEXITED(status)) result.status = WEXITSTATUS(status);
        if (waited && WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        result.out = read_file(m_dir / ".stdout");
        result.err = read_file(m_dir / ".stderr");
        return result;
    }

    ::ko::testing::TempDir m_scratch;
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
        // Under "continue" the failed command is counted on the file's line, and the status
        // stays 0, as the README says; under "stop" it fails the file.
        const char* line = c.status != 0
                               ? "2.txt: failed, line 3: the command failed: \"alpha\" not found"
                               : "2.txt: saved, 1 command failed\n";
        EXPECT_NE(r.err.find(line), std::string::npos) << r.err;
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
    ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
    const BatchResult r =
        run({"-x", "script", "a.txt", "missing.txt", "dir", "fifo", "/dev/null", "c.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(get("a.txt"), "Xalpha\n");
    EXPECT_EQ(get("c.txt"), "Xgamma\n");
    EXPECT_FALSE(fs::exists(file("missing.txt")));
    EXPECT_NE(r.err.find("missing.txt: failed: cannot be read: No such file or directory"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("dir: failed: cannot be read: is a directory"), std::string::npos)
        << r.err;
    for (const char* special : {"fifo", "/dev/null"}) {
        EXPECT_NE(r.err.find(std::string(special) + ": failed: cannot be read: not a regular file"),
                  std::string::npos)
            << r.err;
    }
}

// One line per file, whatever the file's name holds: a line feed in it is shown as "\\n".
TEST_F(BatchMode, ReportLineStaysOneLineForANameWithALineFeed) {
    put("script", "\"X\n!save\n");
    put("two\nlines.txt", "alpha\n");
    const BatchResult r = run({"-x", "script", "two\nlines.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(get("two\nlines.txt"), "Xalpha\n");
    EXPECT_NE(r.err.find("two\\nlines.txt: saved\n"), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

// The superuser may write any file: the program runs without root rights.
// The !save step fails the file; a save command of the script that cannot write fails as a
// command does: the file fails where the script stops on failures, and is counted otherwise.
TEST_F(BatchMode, ReadOnlyFileIsNotWritten) {
    put("ro.txt", "alpha\n");
    fs::permissions(file("ro.txt"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    ::ko::testing::open_to_unprivileged(file("").string(), true);
    ::ko::testing::open_to_unprivileged(file("tmp").string(), true);
    const ::ko::testing::TempDir program_folder;
    Launch launch;
    launch.unprivileged = true;
    launch.program = ::ko::testing::unprivileged_program(program_binary(), program_folder.path());
    struct Case {
        const char* script;
        int status;
        const char* line; // of the report
    };
    const std::string read_only = "\"" + file("ro.txt").string() + "\" Read only; not saved";
    const Case cases[] = {
        {"\"X\n!save\n", 1, "ro.txt: failed, line 2: "},
        {"!on-failure stop\n\"X\nFILE_S\n", 1, "ro.txt: failed, line 3: the command failed: "},
        {"!on-failure stop\n\"X\nFILE_E\n", 1, "ro.txt: failed, line 3: the command failed: "},
        {"\"X\nFILE_S\n", 0, "ro.txt: changed, not saved, 1 command failed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        put("script", c.script);
        const BatchResult r = run({"-x", "script", "ro.txt"}, launch);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(get("ro.txt"), "alpha\n");
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        if (c.status == 1) {
            EXPECT_NE(r.err.find(read_only), std::string::npos) << r.err;
        }
    }
}

// A learn file in place of the script: the program's own writer makes it, and it is played
// over each file until a command of it fails, as the execution over the file does.
TEST_F(BatchMode, LearnFileIsPlayedOverEachFileUntilACommandFails) {
    using namespace ko::engine;
    // Line begin, "> ", down: every line gets the prefix; the down on the last line fails.
    ASSERT_FALSE(
        files::write_learn_file(file("quote.lrn").string(), {-LBEGIN, '>', ' ', -DOWN}).failed());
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
    ASSERT_FALSE(files::write_learn_file(file("replace.lrn").string(), {'x', -REPLSTR}).failed());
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

// Loops that never end by themselves: the hex editor's (a learn file that enters it), a
// playback that types and enters, a long expression match, a million moves. Each stop signal
// ends the run at once with the file as it was and no temporary file but the emergency copy.
TEST_F(BatchMode, StopSignalsEndEveryLoop) {
    using namespace ko::engine;
    ASSERT_FALSE(files::write_learn_file(file("hex.lrn").string(), {-FORMAT_H}).failed());
    ASSERT_FALSE(files::write_learn_file(file("grow.lrn").string(), {'x', -ENTER}).failed());
    put("expression", "FINDSTR\n?find:r\n?text:(a|aa)*c\n");
    put("list", "FINDSTR\n?find:rl\n?text:(a|aa)*c\n");
    put("moves", "\"x\nRIGHT 1000000\nLEFT 1000000\nRIGHT 1000000\n");
    put("empty", "REPLSTR\n?find:r*\n?text:()\n?text:X\n");
    // Find in files over lines on which the expression backtracks for long.
    put("files", "FINDSTR\n?find:rf\n?text:(a|aa)*[bc]\n?text:*.txt\n?text:tree\n");
    fs::create_directory(file("tree"));
    for (int i = 0; i < 200; ++i)
        put("tree/f" + std::to_string(i) + ".txt", std::string(5000, 'a') + "\n");
    put("long.txt", std::string(200000, 'a') + "\n");
    struct Case {
        const char* script;
        const char* file;
        bool changed; // the text at hand is changed: it has an emergency copy
    };
    const Case cases[] = {
        {"hex.lrn", "a.txt", false},
        {"grow.lrn", "a.txt", true},
        {"expression", "long.txt", false},
        {"list", "long.txt", false},
        {"moves", "a.txt", true},
        // Replacements one after the other inside one long line.
        {"empty", "long.txt", true},
        {"files", "a.txt", false},
    };
    for (const Case& c : cases) {
        for (const int signo : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(c.script) + " signal " + std::to_string(signo));
            put("a.txt", "alpha\n");
            const std::string before = get(c.file);
            Launch launch;
            launch.stop_signal = signo;
            launch.stop_after = std::chrono::milliseconds(700);
            const auto start = std::chrono::steady_clock::now();
            const BatchResult r = run({"-x", c.script, c.file}, launch);
            const auto took = std::chrono::steady_clock::now() - start;
            ASSERT_EQ(r.status, 128 + signo) << r.err;
            EXPECT_LT(took, std::chrono::seconds(5));
            EXPECT_NE(
                r.err.find(std::string(c.file) + ": stopped by signal " + std::to_string(signo)),
                std::string::npos)
                << r.err;
            EXPECT_EQ(get(c.file), before);
            // The copy is in the state folder, which a reboot does not empty; no temporary
            // file is left.
            EXPECT_TRUE(temporary_files().empty()) << r.err;
            const std::vector<std::string> left = emergency_copies();
            EXPECT_EQ(left.size(), c.changed ? 1u : 0u) << r.err;
            for (const std::string& name : left) {
                EXPECT_NE(r.err.find((state_folder() / name).string()), std::string::npos)
                    << r.err; // the reported copy
                fs::remove(state_folder() / name);
            }
        }
    }
}

// Behind "--" a name that begins with "-" is a file to edit, not an option.
// Piped text that cannot be read (here standard input is a file open for writing only, so
// read(2) fails with EBADF) ends the start with the reason, instead of editing a text cut
// short.
TEST_F(BatchMode, StandardInputThatCannotBeReadFailsTheStart) {
    Launch launch;
    launch.input = "text that is never read\n";
    launch.input_write_only = true;
    for (const std::vector<std::string>& args : {std::vector<std::string>{"-"}, {}}) {
        SCOPED_TRACE(args.size());
        const BatchResult r = run(args, launch);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "ko: standard input cannot be read: Bad file descriptor\n");
        EXPECT_EQ(get(".stdin"), "text that is never read\n");
    }
}

TEST_F(BatchMode, DoubleDashEndsTheOptions) {
    put("script", "\"X\n!save\n");
    put("-dash.txt", "alpha\n");
    put("-q", "beta\n");
    const BatchResult r = run({"-x", "script", "--", "-dash.txt", "-q"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(get("-dash.txt"), "Xalpha\n");
    EXPECT_EQ(get("-q"), "Xbeta\n");
    EXPECT_NE(r.err.find("-q: saved"), std::string::npos) << r.err;
}

// A stop signal that comes while a save writes the file: the save ends as it ends, and the
// report says the run was stopped and what is on disk, never a plain "saved".
TEST_F(BatchMode, StopSignalDuringASaveIsReported) {
    put("script", "\"X\n!save\n");
    std::string text;
    for (int i = 0; i < 400000; ++i)
        text += "line " + std::to_string(i) + " alpha beta gamma delta epsilon zeta eta theta\n";
    put("b.txt", text);
    Launch launch;
    launch.stop_signal = SIGTERM;
    launch.stop_when_present = ".b.txt.ko-saving-";
    const BatchResult r = run({"-x", "script", "b.txt"}, launch);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.err;
    EXPECT_NE(r.err.find("b.txt: stopped by signal 15"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("b.txt: saved"), std::string::npos) << r.err;
    // What the report says is on disk is there.
    const bool saved = r.err.find("; saved at line 2") != std::string::npos;
    EXPECT_TRUE(saved || r.err.find("; not saved") != std::string::npos) << r.err;
    EXPECT_EQ(get("b.txt"), saved ? "X" + text : text);
}

// A copy an earlier version left in the temporary folder is still found through the log in
// the state folder, where the copies go now: the run names it.
TEST_F(BatchMode, CopiesLeftInTheTemporaryFolderAreStillNamed) {
    put("script", "!save-changed\n");
    put("a.txt", "alpha\n");
    put("tmp/ko0old01", "changed alpha\n");
    const timespec before[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, file("a.txt").c_str(), before, 0), 0);
    const std::string copy = file("tmp/ko0old01").string();
    const std::string original = file("a.txt").string();
    files::EmergencyRecord record;
    record.copy = copy.c_str();
    record.original = original.c_str();
    record.stop_time = {2000, 0};
    ASSERT_TRUE(files::append_emergency_log((state_folder() / "emergency.log").c_str(), record));
    const BatchResult r = run({"-x", "script", "a.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find(copy), std::string::npos) << r.err;
    EXPECT_EQ(get("a.txt"), "alpha\n");
}

// Replacing every empty match puts the replacement before and behind each character, never
// inside one nor inside the columns of a TAB, and ends, whatever stands in front of the TAB.
TEST_F(BatchMode, EmptyMatchesAreReplacedBetweenCharactersAndTabs) {
    const struct {
        const char* expression;
        const char* text;
        const char* expected;
    } cases[] = {
        {"()", "a\tb\n", "XaX\tXbX\n"},
        {"x*", "\xe6\x97\xa5\tb\n", "X\xe6\x97\xa5X\tXbX\n"}, // a wide character
        {"()", "\xe6\x97\xa5\tb\n", "X\xe6\x97\xa5X\tXbX\n"},
        {"()", "e\xcc\x81\t\tb\n", "Xe\xcc\x81X\t\tXbX\n"}, // a combining mark
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + " in " + c.text);
        put("replace",
            std::string("REPLSTR\n?find:r*\n?text:") + c.expression + "\n?text:X\n!save\n");
        put("t.txt", c.text);
        Launch launch;
        launch.locale = "C.UTF-8";
        launch.deadline = std::chrono::seconds(10);
        const BatchResult r = run({"-x", "replace", "t.txt"}, launch);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get("t.txt"), c.expected);
    }
}

TEST_F(BatchMode, ReportTellsWhatHappenedOnDisk) {
    struct Case {
        const char* script;
        int status;
        const char* after; // the file on disk
        const char* line;  // the report line
    };
    const Case cases[] = {
        {"\"X\nFILE_S\n", 0, "Xalpha\n", "a.txt: saved\n"},
        {"\"X\nFILE_E\n", 0, "Xalpha\n", "a.txt: saved\n"},
        {"\"X\nFILE_Q\n?yes\n", 0, "Xalpha\n", "a.txt: saved\n"},
        {"\"X\nFILE_Q\n?no\n", 0, "alpha\n", "a.txt: unchanged\n"},
        // Saved under another name: that file is written, this one is not.
        {"\"X\nFILE_W\n?text:b.txt\n!save\n", 0, "alpha\n", "a.txt: unchanged\n"},
        {"\"X\nFILE_S\n\"Y\n", 0, "Xalpha\n", "a.txt: saved at line 2; changed since, not saved\n"},
        {"!on-failure stop\n\"X\n!save\nREPLSTR\n?find:*\n?text:zzz\n?text:y\n", 1, "Xalpha\n",
         "a.txt: failed, line 4: the command failed: \"zzz\" not found; saved at line 3\n"},
        {"\"X\n!save\nREPLSTR\n", 1, "Xalpha\n",
         "a.txt: failed, line 3: no answer to the prompt \"Replace\"; saved at line 2\n"},
        {"\"X\nFILE_S\n!switch 7\n", 1, "Xalpha\n",
         "a.txt: failed, line 3: !switch 7: there is no such window; saved at line 2\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        put("script", c.script);
        put("a.txt", "alpha\n");
        const BatchResult r = run({"-x", "script", "a.txt"});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(get("a.txt"), c.after);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
    // Standard input saved by a command or by !save goes to standard output, and nothing
    // changed after that: it was saved.
    for (const char* script : {"\"X\nFILE_S\n", "\"X\n!save\n"}) {
        SCOPED_TRACE(script);
        put("script", script);
        const BatchResult r = run({"-x", "script", "-"}, "alpha\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Xalpha\n");
        EXPECT_NE(r.err.find("standard input: saved\n"), std::string::npos) << r.err;
        EXPECT_TRUE(temporary_files().empty());
    }
}

// Standard output that takes nothing (a full disk) leaves standard input's text unsaved, and
// the report says so, however the script saved it.
TEST_F(BatchMode, StandardOutputThatFailsIsNotSaved) {
    struct Case {
        const char* script;
        const char* line;
    };
    const Case cases[] = {
        {"# one\n# two\n# three\n\"X\n!save\n",
         "standard input: failed, line 5: standard output cannot be written: No space left on "
         "device; not saved\n"},
        {"\"X\n!stdout\n",
         "standard input: failed, line 2: standard output cannot be written: No space left on "
         "device; not saved\n"},
        {"\"X\nFILE_S\n\"Y\n",
         "standard input: failed, line 2: standard output cannot be written: No space left on "
         "device; not saved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        put("script", c.script);
        Launch launch;
        launch.input = "alpha\n";
        launch.output = "/dev/full";
        const BatchResult r = run({"-x", "script", "-"}, launch);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
        EXPECT_TRUE(temporary_files().empty());
    }
}

// Standard output is where standard input's text is saved: once the text went out, it is
// not "changed since" until a later step changes it.
TEST_F(BatchMode, StandardInputReportCountsWhatWentOut) {
    using namespace ko::engine;
    ASSERT_FALSE(
        files::write_learn_file(file("quote.lrn").string(), {-LBEGIN, '>', ' ', -DOWN}).failed());
    put("save", "\"X\n!save\n");
    put("save-changed", "\"X\n!save-changed\n");
    put("typed-after", "\"X\n!save\n\"Y\n");
    put("saved-twice", "\"X\n!save\n\"Y\n!save\n");
    struct Case {
        const char* script;
        const char* out;
        const char* line;
    };
    const Case cases[] = {
        {"save", "Xalpha\n", "standard input: saved\n"},
        {"save-changed", "Xalpha\n", "standard input: saved\n"},
        {"quote.lrn", "> alpha\n", "standard input: saved\n"},
        {"typed-after", "Xalpha\n", "standard input: saved at line 2; changed since, not saved\n"},
        // Standard output holds the text once, as the last save left it.
        {"saved-twice", "XYalpha\n", "standard input: saved\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const BatchResult r = run({"-x", c.script, "-"}, "alpha\n");
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
    }
    EXPECT_TRUE(temporary_files().empty());
}

// A repeat count is one item run that many times: a million moves in a few lines of script
// need no more memory than one.
TEST_F(BatchMode, RepeatCountsStayCounts) {
    std::string script = "!on-failure stop\n";
    for (int i = 0; i < 40; ++i)
        script += "UP 1000000\n";
    put("script", script);
    put("a.txt", "alpha\n");
    Launch launch;
    if (!kSanitized) launch.memory_limit = rlim_t{1} << 30;
    const BatchResult r = run({"-x", "script", "a.txt"}, launch);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("a.txt: failed, line 2: the command failed"), std::string::npos) << r.err;
    // Counts still count: the cursor goes two lines down, the text is typed there.
    put("script", "DOWN 2\n\"X\n!save\n");
    put("a.txt", "one\ntwo\nthree\nfour\n");
    const BatchResult d = run({"-x", "script", "a.txt"});
    EXPECT_EQ(d.status, 0) << d.err;
    EXPECT_EQ(get("a.txt"), "one\ntwo\nXthree\nfour\n");
}

TEST_F(BatchMode, ScriptMustBeARegularFileOfSaneSize) {
    put("a.txt", "alpha\n");
    ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
    {
        std::ofstream big(file("big"), std::ios::binary);
        big << "# a comment\n";
    }
    fs::resize_file(file("big"), (std::uintmax_t{16} << 20) + 1);
    struct Case {
        const char* script;
        const char* message;
    };
    const Case cases[] = {
        {"/dev/zero", "script \"/dev/zero\" cannot be read: not a regular file"},
        {"fifo", "script \"fifo\" cannot be read: not a regular file"},
        {"big", "script \"big\" cannot be read: larger than 16 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Launch launch;
        launch.deadline = std::chrono::milliseconds(10000);
        const BatchResult r = run({"-x", c.script, "a.txt"}, launch);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(get("a.txt"), "alpha\n");
    }
}

// One script saved in the forms editors save text in: each types "U" and saves.
TEST_F(BatchMode, ScriptsInEveryTextFormRun) {
    const std::string le = std::string("\"\0U\0\r\0\n\0!\0s\0a\0v\0e\0\r\0\n\0", 22);
    std::string be;
    for (std::size_t i = 0; i < le.size(); i += 2)
        be += std::string{le[i + 1], le[i]};
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"UTF-16 LE with mark", "\xFF\xFE" + le}, {"UTF-16 BE with mark", "\xFE\xFF" + be},
        {"UTF-16 LE without mark", le},           {"UTF-8 with mark", "\xEF\xBB\xBF\"U\n!save\n"},
        {"CR line ends", "\"U\r!save\r"},         {"CR LF line ends", "\"U\r\n!save\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("script", c.bytes);
        put("a.txt", "alpha\n");
        Launch launch;
        launch.deadline = std::chrono::milliseconds(10000);
        const BatchResult r = run({"-x", "script", "a.txt"}, launch);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(get("a.txt"), "Ualpha\n");
    }
}

TEST_F(BatchMode, LearnFileThatOnlyTypesIsRefused) {
    ASSERT_FALSE(files::write_learn_file(file("typing.lrn").string(), {'a', 'b'}).failed());
    put("a.txt", "alpha\n");
    Launch launch;
    launch.deadline = std::chrono::milliseconds(10000);
    const BatchResult r = run({"-x", "typing.lrn", "a.txt"}, launch);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("learn file \"typing.lrn\" only types"), std::string::npos) << r.err;
    EXPECT_EQ(get("a.txt"), "alpha\n");
}

// A reader of standard output that went away, and standard input that never ends: the
// failure or the stop is reported and the copy of standard input is gone.
TEST_F(BatchMode, StandardStreamsFailOrStopWithoutLeavingTheCopy) {
    put("script", "\"X\n!save\n");
    Launch closed;
    closed.input = std::string(1 << 20, 'a') + "\n";
    closed.output_closed = true;
    const BatchResult r = run({"-x", "script", "-"}, closed);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("standard output cannot be written: Broken pipe"), std::string::npos)
        << r.err;
    EXPECT_TRUE(temporary_files().empty());

    Launch open;
    open.input_stays_open = true;
    open.stop_signal = SIGTERM;
    open.stop_after = std::chrono::milliseconds(500);
    open.deadline = std::chrono::milliseconds(5000);
    const BatchResult s = run({"-x", "script", "-"}, open);
    EXPECT_EQ(s.status, 128 + SIGTERM) << s.err;
    EXPECT_NE(s.err.find("stopped by signal 15"), std::string::npos) << s.err;
    EXPECT_TRUE(temporary_files().empty());
}

TEST_F(BatchMode, UsageErrorsAndStepsThatCannotActSayWhy) {
    put("script", "\"X\n!save\n");
    put("a.txt", "alpha\n");
    struct Usage {
        std::vector<std::string> args;
        const char* message;
    };
    const Usage usages[] = {
        {{"-t=0", "-x", "script", "a.txt"}, "option -t=0: wrong tab settings: "},
        {{"-w=", "-x", "script", "a.txt"}, "option -w=: wrong word characters: "},
    };
    for (const Usage& u : usages) {
        SCOPED_TRACE(u.message);
        const BatchResult r = run(u.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(u.message), std::string::npos) << r.err;
        EXPECT_EQ(get("a.txt"), "alpha\n");
    }
    struct Step {
        const char* script;
        const char* message;
    };
    const Step steps[] = {
        {"!choose 99999\n!save\n", "line 1: There is no result window to choose from; not saved"},
        {"!switch 99\n!save\n", "line 1: !switch 99: there is no such window; not saved"},
        {"@99999\n!save\n", "line 1: No command has the code 99999; not saved"},
        {"FINDSTR\n?find:l\n?text:alpha\n!choose 99999\n!save\n",
         "line 4: !choose 99999: the result window has 1 entries; not saved"},
    };
    for (const Step& c : steps) {
        SCOPED_TRACE(c.script);
        put("script", c.script);
        const BatchResult r = run({"-x", "script", "a.txt"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(get("a.txt"), "alpha\n");
    }
}

// Memory that runs out is said as such, and the changed text still goes to its copy.
TEST_F(BatchMode, OutOfMemoryIsSaidAsSuch) {
    if (kSanitized)
        GTEST_SKIP() << "the sanitizer's shadow memory needs an unlimited address space";
    using namespace ko::engine;
    ASSERT_FALSE(
        files::write_learn_file(file("grow.lrn").string(), {'x', -ENTER, -BLOCK_ALL, -BLOCK_C})
            .failed());
    put("a.txt", "alpha\n");
    Launch launch;
    launch.memory_limit = rlim_t{80} << 20;
    launch.deadline = std::chrono::seconds(120);
    const BatchResult r = run({"-x", "grow.lrn", "a.txt"}, launch);
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_NE(r.err.find("Out of memory"), std::string::npos) << r.err;
    EXPECT_EQ(get("a.txt"), "alpha\n");
    const std::vector<std::string> left = emergency_copies();
    ASSERT_EQ(left.size(), 1u) << r.err;
    EXPECT_FALSE(read_file(state_folder() / left[0]).empty());
    fs::remove(state_folder() / left[0]);
    // The copy of standard input goes too.
    launch.input = "alpha\n";
    const BatchResult s = run({"-x", "grow.lrn", "-"}, launch);
    EXPECT_EQ(s.status, 1) << s.err;
    EXPECT_NE(s.err.find("Out of memory"), std::string::npos) << s.err;
    for (const std::string& name : temporary_files())
        EXPECT_EQ(name.find("ko_stdin"), std::string::npos) << name;
}

// Outside a UTF-8 locale (C, or one that is not installed) a file of UTF-8 beyond ASCII stays
// a UTF-8 text: a character typed into it is written as UTF-8, so the file stays UTF-8. A file
// that is not UTF-8 stays 8-bit, and so does one of ASCII only, as the locale's bytes are.
TEST_F(BatchMode, Utf8FilesStayUtf8OutsideAUtf8Locale) {
    const struct {
        const char* file;
        const char* after; // the file after typing "é" at the end of its first line
    } cases[] = {
        {"caf\xC3\xA9\n", "caf\xC3\xA9\xC3\xA9\n"},
        {"\xCE\xB1\xCE\xB2\n", "\xCE\xB1\xCE\xB2\xC3\xA9\n"},
        {"\xEF\xBB\xBF\xE6\x97\xA5\r\n", "\xEF\xBB\xBF\xE6\x97\xA5\xC3\xA9\r\n"},
        {"caf\xE9\n", "caf\xE9\xE9\n"},
        {"plain\n", "plain\xE9\n"},
    };
    put("script", "LEND\n\"\xC3\xA9\n!save\n");
    for (const char* locale : {"C", "xx_YY.UTF-8"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(locale) + ": " + c.file);
            put("a.txt", c.file);
            Launch launch;
            launch.locale = locale;
            const BatchResult r = run({"-x", "script", "a.txt"}, launch);
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(get("a.txt"), c.after);
        }
    }
}

} // namespace
} // namespace ko::startup::testing
