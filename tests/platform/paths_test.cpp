// Paths and the whole-file replacement every writer of settings uses.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/atomic_file.hpp"
#include "platform/paths.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

namespace ko::platform {

using ::ko::testing::read_file;
namespace {

// A bare name's directory is "." and a name right under the root keeps "/" as its directory, while
// a trailing slash leaves the directory without it and an empty base name.
TEST(Paths, DirectoryAndBaseName) {
    const struct {
        const char* path;
        const char* directory;
        const char* base;
    } cases[] = {
        {"a.txt", ".", "a.txt"},
        {"/a.txt", "/", "a.txt"},
        {"/tmp/x/a.txt", "/tmp/x", "a.txt"},
        {"x/", "x", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(directory_of(c.path), c.directory) << c.path;
        EXPECT_EQ(base_name_of(c.path), c.base) << c.path;
    }
}

// The chain two → one → real.txt mixes an absolute and a relative link, the relative one resolved
// in its link's folder; for the loop only a non-empty end is required, and a path that is no link
// comes back unchanged.
TEST(Paths, LinkTargetFollowsChainsToFilesNotMadeYetAndStopsAtLoops) {
    ko::testing::TempDir dir;
    const std::string file = dir.file("real.txt");
    ASSERT_EQ(::symlink("real.txt", dir.file("one").c_str()), 0);
    ASSERT_EQ(::symlink((dir.path() + "/one").c_str(), dir.file("two").c_str()), 0);
    EXPECT_EQ(link_target(dir.file("two")), dir.path() + "/real.txt"); // real.txt not made yet
    ASSERT_EQ(::symlink("loop_b", dir.file("loop_a").c_str()), 0);
    ASSERT_EQ(::symlink("loop_a", dir.file("loop_b").c_str()), 0);
    const std::string end = link_target(dir.file("loop_a")); // ends, whatever it names
    EXPECT_FALSE(end.empty());
    EXPECT_EQ(link_target(dir.file("plain")), dir.file("plain"));
}

// Writing through the link must change the target, keep the link, give the target mode 0640 and
// leave exactly two entries, target and link, so no temporary stays behind.
TEST(AtomicFile, ReplacesThroughALinkWithTheModeAndLeavesNoTemporary) {
    ko::testing::TempDir dir;
    dir.write("target", "old");
    ASSERT_EQ(::symlink("target", dir.file("link").c_str()), 0);
    ASSERT_TRUE(replace_file_atomically(dir.file("link"), "new text", 0640));
    EXPECT_EQ(read_file(dir.file("target")), "new text");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link"))); // the link stays a link
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("target").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

// Both failures report false; after the second the folder still holds only "keep" and
// "a_directory", so the temporary written before the failed rename was deleted.
TEST(AtomicFile, AFailedReplacementKeepsTheOldFile) {
    ko::testing::TempDir dir;
    dir.write("keep", "old");
    // A directory where the temporary file would go cannot take it: nothing changes.
    EXPECT_FALSE(replace_file_atomically(dir.file("missing/keep"), "new", 0600));
    EXPECT_EQ(read_file(dir.file("keep")), "old");
    // Renaming over a directory fails after the temporary was written: it is removed again.
    std::filesystem::create_directory(dir.file("a_directory"));
    dir.write("a_directory/inside", "x");
    EXPECT_FALSE(replace_file_atomically(dir.file("a_directory"), "new", 0600));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              2);
}

} // namespace
} // namespace ko::platform
