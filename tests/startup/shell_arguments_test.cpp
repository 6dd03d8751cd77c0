// Shell habits on the command line become the program's own options; names that exist as
// typed are never taken apart.

#include "startup/shell_arguments.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ko::startup {
namespace {

TEST(ShellArguments, HabitsBecomeOptions) {
    const std::set<std::string> files = {"f", "g", "a:1", "dir/x.c"};
    const auto exists = [&](const std::string& name) { return files.count(name) > 0; };
    const struct {
        std::vector<std::string> given;
        std::vector<std::string> expected;
        bool standard_input;
        bool version;
    } cases[] = {
        {{"ko", "+12", "f"}, {"ko", "-l12", "f"}, false, false},
        {{"ko", "+12:7", "f"}, {"ko", "-l12,7", "f"}, false, false},
        {{"ko", "f:12"}, {"ko", "f", "-l12"}, false, false},
        {{"ko", "dir/x.c:3:9"}, {"ko", "dir/x.c", "-l3,9"}, false, false},
        // Only the first file takes a position; a later one is opened by its name.
        {{"ko", "f:2", "g:3"}, {"ko", "f", "-l2", "g"}, false, false},
        // A file of that very name exists, or the part before the colon does not.
        {{"ko", "a:1"}, {"ko", "a:1"}, false, false},
        {{"ko", "h:4"}, {"ko", "h:4"}, false, false},
        {{"ko", "f:x"}, {"ko", "f:x"}, false, false},
        {{"ko", "+x", "f"}, {"ko", "+x", "f"}, false, false},
        {{"ko", "-"}, {"ko"}, true, false},
        {{"ko", "--help"}, {"ko", "-h"}, false, false},
        {{"ko", "--version"}, {"ko"}, false, true},
        // Batch runs read "-" themselves, and their script is no file to edit.
        {{"ko", "-x", "s:1", "-"}, {"ko", "-x", "s:1", "-"}, false, false},
        // Behind -s everything is one name, as typed.
        {{"ko", "-s", "+3", "f:1"}, {"ko", "-s", "+3", "f:1"}, false, false},
        // Behind -- every argument is a name, as typed; "-" is still standard input.
        {{"ko", "--", "+3", "f:1", "--help", "-"},
         {"ko", "--", "+3", "f:1", "--help"},
         true,
         false},
        {{"ko", "-x", "s", "--", "-", "-x"}, {"ko", "-x", "s", "--", "-", "-x"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given[1]);
        const ShellArguments out = shell_arguments(c.given, exists);
        EXPECT_EQ(out.argv, c.expected);
        EXPECT_EQ(out.standard_input, c.standard_input);
        EXPECT_EQ(out.version, c.version);
    }
}

TEST(ShellArguments, VersionNamesTheWindowFrontEndsQtWhenThere) {
    EXPECT_EQ(version_text("ko", ""), "ko 5.0 (Linux edition)\n");
    EXPECT_EQ(version_text("ya", "6.4.2"), "ya 5.0 (Linux edition)\nwindow front end: Qt 6.4.2\n");
}

} // namespace
} // namespace ko::startup
