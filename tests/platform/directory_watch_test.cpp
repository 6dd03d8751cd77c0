// The folder watch: what another program does in a watched folder is reported, nothing is
// reported for a folder no longer watched, and a folder deleted and made again is watched again.
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>

#include "platform/directory_watch.hpp"
#include "support/temp_dir.hpp"

namespace ko::platform {
namespace {

// Whether the watch reports something within a second.
bool reported(DirectoryWatch& watch) {
    // Waits up to 1000 ms for the watch's descriptor to become readable; a timeout or poll error
    // counts as nothing reported, otherwise drain reads the events and its result is the answer.
    pollfd ready{watch.fd(), POLLIN, 0};
    if (::poll(&ready, 1, 1000) <= 0) return false;
    return watch.drain();
}

// The cases act on one file in order, each starting from the state the last one left, and after
// each a second drain must find nothing, so one drain reads everything an act caused.
TEST(DirectoryWatch, ReportsWhatOthersDoToTheFilesOfAWatchedFolder) {
    testing::TempDir dir;
    const std::string file = dir.write("a.txt", "one\n");
    const struct {
        const char* what;
        std::function<void()> act;
    } cases[] = {
        {"written in place", [&] { dir.write("a.txt", "two\n"); }},
        {"replaced by a rename",
         [&] {
             const std::string fresh = dir.write("a.txt.new", "three\n");
             ASSERT_EQ(std::rename(fresh.c_str(), file.c_str()), 0);
         }},
        {"mode changed",
         [&] { std::filesystem::permissions(file, std::filesystem::perms::owner_read); }},
        {"deleted", [&] { ASSERT_EQ(std::remove(file.c_str()), 0); }},
        {"made again", [&] { dir.write("a.txt", "four\n"); }},
    };
    DirectoryWatch watch;
    // A negative descriptor means the watch could not be set up.
    ASSERT_GE(watch.fd(), 0) << "no inotify here";
    watch.watch({dir.path()});
    for (const auto& c : cases) {
        c.act();
        EXPECT_TRUE(reported(watch)) << c.what;
        EXPECT_FALSE(watch.drain()) << c.what << ": everything was read";
    }
}

TEST(DirectoryWatch, FolderLeftOutOrDeletedAndMadeAgain) {
    testing::TempDir dir;
    const std::string sub = dir.path() + "/sub";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    DirectoryWatch watch;
    ASSERT_GE(watch.fd(), 0) << "no inotify here";
    watch.watch({sub});
    // Watching an empty list stops the watch on the folder, so the write that follows must go
    // unreported.
    watch.watch({});
    dir.write("sub/a.txt", "x");
    EXPECT_FALSE(reported(watch)) << "a folder no longer watched";

    watch.watch({sub});
    // The file is removed first because rmdir only removes an empty folder.
    ASSERT_EQ(std::remove((sub + "/a.txt").c_str()), 0);
    ASSERT_EQ(::rmdir(sub.c_str()), 0);
    EXPECT_TRUE(reported(watch)) << "the folder deleted";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    watch.watch({sub});
    dir.write("sub/b.txt", "y");
    EXPECT_TRUE(reported(watch)) << "the folder made again is watched again";
}

} // namespace
} // namespace ko::platform
