/*
 * Checks how backups are named, written and cleaned up, and how a private temporary copy of a text
 * is made. Backup names replace the last extension with ".bak", or append ".bak" where there is no
 * extension or that name is taken, and make_backup lists each backup it writes in a BackupList. At
 * exit, delete_backups removes the listed files unless told to keep them, and forget_backup drops
 * one from the list first. create_temp_copy writes the lines to a "ko" file in the given
 * directory, or in the current one when that directory does not exist.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/backups.hpp"
#include "files/temp_copy.hpp"
#include "files_test_support.hpp"

namespace ko::files {
namespace {

using test::TempDir;
using Lines = std::vector<std::string>;

struct NameCase {
    const char* path;
    const char* backup;
};

class BackupNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(BackupNames, FollowTheExtension) {
    EXPECT_EQ(backup_name(GetParam().path), GetParam().backup);
}

// A dot in a directory name or at the start of a file name is not an extension; an existing ".bak"
// has its last character replaced by '~'; only the last of several extensions is replaced.
INSTANTIATE_TEST_SUITE_P(Naming, BackupNames,
                         ::testing::Values(NameCase{"a.c", "a.bak"},
                                           NameCase{"dir/a.txt", "dir/a.bak"},
                                           NameCase{"a.bak", "a.ba~"},
                                           NameCase{"Makefile", "Makefile.bak"},
                                           NameCase{"my.dir/file", "my.dir/file.bak"},
                                           NameCase{".profile", ".profile.bak"},
                                           NameCase{"dir/.bashrc", "dir/.bashrc.bak"},
                                           NameCase{"a.tar.gz", "a.tar.bak"}));

TEST(Backups, WrittenListedAndDeletedAtExit) {
    TempDir dir;
    const std::string source = dir.file("a.c");
    test::write_file(source, "old");
    ::chmod(source.c_str(), 0600);
    BackupList list;
    VectorLines lines(Lines{"text"});
    // The last argument lists the files of open windows; the source itself is in it, but the name
    // a.bak is not, so that name is free.
    BackupResult result =
        make_backup(list, source, lines, ReadWriteSettings{}, TextFlags{}, {source});
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(result.name, dir.file("a.bak"));
    // The backup holds the lines, written with CR LF line ends under default settings, not a copy
    // of the file on disk.
    EXPECT_EQ(test::read_file(dir.file("a.bak")), "text\r\n");
    struct stat st {};
    ::stat(dir.file("a.bak").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // as private as the file it backs up
    // A second backup of the same file reuses its name and is listed once.
    EXPECT_EQ(make_backup(list, source, lines, ReadWriteSettings{}, TextFlags{}, {source}).name,
              dir.file("a.bak"));
    EXPECT_EQ(list.entries.size(), 1u);
    // An empty result from delete_backups means no file failed to be removed.
    EXPECT_TRUE(delete_backups(list, false).empty());
    EXPECT_NE(::access(dir.file("a.bak").c_str(), F_OK), 0);
}

TEST(Backups, KeptWithOptionK) {
    TempDir dir;
    BackupList list;
    VectorLines lines(Lines{"text"});
    // The source file does not exist; the backup is written from the lines alone.
    ASSERT_FALSE(
        make_backup(list, dir.file("a.c"), lines, ReadWriteSettings{}, TextFlags{}, {}).failed());
    EXPECT_TRUE(delete_backups(list, true).empty());
    EXPECT_EQ(::access(dir.file("a.bak").c_str(), F_OK), 0);
}

TEST(Backups, NeverTakeAnotherFilesName) {
    TempDir dir;
    BackupList list;
    VectorLines lines(Lines{"text"});
    // a.c and a.h would share a.bak.
    EXPECT_EQ(make_backup(list, dir.file("a.c"), lines, ReadWriteSettings{}, TextFlags{}, {}).name,
              dir.file("a.bak"));
    // a.bak is already listed for a.c, so a.h falls back to appending ".bak" to its full name.
    EXPECT_EQ(make_backup(list, dir.file("a.h"), lines, ReadWriteSettings{}, TextFlags{}, {}).name,
              dir.file("a.h.bak"));
    // A user's own b.bak stays untouched, and so does the file of an open window.
    test::write_file(dir.file("b.bak"), "mine");
    EXPECT_EQ(make_backup(list, dir.file("b.c"), lines, ReadWriteSettings{}, TextFlags{}, {}).name,
              dir.file("b.c.bak"));
    EXPECT_EQ(test::read_file(dir.file("b.bak")), "mine");
    // c.bak is the file of an open window, so it is passed over like an existing file.
    EXPECT_EQ(choose_backup_name(list, dir.file("c.c"), {dir.file("c.bak")}), dir.file("c.c.bak"));
    // Both names taken: no backup rather than a lost file.
    test::write_file(dir.file("d.bak"), "mine");
    test::write_file(dir.file("d.c.bak"), "mine too");
    BackupResult refused =
        make_backup(list, dir.file("d.c"), lines, ReadWriteSettings{}, TextFlags{}, {});
    // With both a.bak-style names already present, the backup fails with EEXIST and writes nothing
    // over them.
    EXPECT_EQ(refused.error, EEXIST);
    EXPECT_EQ(test::read_file(dir.file("d.c.bak")), "mine too");
    // A listed backup later saved as a file of its own is not deleted at exit.
    forget_backup(list, dir.file("a.bak"));
    delete_backups(list, false);
    EXPECT_EQ(::access(dir.file("a.bak").c_str(), F_OK), 0);
    // a.h.bak is still listed, so it is deleted, while the forgotten a.bak stays.
    EXPECT_NE(::access(dir.file("a.h.bak").c_str(), F_OK), 0);
}

TEST(Backups, FailedBackupIsNotListed) {
    TempDir dir;
    BackupList list;
    VectorLines lines(Lines{"text"});
    BackupResult result =
        make_backup(list, dir.file("no/a.c"), lines, ReadWriteSettings{}, TextFlags{}, {});
    // The directory "no" does not exist, so the write fails and the result carries both the errno
    // and the message naming the backup's path.
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.message,
              "Error writing file \"" + dir.file("no/a.bak") + "\" (No such file or directory)");
    EXPECT_TRUE(list.entries.empty());
}

TEST(Backups, MessageShortensLongNames) {
    EXPECT_EQ(backup_message("a.bak"), "Backup \"a.bak\"");
    const std::string long_name(80, 'x');
    // The 80-character name is shown as "..." and its last 68 characters, which makes the whole
    // message 80 characters long.
    EXPECT_EQ(backup_message(long_name), "Backup \"..." + std::string(68, 'x') + "\"");
}

TEST(TempCopy, HoldsTheTextInAPrivateFile) {
    TempDir dir;
    VectorLines lines(Lines{"a", "b"});
    TextFlags flags;
    flags.line_end_seen = false;
    TempCopyResult copy =
        create_temp_copy(lines, ReadWriteSettings{}, flags, dir.path(), {2, 1, 0});
    ASSERT_EQ(copy.error, 0);
    EXPECT_EQ(copy.name.rfind(dir.path() + "/ko", 0), 0u);
    // The name is the directory, then "/ko", then six more characters: 9 beyond the directory
    // path.
    EXPECT_EQ(copy.name.size(), dir.path().size() + 9);
    // With line_end_seen false the last line gets no line end, so the file ends with "b".
    EXPECT_EQ(test::read_file(copy.name), "a\r\nb");
    // The position (2, 1) maps to byte offset 3, just past "a\r\n".
    EXPECT_EQ(copy.position_counter, 3);
    struct stat st {};
    ::stat(copy.name.c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(TempCopy, FallsBackToTheCurrentDirectory) {
    TempDir dir;
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    VectorLines lines(Lines{"a"});
    // The directory "missing" does not exist, so the copy goes to the current directory under a
    // relative name starting with "ko".
    TempCopyResult copy =
        create_temp_copy(lines, ReadWriteSettings{}, TextFlags{}, dir.file("missing"));
    EXPECT_EQ(copy.error, 0);
    EXPECT_EQ(copy.name.rfind("ko", 0), 0u);
    EXPECT_EQ(test::read_file(dir.file(copy.name)), "a\r\n");
    ASSERT_EQ(::chdir(cwd.c_str()), 0);
}

} // namespace
} // namespace ko::files
