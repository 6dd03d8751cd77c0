/*
 * Checks that the terminal-mode display probe counts an unset or empty DISPLAY or WAYLAND_DISPLAY
 * as no display, and that the -tty argument sets force_terminal while a plain file argument leaves
 * it false.
 */
#include <gtest/gtest.h>

#include "frontend/term/terminal_mode.hpp"
#include "startup/run_program.hpp"
#include "startup_test_helpers.hpp"

namespace ko::startup::testing {
namespace {

TEST(TerminalOption, NoDisplayWhenNeitherVariableIsSet) {
    EnvGuard env;
    env.unset("DISPLAY");
    env.unset("WAYLAND_DISPLAY");
    EXPECT_TRUE(term::no_display());
    env.set("DISPLAY", "");
    EXPECT_TRUE(term::no_display()); // set but empty is no display
    // WAYLAND_DISPLAY alone is enough here, with DISPLAY still set but empty.
    env.set("WAYLAND_DISPLAY", "wayland-0");
    EXPECT_FALSE(term::no_display());
    env.unset("WAYLAND_DISPLAY");
    env.set("DISPLAY", ":0");
    EXPECT_FALSE(term::no_display());
}

TEST(TerminalOption, TtyForcesTheTerminal) {
    ArgumentEnvironment environment;
    StartupOptions options;
    const char* argv[] = {"ko", "-tty", "a.txt"};
    // Both argument lists return -1 from handle_arguments, so only force_terminal tells them
    // apart.
    EXPECT_EQ(handle_arguments(3, argv, ArgumentHooks{}, options), -1);
    EXPECT_TRUE(options.force_terminal);
    StartupOptions plain;
    const char* argv_plain[] = {"ko", "a.txt"};
    EXPECT_EQ(handle_arguments(2, argv_plain, ArgumentHooks{}, plain), -1);
    EXPECT_FALSE(plain.force_terminal);
}

} // namespace
} // namespace ko::startup::testing
