#include "files/emergency_log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "files_test_support.hpp"

namespace ko::files {
namespace {

using test::TempDir;
using Names = std::vector<std::string>;

TEST(EmergencyLog, LinesGoToTheStateDirectoryMadeWhenMissing) {
    TempDir dir;
    const std::string log = dir.file("state/kowin/emergency.log");
    EXPECT_TRUE(append_emergency_log(log.c_str(), "/tmp/koabc123"));
    EXPECT_TRUE(append_emergency_log(log.c_str(), "/tmp/kodef456"));
    EXPECT_EQ(test::read_file(log), "/tmp/koabc123\n/tmp/kodef456\n");
    EXPECT_FALSE(append_emergency_log("", "/tmp/koabc123"));
}

TEST(EmergencyLog, PathFollowsXdgStateHomeThenHome) {
    const std::string state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("XDG_STATE_HOME", "/var/state", 1);
    ::setenv("HOME", "/home/u", 1);
    EXPECT_EQ(emergency_log_path(), "/var/state/kowin/emergency.log");
    ::setenv("XDG_STATE_HOME", "relative", 1); // not absolute: ignored
    EXPECT_EQ(emergency_log_path(), "/home/u/.local/state/kowin/emergency.log");
    ::unsetenv("XDG_STATE_HOME");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(emergency_log_path(), "");
    ::setenv("HOME", home.c_str(), 1);
    if (!state.empty()) ::setenv("XDG_STATE_HOME", state.c_str(), 1);
}

TEST(EmergencyLog, OnlyCopiesStillPresentAreListedAndKept) {
    TempDir dir;
    const std::string log = dir.file("emergency.log");
    const std::string kept = dir.file("ko000001");
    const std::string later = dir.file("ko000002");
    test::write_file(kept, "text");
    test::write_file(later, "more");
    test::write_file(log, kept + "\n" + dir.file("ko_gone") + "\n" + later + "\n" + kept + "\n" +
                              dir.path() + "\n\n");
    EXPECT_EQ(emergency_copies_present(log), (Names{kept, later}));
    EXPECT_EQ(test::read_file(log), kept + "\n" + later + "\n");
    EXPECT_EQ(emergency_copies_message({kept, later}),
              "Emergency copies of an earlier run: " + kept + " " + later);
    EXPECT_EQ(emergency_copies_message({kept}), "Emergency copy of an earlier run: " + kept);
    EXPECT_EQ(emergency_copies_message({}), "");

    // Once the user removed them, the log goes too.
    std::filesystem::remove(kept);
    std::filesystem::remove(later);
    EXPECT_TRUE(emergency_copies_present(log).empty());
    EXPECT_FALSE(std::filesystem::exists(log));
    EXPECT_TRUE(emergency_copies_present(log).empty());
}

} // namespace
} // namespace ko::files
