// Save-as and append of the shown file: the bytes on disk arrive unchanged, an existing file
// is replaced only when the user agrees, the shown file is never copied onto itself, and a
// failure leaves the target as it was with nothing left behind.

#include "hex/hex_file_copy.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>

#include "files/file_messages.hpp"
#include "hex_test_support.hpp"
#include "search_test_ui.hpp"

namespace ko::hex {
namespace {

using test::QueueUi;

struct HexFileCopyTest : ::testing::Test {
    ko::testing::TempDir dir;
    QueueUi ui;
    HexEditor hex;
    // Bytes of every value, longer than one copy chunk, so that chunk ends are crossed.
    const std::string content = test::counting_bytes(200 * 1024 + 17);
    std::string shown;

    void SetUp() override {
        shown = dir.write("shown.bin", content);
        ASSERT_TRUE(test::open_editor(hex, ui, shown));
    }
    ~HexFileCopyTest() override { hex_close(hex); }
    std::string path(const std::string& name) const { return dir.path() + "/" + name; }
    std::size_t entries() const {
        std::size_t n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path()))
            ++n;
        return n;
    }
};

TEST_F(HexFileCopyTest, SaveAsWritesTheBytesAndAsksBeforeReplacing) {
    ui.strings = {path("new.bin")};
    const HexFileCopyResult created = hex_copy_file(hex, false);
    EXPECT_TRUE(created.written);
    EXPECT_EQ(test::read_file(path("new.bin")), content);
    EXPECT_EQ(ui.last_message(), "\"" + path("new.bin").substr(0, 71) + "\" saved");

    // An existing file: "no" keeps it, "yes" replaces it and keeps its permission.
    const std::string old = dir.write("old.bin", "keep me");
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    ui.strings = {old};
    ui.questions = {kHexNo};
    EXPECT_FALSE(hex_copy_file(hex, false).written);
    EXPECT_EQ(test::read_file(old), "keep me");
    EXPECT_EQ(ui.asked.back(), "File already exists!\nOverwrite ?");
    ui.strings = {old};
    ui.questions = {kHexYes};
    EXPECT_TRUE(hex_copy_file(hex, false).written);
    EXPECT_EQ(test::read_file(old), content);
    struct stat st {};
    ASSERT_EQ(::stat(old.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // No staging file stays beside the targets.
    EXPECT_EQ(entries(), 3u);
}

TEST_F(HexFileCopyTest, SaveAsThroughALinkReplacesTheFileItPointsTo) {
    const std::string real = dir.write("real.bin", "old");
    ASSERT_EQ(::symlink(real.c_str(), path("link.bin").c_str()), 0);
    ui.strings = {path("link.bin")};
    ui.questions = {kHexYes};
    EXPECT_TRUE(hex_copy_file(hex, false).written);
    EXPECT_TRUE(std::filesystem::is_symlink(path("link.bin")));
    EXPECT_EQ(test::read_file(real), content);
}

TEST_F(HexFileCopyTest, AppendAddsTheBytesAtTheEnd) {
    const std::string target = dir.write("log.bin", "head:");
    ui.strings = {target, path("fresh.bin")};
    EXPECT_TRUE(hex_copy_file(hex, true).written);
    EXPECT_EQ(test::read_file(target), "head:" + content);
    EXPECT_EQ(ui.last_message(), "Appended to \"" + target.substr(0, 65) + "\"");
    EXPECT_TRUE(hex_copy_file(hex, true).written);
    EXPECT_EQ(test::read_file(path("fresh.bin")), content);
}

TEST_F(HexFileCopyTest, TheShownFileIsNeverCopiedOntoItself) {
    ui.strings = {shown};
    const HexFileCopyResult append = hex_copy_file(hex, true);
    EXPECT_FALSE(append.written);
    EXPECT_EQ(append.error, EINVAL);
    EXPECT_EQ(append.message, "You must enter a different name from the original !");
    EXPECT_EQ(ui.last_message(), append.message);
    EXPECT_EQ(ui.beeps, 1);

    // Saved under its own name the file already holds its bytes: nothing is rewritten.
    ui.strings = {shown};
    const HexFileCopyResult save = hex_copy_file(hex, false);
    EXPECT_TRUE(save.written);
    EXPECT_FALSE(save.failed());
    EXPECT_TRUE(save.same_file);
    EXPECT_EQ(test::read_file(shown), content);
}

TEST_F(HexFileCopyTest, RefusedTargetsAndCancelLeaveEverythingAsItWas) {
    std::filesystem::create_directory(path("folder"));
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    struct Case {
        std::string name;
        bool append;
        int error;           // 0: a cancel, which is no failure
        std::string message; // empty: nothing is said
    };
    const Case cases[] = {
        {path("folder"), false, EISDIR, "File \"" + path("folder") + "\": Is a directory"},
        {path("fifo"), true, files::kNotRegularError,
         "File \"" + path("fifo") + "\": Not a regular file"},
        {path("fifo"), false, files::kNotRegularError,
         "File \"" + path("fifo") + "\": Not a regular file"},
        {"\x1b", false, 0, ""},
        {"\x1b", true, 0, ""},
    };
    for (const Case& c : cases) {
        ui.messages.clear();
        ui.strings = {c.name};
        const HexFileCopyResult copy = hex_copy_file(hex, c.append);
        EXPECT_FALSE(copy.written) << c.name;
        EXPECT_EQ(copy.error, c.error) << c.name;
        EXPECT_EQ(copy.message, c.message) << c.name;
        EXPECT_EQ(ui.last_message(), c.message) << c.name;
    }
    EXPECT_EQ(entries(), 3u);
}

// A write that fails half-way (the file-size limit stops it after 100 KiB) leaves the target
// as it was: a replaced file keeps its old bytes, an appended one its old length, a new one
// does not appear, and no staging file stays behind.
TEST_F(HexFileCopyTest, AWriteFailingHalfWayLeavesTheTargetAsItWas) {
    const std::string kept = dir.write("kept.bin", "before");
    const std::string grown = dir.write("grown.bin", "before");
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 100 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    struct Case {
        std::string name;
        bool append;
    };
    const Case cases[] = {
        {kept, false}, {grown, true}, {path("absent.bin"), false}, {path("absent.bin"), true}};
    for (const Case& c : cases) {
        ui.strings = {c.name};
        ui.questions = {kHexYes};
        const HexFileCopyResult copy = hex_copy_file(hex, c.append);
        EXPECT_FALSE(copy.written) << c.name;
        EXPECT_EQ(copy.error, EFBIG) << c.name;
        EXPECT_EQ(copy.message, ui.last_message()) << c.name;
        EXPECT_EQ(ui.last_message().rfind("Error writing file", 0), 0u) << ui.last_message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(test::read_file(kept), "before");
    EXPECT_EQ(test::read_file(grown), "before");
    EXPECT_FALSE(std::filesystem::exists(path("absent.bin")));
    EXPECT_EQ(entries(), 3u);
}

// Esc during a long copy stops it between two chunks; the target is left as it was.
TEST_F(HexFileCopyTest, AnInterruptedCopyLeavesTheTargetAsItWas) {
    struct NamingUi final : testing::SearchTestUi {
        std::string name;
        bool ask_file_name(const std::string&, std::string& answer) override {
            answer = name;
            return true;
        }
    } stopping;
    stopping.interrupt_after = 1; // the second chunk is not copied
    stopping.yes_no_escape = kHexYes;
    const std::string kept = dir.write("kept.bin", "before");
    hex.ui = &stopping;
    for (const bool append : {false, true}) {
        stopping.name = kept;
        stopping.interrupt_checks = 0;
        const HexFileCopyResult copy = hex_copy_file(hex, append);
        EXPECT_FALSE(copy.written);
        EXPECT_EQ(copy.error, EINTR);
        EXPECT_EQ(copy.message, stopping.last_message());
        EXPECT_EQ(stopping.last_message(),
                  "Copy interrupted: \"" + kept.substr(0, 50) + "\" left as it was");
        EXPECT_EQ(test::read_file(kept), "before");
    }
    hex.ui = &ui;
    EXPECT_EQ(entries(), 2u);
}

} // namespace
} // namespace ko::hex
