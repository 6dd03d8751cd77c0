// The probe of the X display before the window system starts.

#include "startup/display_probe.hpp"

#include <gtest/gtest.h>

#include "startup_test_helpers.hpp"
#include "x_session.hpp"

namespace ko::startup {
namespace {

// Local names (":N", ":N.S", "unix:N") map to /tmp/.X11-unix/XN with the screen dropped. Named
// hosts, including localhost, give "", and so do names with no number, a non-digit number or seven
// digits.
TEST(DisplayProbe, LocalDisplayNamesGiveTheirSocket) {
    struct Case {
        const char* display;
        const char* socket;
    };
    const Case cases[] = {
        {":0", "/tmp/.X11-unix/X0"},
        {":12.1", "/tmp/.X11-unix/X12"},
        {"unix:3", "/tmp/.X11-unix/X3"},
        {"host:10.0", ""},
        {"localhost:10.0", ""},
        {"", ""},
        {":", ""},
        {":x", ""},
        {"0", ""},
        {":1234567", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(x_display_socket(c.display), c.socket) << c.display;
}

// An empty name, a name without a colon and a non-numeric display are unreachable. A display on
// another host counts as reachable here without any local socket.
TEST(DisplayProbe, OnlyAnsweringLocalDisplaysAndOtherHostsCount) {
    EXPECT_FALSE(x_display_reachable(""));
    EXPECT_FALSE(x_display_reachable("nonsense"));
    EXPECT_FALSE(x_display_reachable(":x"));
    EXPECT_TRUE(x_display_reachable("otherhost:10.0"));
    // A display number no server uses.
    for (int n = 7000; n < 7100; ++n) {
        if (!testing::file_exists("/tmp/.X11-unix/X" + std::to_string(n))) {
            EXPECT_FALSE(x_display_reachable(":" + std::to_string(n)));
            break;
        }
    }
    // The rest needs a real server, so the test is skipped without Xvfb.
    if (testing::find_on_path("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    testing::XServer server;
    ASSERT_FALSE(server.display().empty());
    EXPECT_TRUE(x_display_reachable(server.display()));
}

TEST(DisplayProbe, ProgramOnAnUnreachableDisplayWithoutTerminalSaysSo) {
    const std::string program = testing::program_binary();
    if (!testing::file_exists(program)) GTEST_SKIP() << "no program at " << program;
    testing::TempDir dir;
    std::string display;
    // Picks an unused display number the same way as the test above.
    for (int n = 7000; n < 7100 && display.empty(); ++n) {
        if (!testing::file_exists("/tmp/.X11-unix/X" + std::to_string(n)))
            display = ":" + std::to_string(n);
    }
    // WAYLAND_DISPLAY and QT_QPA_PLATFORM are emptied so only DISPLAY is left to try. The settings
    // and home point into the temporary directory, and the program's output goes to the log file.
    const pid_t pid = testing::spawn({program, dir.write("a.txt", "x\r\n")},
                                     {{"DISPLAY", display},
                                      {"WAYLAND_DISPLAY", ""},
                                      {"QT_QPA_PLATFORM", ""},
                                      {"KO_CFG", dir.path()},
                                      {"HOME", dir.path()}},
                                     dir.path(), dir.file("log"));
    // wait_for_exit is given 20 as its limit. An empty result means the program did not end within
    // it.
    const std::optional<int> status = testing::wait_for_exit(pid, 20);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    std::ifstream in(dir.file("log"));
    std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A build without the window front end never looks at the display.
    EXPECT_TRUE(log ==
                    "ko: the display \"" + display +
                        "\" cannot be reached and there is no terminal to show the editor on\n" ||
                log == "ko: no display and no terminal to show the editor on (DISPLAY and "
                       "WAYLAND_DISPLAY are not set; standard input and output are no terminal)\n")
        << log;
}

} // namespace
} // namespace ko::startup
