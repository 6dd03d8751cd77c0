// Getting back what a stop signal saved, through the real program in a terminal: the copy of
// a changed text is offered when its file is opened again, recovered or deleted as answered,
// and named on standard error by a batch run.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/emergency_log.hpp"
#include "startup_test_helpers.hpp"
#include "tmux_editor.hpp"

namespace ko::startup::testing {
namespace {

namespace fs = std::filesystem;

class RecoveryTmux : public ::testing::Test {
  protected:
    TmuxEditor editor;
    std::string file;
    std::string log;

    void SetUp() override {
        if (!tmux_installed()) GTEST_SKIP() << "tmux is not installed";
        file = editor.home().write("a.txt", "text\n");
        fs::create_directory(editor.home().file("tmp"));
        // A short state folder: the start's notice names the copy whole on the message line.
        log = editor.home().file("s/kowin/emergency.log");
    }
    // Starts the program on a.txt (again) with its copies kept in the home's state folder "s".
    bool start() {
        TmuxEditor::Start how;
        how.environment = "TMP=" + quoted(editor.home().file("tmp"));
        how.state_directory = editor.home().file("s");
        // The session of the run before ends with its server, which takes a moment.
        editor.tmux({"kill-server"});
        for (int attempt = 0; attempt < 50; ++attempt) {
            if (editor.start(100, 24, {"a.txt"}, how)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    // Changes the text and stops the program with SIGTERM; the name of the copy it logged.
    std::string change_and_stop(const std::string& typed) {
        if (!start() || !editor.wait_for_text("F3 file")) return {};
        editor.type(typed);
        if (!editor.wait_for_text(typed + "text")) return {};
        const int pid = editor.program_pid();
        if (pid <= 0 || ::kill(pid, SIGTERM) != 0) return {};
        if (!editor.wait_for_text("Text saved as") || !editor.wait_for_exit(10, 128 + SIGTERM))
            return {};
        const std::vector<files::EmergencyEntry> copies = files::emergency_copies_present(log);
        if (copies.size() != 1) return {};
        EXPECT_EQ(copies[0].original, file);
        return copies[0].copy;
    }
    std::vector<std::string> logged_copies() const {
        std::vector<std::string> names;
        for (const files::EmergencyEntry& entry : files::emergency_copies_present(log))
            names.push_back(entry.copy);
        return names;
    }
};

TEST_F(RecoveryTmux, RecoverGivesTheChangedTextBackAndSavingWritesIt) {
    const std::string copy = change_and_stop("changed ");
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(read_file(file), "text\n");
    EXPECT_EQ(read_file(copy), "changed text\n");

    ASSERT_TRUE(start());
    ASSERT_TRUE(editor.wait_for_text("Copy of"));
    EXPECT_TRUE(contains(editor.top_line(), "Copy of a.txt (stop ")) << editor.top_line();
    EXPECT_TRUE(contains(editor.top_line(), "(R/B/D/I)?")) << editor.top_line();
    editor.type("r"); // the letter alone answers
    ASSERT_TRUE(editor.wait_for_text("changed text"));
    EXPECT_EQ(editor.lines()[1], "changed text");
    editor.keys({"C-s"});
    ASSERT_TRUE(editor.wait_for_text("saved"));
    EXPECT_EQ(read_file(file), "changed text\n");
    EXPECT_TRUE(editor.quit_discarding(false));

    // Saved after the stop, the file is the newer one: no question any more, only the start's
    // notice of the copy still there.
    ASSERT_TRUE(start());
    ASSERT_TRUE(editor.wait_for_text("Emergency copy of an earlier run: " + copy));
    EXPECT_FALSE(contains(editor.screen(), "Copy of"));
    EXPECT_EQ(editor.lines()[1], "changed text");
    EXPECT_TRUE(editor.quit_discarding(false));
}

TEST_F(RecoveryTmux, DeleteRemovesTheCopyAndItsLine) {
    const std::string copy = change_and_stop("changed ");
    ASSERT_FALSE(copy.empty());
    ASSERT_TRUE(start());
    ASSERT_TRUE(editor.wait_for_text("Copy of"));
    editor.type("d");
    ASSERT_TRUE(editor.wait_for_text("deleted"));
    EXPECT_EQ(editor.lines()[1], "text");
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_FALSE(fs::exists(log));
    EXPECT_TRUE(editor.quit_discarding(false));
    EXPECT_EQ(read_file(file), "text\n");
}

// B shows the copy in a second window; the window compare then stops at the first difference.
TEST_F(RecoveryTmux, BothShowsTheCopyBesideTheFileForTheWindowCompare) {
    file = editor.home().write("a.txt", "same\ntext\n");
    ASSERT_TRUE(start());
    ASSERT_TRUE(editor.wait_for_text("F3 file"));
    editor.keys({"Down"});
    editor.type("changed ");
    ASSERT_TRUE(editor.wait_for_text("changed text"));
    const int pid = editor.program_pid();
    ASSERT_GT(pid, 0);
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(editor.wait_for_exit(10, 128 + SIGTERM));
    const std::vector<std::string> copies = logged_copies();
    ASSERT_EQ(copies.size(), 1u);
    // Without the position the settings store kept, the file opens at its top.
    fs::remove(editor.home().file("ko.cfg"));

    ASSERT_TRUE(start());
    ASSERT_TRUE(editor.wait_for_text("Copy of"));
    editor.type("b");
    ASSERT_TRUE(editor.wait_for_text("[2/2] " + copies[0]));
    editor.keys({"F8", "c"});
    ASSERT_TRUE(editor.wait_for_text("Difference"));
    // Both start at the top; the compare stops at line 2, column 1 in the copy's window.
    EXPECT_EQ(editor.cursor(), std::make_pair(0, 2)) << editor.screen();
    editor.keys({"F3", "q"});
    EXPECT_TRUE(editor.wait_for_text("[1/1] " + file));
    EXPECT_TRUE(editor.quit_discarding(false));
    EXPECT_EQ(read_file(file), "same\ntext\n");
}

// A batch run asks nothing: it names the copy on standard error and goes on with the file.
TEST_F(RecoveryTmux, BatchRunNamesTheCopyOnStandardError) {
    const std::string copy = change_and_stop("changed ");
    ASSERT_FALSE(copy.empty());
    const std::string script =
        editor.home().write("script", "# nothing to change\n!save-changed\n");
    std::string output;
    const int status = run_command(
        {"env", "XDG_STATE_HOME=" + editor.home().file("s"), "HOME=" + editor.home().path(),
         "TMP=" + editor.home().file("tmp"), program_binary(), "-x", script, file},
        &output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_TRUE(contains(output, "A copy of " + file)) << output;
    EXPECT_TRUE(contains(output, copy)) << output;
    EXPECT_TRUE(contains(output, "unchanged")) << output;
    EXPECT_EQ(read_file(file), "text\n");
    EXPECT_EQ(logged_copies(), std::vector<std::string>{copy});
}

} // namespace
} // namespace ko::startup::testing
