// What the shell is given: the command parts, the file name as the shell's $1 (its own $0 is
// "sh", the name its errors begin with), and a name that looks like shell syntax staying a name.

#include "engine/learn/shell_command.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "engine/core/command_codes.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/engine_fixture.hpp"
#include "platform/child_process.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

namespace ko::engine::testing {
namespace {

TEST(ShellCommand, SplitsAtSemicolonsAndByte14) {
    EXPECT_EQ(split_shell_commands("a;b\x14 c ;; "), (std::vector<std::string>{"a", "b", " c "}));
    EXPECT_TRUE(split_shell_commands("").empty());
}

TEST(ShellCommand, UnquotedFileParameterBecomesOneWord) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"cp $0 a:", "cp \"$1\" a:"},
        {"cp \"$0\" x", "cp \"$1\" x"},   // one word already
        {"echo '$0'", "echo ''\"$1\"''"}, // the name in single quotes too
        {"echo ${0}", "echo \"$1\""},
        // Every other dollar is the character: escaped for the shell, or left in single quotes.
        {"echo \\$0 $1", "echo \\$0 \\$1"},
        {"x$1y $HOME", "x\\$1y \\$HOME"},
        {"echo \"$HOME $0\"", "echo \"\\$HOME $1\""},
        {"echo '$HOME'", "echo '$HOME'"},
        {"echo $$0", "echo \\$\"$1\""},
        {"a$0b$0", "a\"$1\"b\"$1\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quote_file_parameter(c.in), c.out) << c.in;
}

// A host that really runs its children.
class RunningHost final : public ScriptedHost {
  public:
    std::vector<bool> pauses; // pause_after of each child
    platform::Outcome run_child(const ChildRequest& request) override {
        pauses.push_back(request.pause_after);
        // The scripted host only records the request; the child is run here.
        static_cast<void>(ScriptedHost::run_child(request));
        const platform::ChildResult result = platform::run_child_process(request.argv);
        return platform::failure(result.error, result.message);
    }
};

class ShellRunTest : public EngineTest {
  protected:
    RunningHost running;
    ::ko::testing::TempDir scratch;
    std::filesystem::path dir;
    std::filesystem::path old_dir;

    void SetUp() override {
        EngineTest::SetUp();
        engine().host = &running;
        dir = scratch.path();
        old_dir = std::filesystem::current_path();
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir);
        EngineTest::TearDown();
    }
};

TEST_F(ShellRunTest, HostileFileNamesRunNoCommand) {
    const char* names[] = {"a; touch pwned",  "$(touch pwned)", "`touch pwned`", "-rf",
                           "it's \"quoted\"", "two\nlines"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        reset_engine();
        engine().screen = &screen;
        engine().host = &running;
        ASSERT_EQ(open_window(storage::kFanOut, name, true, false), 1);
        const std::string text = "printf %s $0 > out; printf x >> out";
        run_shell(&text);
        EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
        // The name arrives whole and absolute (so never as an option).
        EXPECT_EQ(::ko::testing::read_file(dir / "out"), (dir / name).string() + "x");
        std::filesystem::remove(dir / "out");
    }
}

TEST_F(ShellRunTest, ACommandThatCannotStartIsReportedAndTheNextPartRuns) {
    open_text({"x"});
    running.answers.clear();
    ChildRequest request;
    request.argv = {"/nonexistent/program"};
    const platform::Outcome ran = running.run_child(request);
    EXPECT_TRUE(ran.failed());
    EXPECT_NE(ran.message.find("Cannot run \"/nonexistent/program\""), std::string::npos)
        << ran.message;
    // A part that fails does not stop the next one.
    const std::string text = "exit 3; touch second";
    run_shell(&text);
    EXPECT_TRUE(std::filesystem::exists(dir / "second"));
}

// A host on which the first part cannot be started (as when the shell is missing).
class FirstPartFailsHost final : public ScriptedHost {
  public:
    int started = 0;
    platform::Outcome run_child(const ChildRequest& request) override {
        if (started++ == 0)
            return platform::failure(ENOENT, "Cannot run \"/bin/sh\": No such file or directory");
        const platform::ChildResult result = platform::run_child_process(request.argv);
        return platform::failure(result.error, result.message);
    }
};

TEST_F(ShellRunTest, APartThatCannotStartIsShownWithABeepAfterTheRest) {
    FirstPartFailsHost failing;
    engine().host = &failing;
    open_text({"x"});
    const std::string text = "touch first; touch second";
    EXPECT_FALSE(run_shell(&text));
    EXPECT_EQ(failing.started, 2);
    EXPECT_FALSE(std::filesystem::exists(dir / "first"));
    EXPECT_TRUE(std::filesystem::exists(dir / "second"));
    EXPECT_NE(screen.message_line().find("Cannot run \"/bin/sh\""), std::string::npos)
        << screen.message_line();
    EXPECT_EQ(failing.beeps, 1);
    engine().host = &running;
}

// The shell names itself in its errors, not the edited file (whose name would read as the
// program that failed).
TEST_F(ShellRunTest, ShellErrorsBeginWithTheShellsName) {
    ASSERT_EQ(open_window(storage::kFanOut, "a b.txt", true, false), 1);
    const std::string text = "exec 2> err && /nonexistent/prog";
    run_shell(&text);
    const std::string err = ::ko::testing::read_file(dir / "err");
    EXPECT_EQ(err.rfind("sh: ", 0), 0u) << err;
    EXPECT_EQ(err.find("a b.txt"), std::string::npos) << err;
    EXPECT_NE(err.find("/nonexistent/prog"), std::string::npos) << err;
}

// A text without a name gives the commands the program's name where the file name would go,
// however the reference is written.
TEST_F(ShellRunTest, AnUnnamedTextGivesTheProgramsName) {
    open_text({"x"}, "");
    ASSERT_TRUE(engine().current_name.empty());
    const std::string text = "printf '%s|' $0 ${0} $$0 '$0' > out";
    EXPECT_TRUE(run_shell(&text));
    EXPECT_EQ(::ko::testing::read_file(dir / "out"), "ko|ko|$ko|ko|");
}

// The dollars the user typed reach the command as typed; only "$0" is the file name, also
// in single quotes. The output of several parts is read once, after the last.
TEST_F(ShellRunTest, DollarsStayAsTypedAndTheUserIsAskedOnceToReadTheOutput) {
    ASSERT_EQ(open_window(storage::kFanOut, "f", true, false), 1);
    ::setenv("KO_SHELL_TEST", "expanded", 1);
    const std::string text = "printf '%s|' x$1y $KO_SHELL_TEST '$0' ${0} > out; printf a >> out;"
                             " printf b >> out";
    run_shell(&text);
    const std::string file = (dir / "f").string();
    EXPECT_EQ(::ko::testing::read_file(dir / "out"),
              "x$1y|$KO_SHELL_TEST|" + file + "|" + file + "|ab");
    EXPECT_EQ(running.pauses, (std::vector<bool>{false, false, true}));
    ::unsetenv("KO_SHELL_TEST");
}

} // namespace
} // namespace ko::engine::testing
