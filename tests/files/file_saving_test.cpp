/*
 * Tests save_text and the functions around it. Lines are written with CRLF ends. Mode, owner,
 * group, hard links and symbolic links are kept, and no hidden temporary file stays behind.
 * Leftovers of killed saves are cleared, and a replaced file can be held open until
 * release_replaced_files. A save refuses to write when the file changed while it waited for the
 * file's lock, and on a full disk it reports whether the text fits in place. Under a file-size
 * limit the old bytes and time survive. Further tests cover append_lines with Ctrl-Z and UTF-16,
 * the stamp check file_time_changed, would_overwrite, and the exact forms of the open, write and
 * load messages.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/file.h>
#include <sys/time.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "files/file_identity.hpp"
#include "files/file_messages.hpp"
#include "files/file_saving.hpp"
#include "files/replaced_files.hpp"
#include "files_test_support.hpp"
#include "support/small_tmpfs.hpp"

namespace ko::files {
namespace {

using namespace std::string_literals;
using test::TempDir;
using Lines = std::vector<std::string>;

// Keeps the permission bits together with setuid, setgid and sticky. If stat fails the zeroed
// struct gives 0.
mode_t mode_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(Save, ReplacesFileKeepingItsMode) {
    TempDir dir;
    const std::string path = dir.file("a.txt");
    test::write_file(path, "old contents\r\n");
    ::chmod(path.c_str(), 0640);
    VectorLines lines(Lines{"new"});
    SaveResult saved = save_text(path, lines, ReadWriteSettings{}, TextFlags{});
    EXPECT_EQ(saved.error, 0);
    EXPECT_EQ(test::read_file(path), "new\r\n");
    EXPECT_EQ(mode_of(path), 0640u);
    ASSERT_TRUE(saved.stamp.has_value());
    // The returned stamp matches the new file, so right after a save the file does not count as
    // changed on disk.
    EXPECT_FALSE(file_time_changed(saved.stamp, path));
}

// Descriptors of this process open on a file that no name reaches any more.
int open_deleted_files() {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = std::filesystem::read_symlink(entry.path(), error).string();
        if (!error && target.size() > 10 && target.ends_with(" (deleted)")) ++count;
    }
    return count;
}

// The replaced file is given back when the front end says it is idle, not during the save;
// another save meanwhile can lock the new file at once.
TEST(Save, ReplacedFileIsLetGoWhenAskedFor) {
    TempDir dir;
    const std::string path = dir.file("a.txt");
    test::write_file(path, "old contents\r\n");
    const int before = open_deleted_files();
    // With the release deferred, the save keeps the replaced file open: one held file and one more
    // deleted descriptor.
    release_replaced_files_later(true);
    VectorLines lines(Lines{"new"});
    ASSERT_EQ(save_text(path, lines, ReadWriteSettings{}, TextFlags{}).error, 0);
    EXPECT_EQ(test::read_file(path), "new\r\n");
    EXPECT_EQ(held_replaced_files(), 1);
    EXPECT_EQ(open_deleted_files(), before + 1);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // The held descriptor belongs to the old inode, so an exclusive lock on the new file is
    // granted at once.
    EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
    // The release returns how many files it let go, here 1, and closes their descriptors.
    EXPECT_EQ(release_replaced_files(), 1);
    EXPECT_EQ(open_deleted_files(), before);
    // By default the replaced file goes at once.
    release_replaced_files_later(false);
    VectorLines again(Lines{"newer"});
    ASSERT_EQ(save_text(path, again, ReadWriteSettings{}, TextFlags{}).error, 0);
    EXPECT_EQ(held_replaced_files(), 0);
    EXPECT_EQ(open_deleted_files(), before);
    EXPECT_EQ(test::read_file(path), "newer\r\n");
}

// A text of more bytes than the save hands to the disk at a time (every 8 MiB while it
// writes) comes out byte for byte.
TEST(Save, LargeTextIsWrittenWhole) {
    TempDir dir;
    const std::string path = dir.file("large.txt");
    test::write_file(path, "old\r\n");
    Lines text;
    std::string expected;
    for (int n = 0; n < 200000; ++n) {
        text.push_back("line " + std::to_string(n) + std::string(40 + n % 13, 'x'));
        expected += text.back() + "\r\n";
    }
    // The 200000 lines of "line N" plus 40 to 52 x plus CRLF come to about 11 MiB, which is over
    // one 8 MiB hand-off.
    ASSERT_GT(expected.size(), std::size_t{9} << 20);
    VectorLines lines(text);
    ASSERT_EQ(save_text(path, lines, ReadWriteSettings{}, TextFlags{}).error, 0);
    // EXPECT_TRUE on == keeps a failure from printing two strings of about 11 MiB each.
    EXPECT_TRUE(test::read_file(path) == expected);
}

TEST(Save, NewFileGetsModeGiven) {
    TempDir dir;
    const std::string path = dir.file("new.txt");
    VectorLines lines(Lines{"x"});
    // The optional mode is applied to a file that did not exist before.
    EXPECT_EQ(save_text(path, lines, ReadWriteSettings{}, TextFlags{}, 0600).error, 0);
    EXPECT_EQ(mode_of(path), 0600u);
}

TEST(Save, FollowsSymbolicLinkAndReplacesTarget) {
    TempDir dir;
    test::write_file(dir.file("target"), "old");
    ASSERT_EQ(::symlink("target", dir.file("link").c_str()), 0);
    VectorLines lines(Lines{"new"});
    EXPECT_EQ(save_text(dir.file("link"), lines, ReadWriteSettings{}, TextFlags{}).error, 0);
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &st), 0);
    // The name stays a symbolic link; only the target's bytes change.
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(test::read_file(dir.file("target")), "new\r\n");
}

TEST(Save, LinkToAMissingFileCreatesTheFile) {
    TempDir dir;
    // The link is resolved at save time, so "sub" only has to exist by then for "sub/../target" to
    // lead back to the directory.
    ASSERT_EQ(::symlink("sub/../target", dir.file("link").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0700), 0);
    VectorLines lines(Lines{"new"});
    EXPECT_EQ(save_text(dir.file("link"), lines, ReadWriteSettings{}, TextFlags{}).error, 0);
    EXPECT_EQ(test::read_file(dir.file("target")), "new\r\n");
    struct stat st {};
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(Save, LongestFileNameStillSaves) {
    TempDir dir;
    // 255 bytes is the usual limit for one name on Linux file systems, so nothing can be added to
    // this name.
    const std::string path = dir.file(std::string(255, 'n'));
    VectorLines lines(Lines{"x"});
    EXPECT_EQ(save_text(path, lines, ReadWriteSettings{}, TextFlags{}).error, 0);
    EXPECT_EQ(test::read_file(path), "x\r\n");
}

TEST(Save, KeepsHardLinksByWritingInPlace) {
    TempDir dir;
    test::write_file(dir.file("one"), "old");
    ASSERT_EQ(::link(dir.file("one").c_str(), dir.file("two").c_str()), 0);
    VectorLines lines(Lines{"new"});
    EXPECT_EQ(save_text(dir.file("one"), lines, ReadWriteSettings{}, TextFlags{}).error, 0);
    // If the save had renamed a new copy over "one", "two" would still hold the old bytes. Seeing
    // "new" through "two" shows the file was written in place.
    EXPECT_EQ(test::read_file(dir.file("two")), "new\r\n");
}

// Writes `text` to a /proc file of the calling process; false when it is refused.
bool write_proc(const char* name, const char* text) {
    const int fd = ::open(name, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const auto length = static_cast<ssize_t>(std::char_traits<char>::length(text));
    const bool written = ::write(fd, text, static_cast<std::size_t>(length)) == length;
    ::close(fd);
    return written;
}

// A file of another user whose owner the saving process cannot give to a new file: the save
// runs in a user namespace that maps only root, where every other owner is unmapped and any
// fchown to it fails, as it does for an ordinary user and a file of someone else.
TEST(Save, KeepsOwnerAndGroupByWritingInPlaceWhenTheyCannotBeGiven) {
    // Only root can give the file to uid 12345 and gid 23456 in the first place.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the file to another user";
    TempDir dir;
    const std::string path = dir.file("theirs.txt");
    test::write_file(path, "old\r\n");
    ASSERT_EQ(::chown(path.c_str(), 12345, 23456), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child maps only id 0 in its new user namespace, so fchown to 12345 or 23456 fails there.
    // It ends with _exit so the forked copy of the test process runs no exit handlers or test
    // teardown.
    if (child == 0) {
        if (::unshare(CLONE_NEWUSER) != 0 || !write_proc("/proc/self/setgroups", "deny") ||
            !write_proc("/proc/self/uid_map", "0 0 1") ||
            !write_proc("/proc/self/gid_map", "0 0 1"))
            ::_exit(10);
        VectorLines lines(Lines{"new"});
        ::_exit(save_text(path, lines, ReadWriteSettings{}, TextFlags{}).error == 0 ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Exit 10 means the namespace could not be set up, and exit 11 means the save failed.
    if (WEXITSTATUS(status) == 10) GTEST_SKIP() << "no user namespaces here";
    ASSERT_EQ(WEXITSTATUS(status), 0);

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(test::read_file(path), "new\r\n");
    EXPECT_EQ(after.st_uid, 12345u);
    EXPECT_EQ(after.st_gid, 23456u);
    // The same inode, owner, group and mode show the bytes were written into the existing file.
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode & 07777, 0666u);
}

TEST(Save, LeavesNoTemporaryFileBehind) {
    TempDir dir;
    VectorLines lines(Lines{"x"});
    ASSERT_FALSE(save_text(dir.file("a"), lines, ReadWriteSettings{}, TextFlags{}).failed());
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // Only the saved file is in the directory; the hidden copy used during the save is gone.
    EXPECT_EQ(names, std::vector<std::string>{"a"});
}

TEST(Save, FullDeviceReportsTheError) {
    VectorLines lines(Lines{std::string(10000, 'x')});
    SaveResult saved = save_text("/dev/full", lines, ReadWriteSettings{}, TextFlags{});
    // Writing to /dev/full always fails with ENOSPC, and the message quotes the path and the
    // system's reason.
    EXPECT_EQ(saved.error, ENOSPC);
    EXPECT_EQ(saved.message, "Error writing file \"/dev/full\" (No space left on device)");
}

TEST(Save, MissingDirectoryReportsTheError) {
    TempDir dir;
    VectorLines lines(Lines{"x"});
    SaveResult saved = save_text(dir.file("no/such"), lines, ReadWriteSettings{}, TextFlags{});
    EXPECT_EQ(saved.error, ENOENT);
}

// The hidden files of saves that were killed go at the next save of the same file; those of
// a save still running (its lock held), of a save just begun, and of other files stay.
TEST(Save, RemovesTheTemporaryFilesOfKilledSaves) {
    TempDir dir;
    const std::string path = dir.file("a.txt");
    test::write_file(path, "old\n");
    // The form of a save's hidden copy is a dot, the file name, ".ko-saving-" and six characters.
    // This one is old and unlocked, so it goes.
    const std::string killed = dir.file(".a.txt.ko-saving-Ab12Cd");
    // Has no file name in it, yet is still removed at this save of a.txt.
    const std::string killed_long = dir.file(".ko-saving-zz99zz");
    const std::string running = dir.file(".a.txt.ko-saving-Xy34Zw");
    const std::string just_begun = dir.file(".a.txt.ko-saving-Qq56Qq");
    const std::string other_file = dir.file(".b.txt.ko-saving-Ab12Cd");
    // "notes" does not have the six-character form, so it is not the program's file and stays.
    const std::string user_file = dir.file(".a.txt.ko-saving-notes");
    // The older ".ko" plus six characters form of a.txt is removed when old. earlier_recent,
    // written just now, stays.
    const std::string earlier_release = dir.file(".a.txt.koX1y2Z3");
    const std::string earlier_recent = dir.file(".a.txt.koQ1q2Q3");
    test::write_file(earlier_recent, "p"); // may still be written by an earlier release
    for (const std::string& name :
         {killed, killed_long, running, other_file, user_file, earlier_release}) {
        test::write_file(name, std::string(1000, 'p'));
        // Dates these leftovers 1000 seconds after the epoch, so they count as left by killed
        // saves. just_begun keeps its current time.
        const timeval old_times[2] = {{1000, 0}, {1000, 0}};
        ASSERT_EQ(::utimes(name.c_str(), old_times), 0);
    }
    test::write_file(just_begun, "p");
    // An exclusive flock held here makes this leftover look like a save still running.
    const int running_fd = ::open(running.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(running_fd, LOCK_EX), 0);

    VectorLines lines(Lines{"new"});
    EXPECT_EQ(save_text(path, lines, ReadWriteSettings{}, TextFlags{}).error, 0);
    ::close(running_fd);
    EXPECT_EQ(test::read_file(path), "new\r\n");
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_FALSE(std::filesystem::exists(killed_long));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(just_begun));
    EXPECT_TRUE(std::filesystem::exists(other_file));
    EXPECT_TRUE(std::filesystem::exists(user_file)); // not of the program's naming
    EXPECT_FALSE(std::filesystem::exists(earlier_release));
    EXPECT_TRUE(std::filesystem::exists(earlier_recent));
}

// Another program replaces the file while this save waits for the file's lock: the save
// notices it just before its rename and writes nothing.
TEST(Save, FileReplacedWhileWaitingForItsLockIsNotOverwritten) {
    TempDir dir;
    const std::string path = dir.file("a.txt");
    test::write_file(path, "loaded\n");
    SaveGuard guard;
    // The guard's expected stamp is the file as loaded; the save compares the file on disk with
    // it.
    guard.expected = query_file(path);
    // The exclusive lock held here makes the save wait for the file's lock.
    const int held = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    SaveResult saved;
    std::thread saver([&] {
        VectorLines lines(Lines{"mine"});
        saved = save_text(path, lines, ReadWriteSettings{}, TextFlags{}, std::nullopt, guard);
    });
    // The pause lets the saving thread reach its wait on the lock before the other program's
    // rename.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The other program: its new file renamed over the name, then its lock given up.
    test::write_file(dir.file("other"), "theirs\n");
    ASSERT_EQ(::rename(dir.file("other").c_str(), path.c_str()), 0);
    ::close(held);
    saver.join();
    EXPECT_TRUE(saved.changed_on_disk);
    EXPECT_NE(saved.error, 0);
    EXPECT_EQ(test::read_file(path), "theirs\n");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // The save left no hidden copy behind after refusing.
    EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
}

// A disk without room for a new copy: the save fails and says whether the text fits over the
// old file; written in place it then replaces the file exactly.
TEST(Save, FullDiskOffersTheSaveInPlaceWhenTheTextFits) {
    TempDir dir;
    const std::string disk = dir.file("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0700), 0);
    ko::testing::SmallTmpfs tmpfs(disk, 64);
    // The small file system is mounted on the directory, and fill() then takes up its free space
    // so that no new copy can be written.
    if (!tmpfs.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    const std::string path = disk + "/a.txt";
    const std::string original =
        std::string(20000, 'o') + "\r\n" + std::string(20000, 'p') + "\r\n";
    test::write_file(path, original);
    tmpfs.fill();

    VectorLines longer(Lines{std::string(20000, 'o') + "x", std::string(20000, 'p')});
    SaveResult saved = save_text(path, longer, ReadWriteSettings{}, TextFlags{});
    EXPECT_EQ(saved.error, ENOSPC);
    // The original is 20000+2+20000+2 = 40004 bytes, and this text is 20001+2+20000+2 = 40005, one
    // byte too many to fit in place.
    EXPECT_FALSE(saved.fits_in_place);

    VectorLines shorter(Lines{"short"});
    saved = save_text(path, shorter, ReadWriteSettings{}, TextFlags{});
    EXPECT_EQ(saved.error, ENOSPC);
    // "short\r\n" is 7 bytes, which fits over the file, and the failed save left the original
    // untouched.
    EXPECT_TRUE(saved.fits_in_place);
    EXPECT_EQ(test::read_file(path), original);

    SaveGuard guard;
    // overwrite_in_place writes over the old file instead of making a copy. The expected stamp
    // still has to match the file on disk.
    guard.overwrite_in_place = true;
    guard.expected = query_file(path);
    saved = save_text(path, shorter, ReadWriteSettings{}, TextFlags{}, std::nullopt, guard);
    EXPECT_EQ(saved.error, 0) << saved.message;
    EXPECT_EQ(test::read_file(path), "short\r\n");
    EXPECT_FALSE(file_time_changed(saved.stamp, path));
}

// A file-size limit makes the disk "full" after a few bytes: the old file must survive.
class SizeLimit : public ::testing::Test {
  protected:
    void SetUp() override {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        m_old_handler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        small.rlim_cur = 4096;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    void TearDown() override {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        ::signal(SIGXFSZ, m_old_handler);
    }
    rlimit m_old{};
    sighandler_t m_old_handler = SIG_DFL;
};

TEST_F(SizeLimit, FailedSaveKeepsTheOriginal) {
    TempDir dir;
    const std::string path = dir.file("a.txt");
    test::write_file(path, "original\r\n");
    // 100 lines of 100 'y' plus CRLF make 10200 bytes, well past the 4096-byte limit.
    VectorLines lines(Lines(100, std::string(100, 'y')));
    SaveResult saved = save_text(path, lines, ReadWriteSettings{}, TextFlags{});
    EXPECT_EQ(saved.error, EFBIG);
    // rfind from position 0 checks that the message begins with the quoted path; the reason that
    // follows is not fixed.
    EXPECT_EQ(saved.message.rfind("Error writing file \"" + path + "\" (", 0), 0u) << saved.message;
    EXPECT_EQ(test::read_file(path), "original\r\n");
}

// The old bytes go back with the old time: the editor (and make) must not take the file for
// one another program changed.
TEST_F(SizeLimit, FailedInPlaceSaveRestoresTheOriginal) {
    TempDir dir;
    const std::string path = dir.file("a.txt");
    test::write_file(path, "original\r\n");
    // The old time lies far back, so a restore that stamped the current time would show up as a
    // change.
    const timespec long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), long_ago, 0), 0);
    // The second name makes the save write in place, as in the hard-link test, so the failure hits
    // the file itself.
    ASSERT_EQ(::link(path.c_str(), dir.file("b.txt").c_str()), 0);
    const std::optional<FileStamp> before = query_file(path);
    VectorLines lines(Lines(100, std::string(100, 'y')));
    SaveResult saved = save_text(path, lines, ReadWriteSettings{}, TextFlags{});
    EXPECT_EQ(saved.error, EFBIG);
    EXPECT_EQ(test::read_file(path), "original\r\n");
    EXPECT_TRUE(saved.kept_copy.empty());
    EXPECT_FALSE(file_time_changed(before, path));
}

TEST_F(SizeLimit, FailedAppendLeavesTheFile) {
    TempDir dir;
    const std::string path = dir.file("a.txt");
    // "\x1a" is the Ctrl-Z that a text append writes over. After the failed append it is still
    // there.
    test::write_file(path, "original\x1a");
    VectorLines lines(Lines(100, std::string(100, 'y')));
    SaveResult saved = append_lines(path, lines, ReadWriteSettings{}, whole_text(), WriteOptions{});
    EXPECT_EQ(saved.error, EFBIG);
    EXPECT_EQ(test::read_file(path), "original\x1a");
}

struct AppendCase {
    // before is the file's contents, or no file at all when empty. binary sets binary_mode, utf16
    // sets the write option, and after is the expected whole file.
    const char* name;
    std::string before;
    bool binary;
    bool utf16;
    std::string after;
};

class Append : public ::testing::TestWithParam<AppendCase> {};

TEST_P(Append, WritesBehindTheFile) {
    const AppendCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("t");
    if (!c.before.empty()) test::write_file(path, c.before);
    ReadWriteSettings settings;
    settings.binary_mode = c.binary;
    WriteOptions options;
    options.utf16 = c.utf16;
    VectorLines lines(Lines{"n"});
    EXPECT_EQ(append_lines(path, lines, settings, whole_text(), options).error, 0);
    EXPECT_EQ(test::read_file(path), c.after);
}

INSTANTIATE_TEST_SUITE_P(
    Appending, Append,
    ::testing::Values(AppendCase{"Plain", "a\r\n", false, false, "a\r\nn\r\n"},
                      AppendCase{"OverCtrlZ", "a\x1a\x1a", false, false, "an\r\n"},
                      AppendCase{"OnlyCtrlZ", "\x1a\x1a\x1a\x1a\x1a\x1a\x1a\x1a", false, false,
                                 "n\r\n"},
                      AppendCase{"BinaryKeepsCtrlZ", "a\x1a\x1a", true, false, "a\x1a\x1an\r\n"},
                      AppendCase{"NewFile", "", false, false, "n\r\n"},
                      AppendCase{"Utf16NoHeaderInside",
                                 "\xff\xfe"
                                 "a\0"s,
                                 false, true,
                                 "\xff\xfe"
                                 "a\0n\0\r\0\n\0"s},
                      AppendCase{"Utf16OverCtrlZPairs",
                                 "\xff\xfe"
                                 "a\0\x1a\0"s,
                                 false, true,
                                 "\xff\xfe"
                                 "a\0n\0\r\0\n\0"s},
                      AppendCase{"Utf16NewFileHasHeader", "", false, true,
                                 "\xff\xfe"
                                 "n\0\r\0\n\0"s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Identity, ChangedFileIsNoticedWithinTheSameSecond) {
    TempDir dir;
    const std::string path = dir.file("a");
    test::write_file(path, "abc");
    auto stamp = query_file(path);
    ASSERT_TRUE(stamp);
    EXPECT_FALSE(file_time_changed(stamp, path));
    // utimensat takes access time then modification time. Adding 1 ns with % wraps 999999999 to 0,
    // so the time always differs within the same second.
    timespec times[2] = {stamp->mtime, stamp->mtime};
    times[1].tv_nsec = (times[1].tv_nsec + 1) % 1000000000;
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    EXPECT_TRUE(file_time_changed(stamp, path));
    test::write_file(path, "abcd");
    times[1] = stamp->mtime;
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    // The time is set back, but 4 bytes instead of 3 still count as a change.
    EXPECT_TRUE(file_time_changed(stamp, path)); // same time, other size
    ::unlink(path.c_str());
    EXPECT_TRUE(file_time_changed(stamp, path));
    // A deleted file counts as changed, while having no stamp at all never does.
    EXPECT_FALSE(file_time_changed(std::nullopt, path));
}

TEST(Identity, OverwriteQuestionOnlyForAnotherExistingFile) {
    TempDir dir;
    test::write_file(dir.file("a"), "");
    test::write_file(dir.file("B"), "");
    ASSERT_EQ(::symlink("a", dir.file("link").c_str()), 0);
    EXPECT_FALSE(would_overwrite(dir.file("a"), dir.file("a")));
    // Both the normalized path and a link to the same file name the current file, so there is no
    // question.
    EXPECT_FALSE(would_overwrite(dir.file("./x/../a"), dir.file("a")));
    EXPECT_FALSE(would_overwrite(dir.file("link"), dir.file("a")));
    EXPECT_TRUE(would_overwrite(dir.file("B"), dir.file("a")));
    // With no current name, any existing file would be overwritten.
    EXPECT_TRUE(would_overwrite(dir.file("a"), ""));
    // "b" differs from "B" only in case and does not exist here, so nothing would be overwritten.
    EXPECT_FALSE(would_overwrite(dir.file("b"), dir.file("a"))); // names differ in case only
    // The file time 0 is a time like any other.
    timespec zero[2] = {{0, 0}, {0, 0}};
    ::utimensat(AT_FDCWD, dir.file("B").c_str(), zero, 0);
    // A file whose time is 0 still counts as an existing file.
    EXPECT_TRUE(would_overwrite(dir.file("B"), dir.file("a")));
}

struct MessageCase {
    const char* name;
    std::string (*build)();
    std::string expected;
};

class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, HaveTheirForms) {
    EXPECT_EQ(GetParam().build(), GetParam().expected);
}

// 4711 is no known errno, so a generic reason stands in for it. A 100-character name is cut to
// 71-17 = 54 characters.
INSTANTIATE_TEST_SUITE_P(
    Texts, Messages,
    ::testing::Values(
        MessageCase{"OpenError", [] { return open_error_message("x.txt", ENOENT); },
                    "File \"x.txt\": No such file or directory"},
        MessageCase{"OpenErrorUnknown", [] { return open_error_message("x", 4711); },
                    "File \"x\": File read error"},
        MessageCase{"OpenErrorCutsName",
                    [] { return open_error_message(std::string(100, 'n'), EACCES); },
                    "File \"" + std::string(71 - 17, 'n') + "\": Permission denied"},
        MessageCase{"WriteError", [] { return write_error_message("writing", "a", ENOSPC); },
                    "Error writing file \"a\" (No space left on device)"},
        MessageCase{"WriteErrorUnknown", [] { return write_error_message("deleting", "a", 4711); },
                    "Error deleting file \"a\""},
        // A long name loses its middle: the file's own name at its end stays.
        MessageCase{"WriteErrorWithin79",
                    [] {
                        return write_error_message("writing",
                                                   "/" + std::string(100, 'n') + "/a.txt", EIO);
                    },
                    "Error writing file \"/" + std::string(16, 'n') + "..." + std::string(11, 'n') +
                        "/a.txt\" (Input/output error)"},
        MessageCase{"TabsConverted",
                    [] { return load_outcome_message(true, true, true, false, true, true); },
                    "Attention: tabs have been converted to spaces"},
        MessageCase{"Unicode",
                    [] { return load_outcome_message(true, true, true, true, true, true); },
                    "This is a unicode file"},
        MessageCase{"UnicodeNonAnsi",
                    [] { return load_outcome_message(true, true, false, false, true, false); },
                    "This is a unicode file with non-ansi characters!"},
        MessageCase{"Nothing",
                    [] { return load_outcome_message(true, true, false, false, false, true); },
                    ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace ko::files
