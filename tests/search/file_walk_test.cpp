// The directory walk on a small tree made for each test: order, hidden names, the
// subdirectory switch, links, special files and unreadable folders.

#include "search/file_walk.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ko::search {
namespace {

namespace fs = std::filesystem;

class FileWalkTest : public ::testing::Test {
  protected:
    ::ko::testing::TempDir scratch;
    fs::path root;

    void SetUp() override { root = scratch.path(); }
    void TearDown() override {
        // The folder goes with the fixture; a locked one inside it is opened first.
        std::error_code error;
        fs::permissions(root / "locked", fs::perms::owner_all, error);
    }
    void file(const std::string& name) {
        fs::create_directories((root / name).parent_path());
        std::ofstream(root / name) << "x\n";
    }
    // The files the walk yields, relative to the root.
    std::vector<std::string> walk(const std::string& directories, const std::string& types,
                                  bool subdirectories) {
        FileWalk w(directories, types, subdirectories);
        std::vector<std::string> found;
        std::string path;
        const std::string prefix = root.string() + "/";
        while (w.next(path) == WalkResult::file) {
            found.push_back(path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path);
            if (found.size() > 1000) break; // a loop would show as a list that never ends
        }
        return found;
    }
};

TEST_F(FileWalkTest, SubdirectoriesFollowTheirDirectoryAndHiddenNamesArePassedOver) {
    for (const char* name : {"b/2.c", "b/1.c", "a/x/deep.c", "a/top.c", "a/.hidden.c",
                             "a/.git/config.c", "c/other.txt", "top.c"})
        file(name);
    const std::string r = root.string();
    EXPECT_EQ(walk(r + "/a;" + r + "/b", "*.c", true),
              (std::vector<std::string>{"a/top.c", "a/x/deep.c", "b/1.c", "b/2.c"}));
    EXPECT_EQ(walk(r, "*.c", false), (std::vector<std::string>{"top.c"}));
    EXPECT_EQ(walk(r, "*.c", true),
              (std::vector<std::string>{"top.c", "a/top.c", "a/x/deep.c", "b/1.c", "b/2.c"}));
}

TEST_F(FileWalkTest, LinksToDirectoriesAreNotFollowedAndSpecialFilesNotYielded) {
    file("d/real.c");
    fs::create_directory_symlink("..", root / "d" / "loop");
    fs::create_directory_symlink(root / "d", root / "again");
    fs::create_symlink(root / "d" / "real.c", root / "d" / "link.c");
    fs::create_symlink(root / "missing", root / "d" / "dangling.c");
    ASSERT_EQ(mkfifo((root / "d" / "fifo.c").c_str(), 0600), 0);
    const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = (root / "d" / "sock.c").string();
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    socket_path.copy(address.sun_path, socket_path.size());
    ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(sock);
    EXPECT_EQ(walk(root.string(), "*.c", true), (std::vector<std::string>{"d/link.c", "d/real.c"}));
}

TEST_F(FileWalkTest, ADirectoryNamedTwiceIsWalkedOnce) {
    file("a/one.c");
    const std::string r = root.string();
    EXPECT_EQ(walk(r + "/a," + r + "/a/", "*", true), (std::vector<std::string>{"a/one.c"}));
}

TEST_F(FileWalkTest, UnreadableOrMissingDirectoriesArePassedOver) {
    file("locked/secret.c");
    file("open/seen.c");
    fs::permissions(root / "locked", fs::perms::none);
    const std::string r = root.string();
    const std::vector<std::string> found = walk(r + ";" + r + "/missing", "*.c", true);
    // Run as root, the locked folder can be read all the same.
    if (geteuid() == 0) {
        EXPECT_EQ(found, (std::vector<std::string>{"locked/secret.c", "open/seen.c"}));
    } else {
        EXPECT_EQ(found, (std::vector<std::string>{"open/seen.c"}));
    }
}

TEST_F(FileWalkTest, StopsWhenInterrupted) {
    file("a.c");
    FileWalk w(root.string(), "*", true);
    std::string path;
    EXPECT_EQ(w.next(path, [] { return true; }), WalkResult::interrupted);
}

TEST(FullDirectoryPath, RelativeNamesStartAtTheCurrentDirectory) {
    const std::string cwd = fs::current_path().string();
    EXPECT_EQ(full_directory_path("sub/"), cwd + "/sub");
    EXPECT_EQ(full_directory_path("/usr//"), "/usr");
    EXPECT_EQ(full_directory_path("/"), "/");
}

// The names found hold no "." or ".." steps: a file found under "." (the field's default) is
// named as when it is opened by its own name, so that it is one file, not two, to the windows
// and the file list.
TEST(FullDirectoryPath, DotStepsAreTakenOut) {
    const std::string cwd = fs::current_path().string();
    const std::string parent = fs::current_path().parent_path().string();
    const struct {
        const char* typed;
        std::string full;
    } cases[] = {
        {".", cwd},
        {"./", cwd},
        {"./sub/.", cwd + "/sub"},
        {"sub/../other", cwd + "/other"},
        {"..", parent},
        {"/usr/./lib/../share", "/usr/share"},
        {"/..", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(full_directory_path(c.typed), c.full) << c.typed;
}

} // namespace
} // namespace ko::search
