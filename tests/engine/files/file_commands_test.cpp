// The window-level file commands on real files: read-only files, files changed on disk, full
// disks, inserting a file, remembered positions, backups and the emergency save.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <thread>

#include "engine/core/command_codes.hpp"
#include "engine/core/edit_services.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/emergency/emergency_save.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/undo/undo.hpp"
#include "files/emergency_log.hpp"
#include "files/item_list_lines.hpp"
#include "files/settings_store.hpp"
#include "files/text_writer.hpp"
#include "storage/fatal.hpp"
#include "support/file_bytes.hpp"
#include "support/small_tmpfs.hpp"
#include "support/temp_dir.hpp"
#include "support/unprivileged.hpp"

namespace ko::engine::testing {

using ::ko::testing::read_file;
using ::ko::testing::write_file;
namespace {

namespace fs = std::filesystem;

class FileCommandsTest : public EngineTest {
  protected:
    ::ko::testing::TempDir scratch;
    std::string dir;

    void SetUp() override {
        EngineTest::SetUp();
        dir = scratch.path();
        reset_file_commands();
        reset_edit_services();
        install_file_commands();
    }
    void TearDown() override {
        EngineTest::TearDown();
        reset_file_commands();
        reset_edit_services();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }

    // Opens a window on file `name` of the scratch directory holding `bytes`.
    void open_file(const std::string& name, const std::string& bytes) {
        write_file(path(name), bytes);
        ASSERT_EQ(open_window(storage::kFanOut, path(name).c_str(), true, true), 1);
    }
    static void type(const std::string& text) {
        for (char c : text)
            execute_command(0, static_cast<unsigned char>(c), nullptr, nullptr);
    }
    static void command(int code) { execute_command(code, 0, nullptr, nullptr); }
    static bool changed() {
        return (current_window_record().change_flags & kChangedSinceSaved) != 0;
    }
    void answer(ScriptedAnswer::Kind kind, const std::string& text = "") {
        host.answers.push_back({kind, text});
    }
    bool asked(const std::string& question) const {
        return std::any_of(host.asked.begin(), host.asked.end(),
                           [&](const AskedQuestion& q) { return q.prompt == question; });
    }
};

TEST_F(FileCommandsTest, ReadOnlyFileIsShownAsSuchAndNotOverwritten) {
    // Root may write every file: then the scenario runs in a child as an ordinary user.
    const bool root = ::geteuid() == 0;
    if (root) {
        fs::permissions(dir, fs::perms::all);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid > 0) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            ASSERT_TRUE(WIFEXITED(status));
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the scenario failed for user nobody";
            return;
        }
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    }
    open_file("ro.txt", "text\r\n");
    EXPECT_EQ(::chmod(path("ro.txt").c_str(), 0444), 0);
    command(FILE_R); // read again, now read-only
    EXPECT_EQ(current_window_record().read_only, 1);
    EXPECT_EQ(screen.message_line(), "\"" + path("ro.txt") + "\" Read only");
    type("X");
    command(FILE_S);
    EXPECT_EQ(screen.message_line(), "\"" + path("ro.txt") + "\" Read only");
    EXPECT_EQ(host.beeps, 1);
    EXPECT_TRUE(changed());
    EXPECT_EQ(read_file(path("ro.txt")), "text\r\n");
    // Saving under another name works and the window is no longer read-only.
    answer(ScriptedAnswer::Text, path("copy.txt"));
    command(FILE_W);
    EXPECT_EQ(read_file(path("copy.txt")), "Xtext\r\n");
    EXPECT_EQ(current_window_record().read_only, 0);
    EXPECT_EQ(current_window_record().name, path("copy.txt"));
    EXPECT_FALSE(changed());
    if (root) ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

// The file prompts of the commands that write ask for a file to write to (the window's
// browser then saves and takes a new name); those that read ask for a file to open.
TEST_F(FileCommandsTest, FilePromptsSayWhetherTheyReadOrWrite) {
    const struct {
        int code;
        const char* prompt;
        int kind;
    } cases[] = {
        {FILE_W, "Save file as", kAskFileSave},  {FILE_A, "Append file to", kAskFileSave},
        {BLOCK_S, "File to save", kAskFileSave}, {BLOCK_A, "File to append", kAskFileSave},
        {BLOCK_R, "File to insert", 0},          {FILE_P, "Open file", 0},
    };
    open_file("a.txt", "one\r\ntwo\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt);
        command(BLOCK_ALL);
        host.asked.clear();
        command(c.code); // no answer: the prompt is cancelled
        const auto question =
            std::find_if(host.asked.begin(), host.asked.end(),
                         [](const AskedQuestion& q) { return q.kind == AskedQuestion::File; });
        ASSERT_NE(question, host.asked.end());
        EXPECT_EQ(question->prompt, c.prompt);
        EXPECT_EQ(question->flags, c.kind);
    }
}

TEST_F(FileCommandsTest, FileChangedOnDiskAsksBeforeOverwriting) {
    open_file("a.txt", "old\r\n");
    // Replaced behind the editor's back with the same size and an older time.
    write_file(path("a.txt"), "new\r\n");
    const timespec times[2] = {{1000, 0}, {1000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("a.txt").c_str(), times, 0), 0);
    type("X");
    answer(ScriptedAnswer::No);
    command(FILE_S);
    EXPECT_TRUE(asked("Date/time of file has changed!\nOverwrite ?"));
    EXPECT_EQ(read_file(path("a.txt")), "new\r\n");
    EXPECT_TRUE(changed());
    answer(ScriptedAnswer::Yes);
    command(FILE_S);
    EXPECT_EQ(read_file(path("a.txt")), "Xold\r\n");
    EXPECT_FALSE(changed());
    // The stamp of the save is the new reference: no question the next time.
    host.asked.clear();
    type("Y");
    command(FILE_S);
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(read_file(path("a.txt")), "XYold\r\n");
}

// Another program saves the file after the questions, while this save waits for the file's
// lock: the question comes again at the rename, and No leaves the other program's text.
TEST_F(FileCommandsTest, FileSavedByAnotherProgramMeanwhileIsAskedAboutAtTheRename) {
    open_file("a.txt", "old\r\n");
    type("X");
    const int held = ::open(path("a.txt").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    answer(ScriptedAnswer::No);
    std::thread other([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        write_file(path("theirs"), "theirs\r\n");
        ::rename(path("theirs").c_str(), path("a.txt").c_str());
        ::close(held);
    });
    command(FILE_S);
    other.join();
    EXPECT_TRUE(asked("Date/time of file has changed!\nOverwrite ?"));
    EXPECT_EQ(read_file(path("a.txt")), "theirs\r\n");
    EXPECT_TRUE(changed());
    // Asked again, Yes replaces it.
    answer(ScriptedAnswer::Yes);
    command(FILE_S);
    EXPECT_EQ(read_file(path("a.txt")), "Xold\r\n");
    EXPECT_FALSE(changed());
}

// A disk too full for a new copy of the file: when the text is not longer, the user may have
// it written over the file itself; No keeps the text changed and the file as it was.
TEST_F(FileCommandsTest, FullDiskAsksToOverwriteInPlace) {
    fs::create_directory(path("disk"));
    ko::testing::SmallTmpfs disk(path("disk"), 64);
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    const std::string original = std::string(30000, 'a') + "\r\nend\r\n";
    open_file("disk/a.txt", original);
    disk.fill();
    type("X");
    command(DOWN);
    command(LBEGIN);
    for (int i = 0; i < 3; ++i)
        command(DELCHAR);
    answer(ScriptedAnswer::No);
    command(FILE_S);
    const std::string question = "No room on the disk for a safe copy!\nOverwrite the file in "
                                 "place ?\n(Stopped during the write, the file is damaged)";
    EXPECT_TRUE(asked(question));
    EXPECT_EQ(read_file(path("disk/a.txt")), original);
    EXPECT_TRUE(changed());
    EXPECT_NE(screen.message_line().find("No space left on device"), std::string::npos)
        << screen.message_line();
    answer(ScriptedAnswer::Yes);
    command(FILE_S);
    EXPECT_EQ(read_file(path("disk/a.txt")), "X" + std::string(30000, 'a') + "\r\n\r\n");
    EXPECT_FALSE(changed());
}

TEST_F(FileCommandsTest, NewFileMadeByAnotherProgramIsNotOverwrittenUnasked) {
    ASSERT_EQ(open_window(storage::kFanOut, path("new.txt").c_str(), true, true), 1);
    type("mine");
    write_file(path("new.txt"), "theirs\n");
    answer(ScriptedAnswer::No);
    command(FILE_S);
    EXPECT_TRUE(asked("File already exists!\nOverwrite ?"));
    EXPECT_EQ(read_file(path("new.txt")), "theirs\n");
    EXPECT_TRUE(changed());
    // Once saved, the file is the text's own: no question the next time.
    answer(ScriptedAnswer::Yes);
    command(FILE_S);
    host.asked.clear();
    type("!");
    command(FILE_S);
    EXPECT_TRUE(host.asked.empty());
    EXPECT_EQ(read_file(path("new.txt")), "mine!\r\n");
}

TEST_F(FileCommandsTest, FullDeviceKeepsTheTextChanged) {
    open_file("a.txt", "line\r\n");
    type("X");
    answer(ScriptedAnswer::Text, "/dev/full");
    answer(ScriptedAnswer::Yes); // "File already exists!"
    command(FILE_W);
    EXPECT_EQ(screen.message_line().rfind(
                  "Error writing file \"/dev/full\" (No space left on device)", 0),
              0u)
        << screen.message_line();
    EXPECT_TRUE(changed());
    EXPECT_EQ(current_window_record().name, path("a.txt"));
    EXPECT_EQ(read_file(path("a.txt")), "line\r\n");
}

TEST_F(FileCommandsTest, FileSizeLimitLeavesTheOriginalIntact) {
    const std::string original(4000, 'o');
    open_file("big.txt", original + "\r\n");
    // A child process with a file-size limit below the new text's size saves and reports.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        type(std::string(200, 'n'));
        command(FILE_S);
        const bool reported = screen.message_line().rfind("Error writing file", 0) == 0;
        ::_exit(reported && changed() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(path("big.txt")), original + "\r\n");
    // No temporary file of the failed save is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(FileCommandsTest, AFileThatCannotBeReadClosesTheNewWindow) {
    fs::create_directory(path("sub"));
    EXPECT_EQ(open_window(storage::kFanOut, path("sub").c_str(), true, true), 0);
    EXPECT_EQ(used_windows(), 0);
    const std::string message = "File \"" + path("sub") + "\": Is a directory";
    EXPECT_NE(std::find(screen.messages.begin(), screen.messages.end(), message),
              screen.messages.end());
}

TEST_F(FileCommandsTest, PickOfAnUnreadableFileKeepsTheText) {
    open_file("a.txt", "keep\r\n");
    type("X");
    fs::create_directory(path("sub"));
    answer(ScriptedAnswer::Text, path("sub"));
    answer(ScriptedAnswer::No); // do not save first
    command(FILE_P);
    EXPECT_EQ(current_window_record().name, path("a.txt"));
    EXPECT_EQ(line_text(1), "Xkeep");
    EXPECT_TRUE(changed());
}

TEST_F(FileCommandsTest, ReloadOfADeletedFileKeepsTheText) {
    open_file("a.txt", "only copy\r\n");
    fs::remove(path("a.txt"));
    command(FILE_R);
    EXPECT_EQ(line_text(1), "only copy");
    EXPECT_EQ(screen.message_line(), "File \"" + path("a.txt") + "\": No such file or directory");
    EXPECT_EQ(host.beeps, 1);
}

TEST_F(FileCommandsTest, FailedSaveStopsTheCloseQuestion) {
    open_file("a.txt", "text\r\n");
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{3, 3};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        type("X");
        answer(ScriptedAnswer::Yes); // save the changes
        command(FILE_Q);
        ::_exit(used_windows() == 1 && changed() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(path("a.txt")), "text\r\n");
}

// A save written over the file itself (a hard-linked file) that fails puts the old bytes back.
// A user who does not own the file cannot give it its old time again: the file is still the
// one the user saw, so the next save asks nothing about a file changed by another program.
TEST_F(FileCommandsTest, FailedSaveInPlaceLeavesNoChangedFileTime) {
    write_file(path("a.txt"), "text\r\n");
    ::chmod(path("a.txt").c_str(), 0666);
    ASSERT_EQ(::link(path("a.txt").c_str(), path("b.txt").c_str()), 0);
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path("a.txt").c_str(), long_ago, 0), 0);
    ::ko::testing::open_to_unprivileged(dir);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (::ko::testing::running_as_root() &&
            (::setgid(::ko::testing::kNobody) != 0 || ::setuid(::ko::testing::kNobody) != 0))
            ::_exit(2);
        if (open_window(storage::kFanOut, path("a.txt").c_str(), true, true) != 1) ::_exit(3);
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{4096, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        type(std::string(5000, 'n'));
        command(FILE_S);
        if (read_file(path("a.txt")) != "text\r\n" || !changed()) ::_exit(4);
        ::setrlimit(RLIMIT_FSIZE, &limit);
        answer(ScriptedAnswer::No); // a question about the file's time keeps it
        command(FILE_S);
        ::_exit(host.asked.empty() && !changed() ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(read_file(path("b.txt")) == std::string(5000, 'n') + "text\r\n");
}

// A path too long for the message line keeps its start and the file's own name: the middle
// goes, not the end that says which file was saved.
TEST_F(FileCommandsTest, LongPathsLoseTheirMiddleInMessages) {
    const std::string folder = std::string(60, 'd');
    fs::create_directories(path(folder));
    open_file(folder + "/own_name.txt", "text\r\n");
    type("X");
    command(FILE_S);
    const std::string shown = screen.message_line();
    const std::string full = path(folder + "/own_name.txt");
    ASSERT_GT(full.size(), 71u);
    EXPECT_EQ(shown.size(), 71u + 8u) << shown;
    EXPECT_EQ(shown.substr(0, 10), "\"" + full.substr(0, 9)) << shown;
    EXPECT_TRUE(shown.ends_with("/own_name.txt\" saved")) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
    EXPECT_EQ(read_file(full), "Xtext\r\n");
}

TEST_F(FileCommandsTest, InsertFileAtCursorBecomesTheBlockAndUndoes) {
    open_file("a.txt", "abcd\r\n");
    write_file(path("ins.txt"), "12\r\n34");
    command(RIGHT);
    command(RIGHT);
    ASSERT_TRUE(insert_file_at_cursor(path("ins.txt")));
    EXPECT_EQ(engine().values.line_count, 2);
    EXPECT_EQ(line_text(1), "ab12");
    EXPECT_EQ(line_text(2), "34cd");
    EXPECT_EQ(engine().values.block_begin, (Position{1, 3, 0}));
    EXPECT_EQ(engine().values.block_end, (Position{2, 2, 0}));
    EXPECT_EQ(cursor_line(), 2);
    EXPECT_EQ(cursor_column(), 3);
    EXPECT_EQ(screen.message_line(), "File \"" + path("ins.txt") + "\" inserted");
    EXPECT_TRUE(changed());
    EXPECT_EQ(current_window_record().line_end_seen, 1);
    undo();
    EXPECT_EQ(engine().values.line_count, 1);
    EXPECT_EQ(line_text(1), "abcd");
}

TEST_F(FileCommandsTest, InsertTextFromMemoryEndsOnANewLine) {
    open_file("a.txt", "abcd\r\n");
    command(RIGHT);
    command(RIGHT);
    const std::string clip = "12\r\n";
    ASSERT_TRUE(insert_text_at_cursor(clip.data(), clip.size()));
    EXPECT_EQ(engine().values.line_count, 2);
    EXPECT_EQ(line_text(1), "ab12");
    EXPECT_EQ(line_text(2), "cd");
    EXPECT_EQ(cursor_line(), 2);
    EXPECT_EQ(cursor_column(), 1);
    EXPECT_EQ(engine().values.block_end, (Position{1, -1, 0}));
    undo();
    EXPECT_EQ(line_text(1), "abcd");
}

TEST_F(FileCommandsTest, InsertOfAMissingFileChangesNothing) {
    open_file("a.txt", "abcd\r\n");
    EXPECT_FALSE(insert_file_at_cursor(path("none.txt")));
    EXPECT_EQ(line_text(1), "abcd");
    EXPECT_FALSE(changed());
    EXPECT_EQ(screen.message_line(),
              "File \"" + path("none.txt") + "\": No such file or directory");
}

TEST_F(FileCommandsTest, PositionComesBackWhenTheFileIsOpenedAgain) {
    std::string text;
    for (int i = 1; i <= 50; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    open_file("a.txt", text);
    set_window_size(1, 81, 20);
    for (int i = 0; i < 30; ++i)
        command(DOWN);
    command(RIGHT);
    command(FILE_Q);
    ASSERT_EQ(used_windows(), 0);
    ASSERT_EQ(open_window(storage::kFanOut, path("a.txt").c_str(), true, true), 1);
    EXPECT_EQ(cursor_line(), 31);
    EXPECT_EQ(cursor_column(), 2);
}

TEST_F(FileCommandsTest, SavedFileIsMarkedOnDiskInTheFileList) {
    answer(ScriptedAnswer::Text, path("new.txt"));
    command(FILE_P); // no window yet: the file opens in a new one
    ASSERT_EQ(used_windows(), 1);
    const files::FileEntry* entry = files::find_entry(file_commands().file_list, path("new.txt"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->positions.state.flags & files::kStateOnDisk, 0);
    type("x");
    command(FILE_S);
    entry = files::find_entry(file_commands().file_list, path("new.txt"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->positions.state.flags & files::kStateStored, files::kStateStored);
    EXPECT_EQ(read_file(path("new.txt")), "x\r\n");
}

TEST_F(FileCommandsTest, BackupAfterTheSetNumberOfChanges) {
    reset_file_commands();
    file_commands().backup_lines = 3;
    install_file_commands();
    open_file("a.c", "text\r\n");
    type("ab");
    EXPECT_FALSE(fs::exists(path("a.bak")));
    // The third change, as the editing operations count it.
    count_change();
    EXPECT_EQ(read_file(path("a.bak")), "abtext\r\n");
    EXPECT_EQ(screen.message_line(), "Backup \"" + path("a.bak") + "\"");
    EXPECT_EQ(current_window_record().change_flags & 2, 0);
    EXPECT_TRUE(changed());
    EXPECT_EQ(read_file(path("a.c")), "text\r\n");
    // Typing counts its changes too.
    type("cde");
    EXPECT_NE(read_file(path("a.bak")), "abtext\r\n");
    delete_backups_at_exit();
    EXPECT_FALSE(fs::exists(path("a.bak")));
}

// With a backup every 3 changes, the backup written at the third change holds it, and the
// text counts as unchanged since the backup until the next change.
struct BackupAtChangeCase {
    const char* name;
    std::string typed;  // typed first
    int command = 0;    // then this command (0: none)
    std::string backup; // the backup written at the third change
};

void PrintTo(const BackupAtChangeCase& c, std::ostream* out) {
    *out << c.name;
}

class BackupAtTheNthChange : public FileCommandsTest,
                             public ::testing::WithParamInterface<BackupAtChangeCase> {};

TEST_P(BackupAtTheNthChange, HoldsTheChangeThatCompletedTheCount) {
    const BackupAtChangeCase& c = GetParam();
    reset_file_commands();
    file_commands().backup_lines = 3;
    install_file_commands();
    open_file("a.c", "text\r\n");
    type(c.typed);
    if (c.command != 0) command(c.command);
    ASSERT_TRUE(fs::exists(path("a.bak")));
    EXPECT_EQ(read_file(path("a.bak")), c.backup);
    EXPECT_EQ(current_window_record().change_flags & 2, 0);
    EXPECT_TRUE(changed());
    // Two more changes do not reach the next backup; the third writes it.
    type("xy");
    EXPECT_EQ(read_file(path("a.bak")), c.backup);
    EXPECT_NE(current_window_record().change_flags & 2, 0);
    type("z");
    EXPECT_NE(read_file(path("a.bak")), c.backup);
    EXPECT_EQ(current_window_record().change_flags & 2, 0);
    delete_backups_at_exit();
}

INSTANTIATE_TEST_SUITE_P(
    Changes, BackupAtTheNthChange,
    ::testing::Values(BackupAtChangeCase{"ThreeTypedCharacters", "abc", 0, "abctext\r\n"},
                      BackupAtChangeCase{"DeletedCharacter", "ab", DELCHAR, "abext\r\n"},
                      BackupAtChangeCase{"DeletedLine", "ab", DELLINE, "\r\n"}),
    [](const ::testing::TestParamInfo<BackupAtChangeCase>& info) { return info.param.name; });

TEST_F(FileCommandsTest, BackupsStayWithOptionK) {
    reset_file_commands();
    file_commands().keep_backups = true;
    install_file_commands();
    open_file("a.bak", "text\r\n");
    type("x");
    const std::string name = path("a.bak");
    EXPECT_TRUE(make_backups(&name));
    EXPECT_EQ(read_file(path("a.ba~")), "xtext\r\n");
    delete_backups_at_exit();
    EXPECT_TRUE(fs::exists(path("a.ba~")));
}

TEST_F(FileCommandsTest, BackupOfAnExistingFileOfTheUserTakesAnotherName) {
    write_file(path("a.bak"), "mine");
    open_file("a.c", "text\r\n");
    type("x");
    EXPECT_TRUE(make_backups(nullptr));
    EXPECT_EQ(read_file(path("a.bak")), "mine");
    EXPECT_EQ(read_file(path("a.c.bak")), "xtext\r\n");
    delete_backups_at_exit();
    EXPECT_TRUE(fs::exists(path("a.bak")));
    EXPECT_FALSE(fs::exists(path("a.c.bak")));
}

TEST_F(FileCommandsTest, TimedBackupWhenDue) {
    reset_file_commands();
    file_commands().backup_seconds = 10;
    install_file_commands();
    open_file("a.c", "text\r\n");
    EXPECT_FALSE(backup_due(1000)); // nothing changed: the interval starts at 1000
    EXPECT_EQ(seconds_to_next_backup(1000), -1);
    type("x");
    EXPECT_FALSE(backup_due(1005));
    EXPECT_EQ(seconds_to_next_backup(1005), 5);
    EXPECT_TRUE(backup_due(1010));
    perform_due_backups(1010);
    EXPECT_EQ(read_file(path("a.bak")), "xtext\r\n");
    EXPECT_FALSE(backup_due(1030)); // nothing changed since
    type("y");
    mark_backup_due(); // the timer fired
    EXPECT_TRUE(backup_due(1031));
    perform_due_backups(1031);
    EXPECT_EQ(read_file(path("a.bak")), "xytext\r\n");
}

TEST_F(FileCommandsTest, NonAnsiUnicodeTextAsksBeforeSaving) {
    const std::string utf16("\xff\xfe"
                            "A\0"
                            "\x3a\x26"
                            "\r\0\n\0",
                            10);
    open_file("u.txt", utf16);
    EXPECT_EQ(screen.message_line(), "This is a unicode file with non-ansi characters!");
    EXPECT_EQ(host.beeps, 1);
    type("B");
    answer(ScriptedAnswer::No);
    command(FILE_S);
    EXPECT_TRUE(asked("File contained non-Ansi Unicode characters!\nResult file will probably be "
                      "corrupted\nAre you sure ?"));
    EXPECT_EQ(screen.message_line(), "");
    EXPECT_EQ(read_file(path("u.txt")), utf16);
    EXPECT_TRUE(changed());
    answer(ScriptedAnswer::Yes);
    command(FILE_S);
    EXPECT_EQ(read_file(path("u.txt")), std::string("\xff\xfe"
                                                    "B\0"
                                                    "A\0"
                                                    ":\0"
                                                    "\r\0\n\0",
                                                    12));
}

TEST_F(FileCommandsTest, ViewModeRefusesToSaveOverTheOriginal) {
    open_file("a.txt", "text\r\n");
    ASSERT_EQ(::link(path("a.txt").c_str(), path("link.txt").c_str()), 0);
    engine().options.edit_allowed = 0;
    answer(ScriptedAnswer::Text, path("link.txt"));
    command(FILE_W);
    EXPECT_EQ(screen.message_line(), "You must enter a different name from the original !");
    // Another file is written, and the window keeps its name in view mode.
    answer(ScriptedAnswer::Text, path("copy.txt"));
    command(FILE_W);
    EXPECT_EQ(read_file(path("copy.txt")), "text\r\n");
    EXPECT_EQ(current_window_record().name, path("a.txt"));
}

TEST_F(FileCommandsTest, AlreadyLoadedGoesByFileIdentityNotByLetterCase) {
    open_file("a.txt", "small\r\n");
    write_file(path("A.txt"), "CAPITAL\r\n");
    ASSERT_EQ(::symlink(path("a.txt").c_str(), path("alias.txt").c_str()), 0);
    ASSERT_EQ(open_window(storage::kFanOut, nullptr, true, false), 1);
    answer(ScriptedAnswer::Text, path("A.txt"));
    command(FILE_P);
    EXPECT_TRUE(host.asked.size() == 1) << "only the file prompt";
    EXPECT_EQ(line_text(1), "CAPITAL");
    // The same file under another name is the same text.
    answer(ScriptedAnswer::Text, path("alias.txt"));
    answer(ScriptedAnswer::Yes);
    command(FILE_P);
    EXPECT_TRUE(asked("File \"" + path("alias.txt") +
                      "\" already loaded.\n\nDo you want to refer to this version?"));
    EXPECT_EQ(engine().windows[1].list, engine().windows[2].list);
    EXPECT_EQ(line_text(1), "small");
}

TEST_F(FileCommandsTest, StoredPositionComesBackFromTheSettingsStore) {
    std::string text;
    for (int i = 1; i <= 40; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    write_file(path("a.txt"), text);
    files::FileList list;
    files::FilePositions positions;
    positions.state = files::FileState{10, 3, 0, 4, files::kStateStored};
    positions.markers[2] = {20, 1, 0};
    files::enter_name(list, path("a.txt"), positions, true);
    list.entries.front().positions = positions; // opened and on disk: a record is written
    ASSERT_EQ(files::write_settings_store(path("ko.cfg"), files::StoreSettings{}, list, 0),
              files::StoreStatus::ok);
    reset_file_commands();
    file_commands().store_path = path("ko.cfg");
    install_file_commands();
    ASSERT_EQ(open_window(storage::kFanOut, path("a.txt").c_str(), true, true), 1);
    EXPECT_EQ(cursor_line(), 13);
    EXPECT_EQ(cursor_column(), 4);
    EXPECT_EQ(engine().values.markers[2], (Position{20, 1, 0}));
}

TEST_F(FileCommandsTest, HexCopyIsReadBackWithTheCursorOnItsByte) {
    open_file("a.txt", "abc\r\ndef\r\n");
    command(DOWN);
    command(RIGHT);
    const HexCopy copy = create_hex_copy();
    ASSERT_FALSE(copy.name.empty());
    EXPECT_EQ(copy.cursor_offset, 6);
    EXPECT_EQ(read_file(copy.name), "abc\r\ndef\r\n");
    write_file(copy.name, "abc\r\ndXf\r\nghi\r\n"); // what the hex editor left
    EXPECT_EQ(reread_after_hex(copy.name, 6), 0);
    EXPECT_EQ(engine().values.line_count, 3);
    EXPECT_EQ(line_text(2), "dXf");
    EXPECT_EQ(cursor_line(), 2);
    EXPECT_EQ(cursor_column(), 2);
    EXPECT_TRUE(changed());
    EXPECT_FALSE(fs::exists(copy.name));
}

TEST_F(FileCommandsTest, HexCopyThatCannotBeOpenedKeepsTheText) {
    open_file("a.txt", "abc\r\n");
    EXPECT_EQ(reread_after_hex(path("gone"), 0), 6);
    EXPECT_EQ(line_text(1), "abc");
    EXPECT_EQ(screen.message_line(),
              "Temporary file could not be opened. Original file is reedited.");
}

TEST_F(FileCommandsTest, EmergencySaveWritesASharedTextOnce) {
    const std::string tmp = path("tmp");
    fs::create_directory(tmp);
    ::setenv("TMP", tmp.c_str(), 1);
    const char* state_home = std::getenv("XDG_STATE_HOME");
    const std::string saved_state = state_home ? state_home : "";
    ::setenv("XDG_STATE_HOME", path("state").c_str(), 1);
    open_file("a.txt", "text\r\n");
    ASSERT_EQ(open_window(storage::kFanOut, nullptr, true, false), 1);
    answer(ScriptedAnswer::Text, path("a.txt"));
    answer(ScriptedAnswer::Yes); // refer to the loaded version
    command(FILE_P);
    ASSERT_EQ(engine().windows[1].list, engine().windows[2].list);
    type("x");
    const std::vector<std::string> names = emergency_save();
    // A second entry saves nothing.
    EXPECT_TRUE(emergency_save().empty());
    emergency_state().saving = 0;
    ::unsetenv("TMP");
    if (saved_state.empty())
        ::unsetenv("XDG_STATE_HOME");
    else
        ::setenv("XDG_STATE_HOME", saved_state.c_str(), 1);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(fs::path(names[0]).parent_path(), fs::path(path("state") + "/kowin"));
    EXPECT_EQ(read_file(names[0]), "xtext\r\n");
    EXPECT_EQ(screen.message_line(), "Stop signal received ! " + names[0]);
}

// The crash handler's writer gives the bytes of the ordinary writer.
struct RawCase {
    const char* name;
    std::vector<std::string> lines;
    RawTextSettings settings;
};

TEST(RawTextWriter, WritesWhatTheOrdinaryWriterWrites) {
    RawTextSettings unix_eol;
    unix_eol.eol = "\n";
    unix_eol.eol_length = 1;
    RawTextSettings utf16;
    utf16.utf16 = true;
    RawTextSettings no_final;
    no_final.final_line_end = false;
    RawTextSettings escapes;
    escapes.escape_pairs = true;
    RawTextSettings oem;
    oem.oem = true;
    RawTextSettings spaces;
    spaces.keep_tabs = false;
    spaces.trim_trailing = false;
    RawTextSettings spacing0;
    spacing0.tab_spacing = 0;
    const std::vector<RawCase> cases = {
        {"plain", {"abc", "", "d e  "}, {}},
        {"unix", {"abc", "x"}, unix_eol},
        {"utf16", {"a\xe4", "b"}, utf16},
        {"no final line end keeps blanks", {"a  ", "b  "}, no_final},
        {"tab runs", {std::string(8, '\t') + "X", "\t\t\t\t\t\t\tZ\t", "ab\t\t\t\t\t\tc"}, {}},
        {"escape pairs",
         {"\x1b"
          "A\x1b?",
          "x\x1b",
          "\x1b"
          "a"},
         escapes},
        {"oem", {"\xc4\xfc\xe9", "\x80"}, oem},
        {"tabs without keep", {"a\tb\t", "c  "}, spaces},
        {"spacing 0 writes as 8", {std::string(8, '\t') + "X"}, spacing0},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        storage::ItemList* list = storage::create_list(storage::kFanOut);
        files::ItemListLines lines(list);
        for (std::size_t i = 0; i < c.lines.size(); ++i)
            lines.insert_line(static_cast<std::int32_t>(i) + 1, c.lines[i]);

        files::ReadWriteSettings s;
        s.eol_string.assign(c.settings.eol, static_cast<std::size_t>(c.settings.eol_length));
        s.keep_tabs = c.settings.keep_tabs;
        s.trim_trailing = c.settings.trim_trailing;
        s.escape_display = c.settings.escape_pairs ? 1 : 2;
        s.oem_file = c.settings.oem;
        s.tab_spacing = c.settings.tab_spacing;
        files::TextFlags flags;
        flags.unicode_file = c.settings.utf16;
        flags.line_end_seen = c.settings.final_line_end;
        files::StringSink expected;
        ASSERT_EQ(files::encode_lines(lines, files::whole_text(), s,
                                      files::whole_text_options(flags), expected),
                  0);

        char name[] = "/tmp/ko_rawXXXXXX";
        const int fd = ::mkstemp(name);
        ASSERT_GE(fd, 0);
        char buffer[7]; // small, so that the buffer is flushed many times
        EXPECT_TRUE(write_text_raw(list, c.settings, fd, buffer, sizeof buffer));
        ::close(fd);
        EXPECT_EQ(read_file(name), expected.text);
        ::unlink(name);
        storage::destroy_list(list);
    }
}

// The emergency save in a child process: two changed windows, one unchanged, then a signal
// or a fatal error. The temporary files must hold exactly the two changed texts.
class EmergencySaveTest : public FileCommandsTest {
  protected:
    static bool is_first_text(storage::ItemList* list) {
        std::int32_t length = 0;
        const char* line = storage::get_item(list, 1, &length);
        return length > 0 && line[0] == '1';
    }
    // Writes part of the text "1first", then crashes as a fault inside the writer would.
    static bool crash_on_first_text(storage::ItemList* list, const RawTextSettings& settings,
                                    int fd, char* buffer, std::size_t size) {
        if (!is_first_text(list)) return write_text_raw(list, settings, fd, buffer, size);
        [[maybe_unused]] const ssize_t n = ::write(fd, "1fi", 3);
        ::raise(SIGSEGV);
        return false;
    }
    // Another process sends SIGSEGV while the text "1first" is written.
    static bool signalled_from_outside_on_first_text(storage::ItemList* list,
                                                     const RawTextSettings& settings, int fd,
                                                     char* buffer, std::size_t size) {
        if (is_first_text(list)) {
            const pid_t sender = ::fork();
            if (sender == 0) {
                ::kill(::getppid(), SIGSEGV);
                ::_exit(0);
            }
            while (::waitpid(sender, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        return write_text_raw(list, settings, fd, buffer, size);
    }

    enum class Ending {
        Terminate,
        Segfault,
        Fatal,
        CrashWhileWriting,
        TerminateThenCrashWhileWriting,
        SegfaultSentWhileWriting
    };

    // Where the child's temporary folder, state folder and home are; and whether its current
    // folder is gone before it ends (no copy can be made there then, not even by root).
    std::string child_tmp;
    std::string child_state;
    std::string child_home;
    bool current_folder_gone = false;

    int run_child(Ending ending) {
        const std::string tmp = child_tmp.empty() ? path("tmp") : child_tmp;
        if (child_tmp.empty()) fs::create_directory(tmp);
        fs::create_directory(path("here"));
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (::chdir(path("here").c_str()) != 0) ::_exit(43);
            ::setenv("TMP", tmp.c_str(), 1);
            ::setenv("XDG_STATE_HOME",
                     child_state.empty() ? path("state").c_str() : child_state.c_str(), 1);
            if (!child_home.empty()) ::setenv("HOME", child_home.c_str(), 1);
            const int err = ::open(path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, 2);
            if (install_signal_handlers().failed()) ::_exit(44);
            open_file("one.txt", "first\r\n");
            type("1");
            open_file("two.txt", "second");
            type("2");
            open_file("three.txt", "unchanged\r\n");
            if (current_folder_gone) fs::remove_all(path("here"));
            switch (ending) {
            case Ending::Terminate:
                ::raise(SIGTERM);
                check_stop_signal();
                break;
            case Ending::Segfault:
                ::raise(SIGSEGV);
                break;
            case Ending::Fatal:
                storage::fatal_error(storage::kMallocOutOfMemory);
            case Ending::CrashWhileWriting:
                emergency_state().write_copy = crash_on_first_text;
                ::raise(SIGSEGV);
                break;
            case Ending::TerminateThenCrashWhileWriting:
                emergency_state().write_copy = crash_on_first_text;
                ::raise(SIGTERM);
                check_stop_signal();
                break;
            case Ending::SegfaultSentWhileWriting:
                emergency_state().write_copy = signalled_from_outside_on_first_text;
                ::raise(SIGSEGV);
                break;
            }
            ::_exit(42);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }

    // The copies in the folder `where` (the log beside them left out).
    static std::vector<fs::path> copies_in(const std::string& where) {
        std::vector<fs::path> copies;
        if (!fs::is_directory(where)) return copies;
        for (const auto& entry : fs::directory_iterator(where))
            if (entry.path().filename() != "emergency.log") copies.push_back(entry.path());
        return copies;
    }
    std::string state_folder() const {
        return (child_state.empty() ? path("state") : child_state) + "/kowin";
    }

    // The copies are in the state folder, which survives a reboot, and the temporary folder
    // holds none.
    void expect_saved_texts() {
        std::set<std::string> texts;
        std::vector<std::string> names;
        EXPECT_TRUE(copies_in(path("tmp")).empty());
        for (const fs::path& copy : copies_in(state_folder())) {
            const fs::directory_entry entry(copy);
            EXPECT_EQ(entry.path().filename().string().rfind("ko", 0), 0u);
            EXPECT_EQ(fs::status(entry.path()).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
            texts.insert(read_file(entry.path().string()));
            names.push_back(entry.path().string());
        }
        EXPECT_EQ(texts, (std::set<std::string>{"1first\r\n", "2second"}));
        const std::string report = read_file(path("stderr"));
        for (const std::string& name : names)
            EXPECT_NE(report.find(name), std::string::npos) << report;
        EXPECT_NE(report.find(path("three.txt") + ": File not changed"), std::string::npos)
            << report;
        EXPECT_EQ(read_file(path("one.txt")), "first\r\n");
        // The names also go to the log the next start reads: the terminal may be gone.
        // Each line names the file the copy belongs to, by its full name, for the offer of
        // the next start.
        std::istringstream log(read_file(path("state") + "/kowin/emergency.log"));
        std::set<std::string> logged;
        std::set<std::string> originals;
        for (std::string line; std::getline(log, line);) {
            const std::optional<files::EmergencyEntry> entry = files::parse_emergency_line(line);
            ASSERT_TRUE(entry) << line;
            logged.insert(entry->copy);
            originals.insert(entry->original);
            EXPECT_EQ(entry->copy_size, fs::file_size(entry->copy)) << line;
            EXPECT_TRUE(entry->original_mtime) << line;
            ASSERT_TRUE(entry->stop_time) << line;
            EXPECT_TRUE(files::copy_newer_than_file(*entry, entry->original)) << line;
        }
        EXPECT_EQ(logged, std::set<std::string>(names.begin(), names.end()));
        EXPECT_EQ(originals, (std::set<std::string>{path("one.txt"), path("two.txt")}));
        EXPECT_EQ(names.size(), 2u);
    }
};

// The status of a stop is that of a program the signal ended (128 + its number), so that a
// caller tells it from a quit.
TEST_F(EmergencySaveTest, TerminationSavesEveryChangedTextAndExitsWithTheSignalsStatus) {
    const int status = run_child(Ending::Terminate);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    expect_saved_texts();
    EXPECT_NE(read_file(path("stderr")).find("Stop signal received. Saving text(s)"),
              std::string::npos);
}

TEST_F(EmergencySaveTest, SegmentationViolationSavesAndExitsWithOne) {
    const int status = run_child(Ending::Segfault);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expect_saved_texts();
    EXPECT_NE(read_file(path("stderr")).find("segmentation violation error"), std::string::npos);
}

// Memory that ran out is no stop signal: the report of the save says what ended the program.
TEST_F(EmergencySaveTest, FatalErrorSavesAndExitsWithOne) {
    const int status = run_child(Ending::Fatal);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expect_saved_texts();
    const std::string report = read_file(path("stderr"));
    EXPECT_EQ(report.find("Stop signal"), std::string::npos) << report;
    EXPECT_NE(report.find("Out of memory. Saving text(s) in temporary file ..."), std::string::npos)
        << report;
}

// A crash while one copy is written: that copy is removed (it would look like a saved text)
// and the save goes on with the other windows, in the crash save and in the stop save alike.
TEST_F(EmergencySaveTest, CrashWhileWritingACopyRemovesItAndSavesTheRest) {
    for (const Ending ending :
         {Ending::CrashWhileWriting, Ending::TerminateThenCrashWhileWriting}) {
        SCOPED_TRACE(static_cast<int>(ending));
        fs::remove_all(path("tmp"));
        fs::remove_all(path("state"));
        const int status = run_child(ending);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::vector<std::string> copies;
        for (const fs::path& copy : copies_in(state_folder()))
            copies.push_back(read_file(copy.string()));
        EXPECT_EQ(copies, std::vector<std::string>{"2second"});
        const std::string report = read_file(path("stderr"));
        EXPECT_NE(report.find(path("one.txt") + ": Sorry, unable to save file: a crash signal"),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("is removed."), std::string::npos) << report;
        EXPECT_NE(report.find(path("two.txt") + ": Text saved as"), std::string::npos) << report;
        EXPECT_NE(report.find(path("three.txt") + ": File not changed"), std::string::npos)
            << report;
    }
}

// The copies go to the program's state folder (made when missing), which a reboot does not
// empty; when it cannot be made, to the temporary folder; with neither and a current folder
// that takes no file, to the home folder.
TEST_F(EmergencySaveTest, CopiesGoToTheStateFolderThenTheTemporaryOneThenHome) {
    fs::create_directory(path("home"));
    fs::create_directory(path("tmp"));
    std::ofstream(path("file")) << "x";
    struct Case {
        const char* what;
        std::string state_home; // XDG_STATE_HOME
        bool tmp_usable;        // else the temporary folder does not exist
        std::string expected;   // where the copies are
    };
    // A state folder that cannot be made: a file stands where its parent would be.
    const Case cases[] = {
        {"state folder", path("state"), true, path("state") + "/kowin"},
        {"temporary folder", path("file") + "/state", true, path("tmp")},
        {"home", path("file") + "/state", false, path("home")},
    };
    for (const Case& c : cases) {
        for (const Ending ending : {Ending::Terminate, Ending::Segfault}) {
            SCOPED_TRACE(std::string(c.what) + " " + std::to_string(static_cast<int>(ending)));
            fs::remove_all(path("state"));
            for (const char* folder : {"home", "tmp"})
                for (const auto& entry : fs::directory_iterator(path(folder)))
                    fs::remove(entry.path());
            child_tmp = c.tmp_usable ? path("tmp") : path("no such folder");
            current_folder_gone = !c.tmp_usable;
            child_state = c.state_home;
            child_home = path("home");
            const int status = run_child(ending);
            ASSERT_TRUE(WIFEXITED(status));
            std::set<std::string> texts;
            ASSERT_TRUE(fs::is_directory(c.expected));
            for (const auto& entry : fs::directory_iterator(c.expected)) {
                if (entry.path().filename().string().rfind("ko", 0) == 0)
                    texts.insert(read_file(entry.path().string()));
            }
            EXPECT_EQ(texts, (std::set<std::string>{"1first\r\n", "2second"}));
            EXPECT_EQ(read_file(path("stderr")).find("unable to save"), std::string::npos);
        }
    }
}

// Without a state folder, copies that do not fit in the temporary directory go to the current
// one, after a stop signal and after a crash alike.
TEST_F(EmergencySaveTest, FullTemporaryDirectoryFallsBackToTheCurrentOne) {
    fs::create_directory(path("tmp"));
    ko::testing::SmallTmpfs tmp(path("tmp"), 64);
    if (!tmp.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    tmp.fill();
    std::ofstream(path("file")) << "x";
    child_state = path("file") + "/state"; // cannot be made: a file stands in its way
    for (const Ending ending : {Ending::Terminate, Ending::Segfault}) {
        SCOPED_TRACE(static_cast<int>(ending));
        fs::remove_all(path("here"));
        const int status = run_child(ending);
        ASSERT_TRUE(WIFEXITED(status));
        std::set<std::string> texts;
        for (const auto& entry : fs::directory_iterator(path("here")))
            texts.insert(read_file(entry.path().string()));
        EXPECT_EQ(texts, (std::set<std::string>{"1first\r\n", "2second"}));
        // Reported by their full names: the log is read again from anywhere.
        const std::string report = read_file(path("stderr"));
        EXPECT_NE(report.find("Text saved as \"" + path("here") + "/ko"), std::string::npos)
            << report;
        // Nothing is left in the full directory but what filled it.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(path("tmp")))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"filler"});
    }
}

// A crash signal that another process sends during the save waits until the save is done.
TEST_F(EmergencySaveTest, CrashSignalSentDuringTheSaveLetsItFinish) {
    const int status = run_child(Ending::SegfaultSentWhileWriting);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    expect_saved_texts();
}

} // namespace
} // namespace ko::engine::testing
