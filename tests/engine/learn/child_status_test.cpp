// The message of a command that ended badly: the command as written, its status, and nothing
// for a good end or for the interactive shell.

#include "engine/learn/child_status.hpp"

#include <gtest/gtest.h>

namespace ko::engine {
namespace {

TEST(ChildStatus, NamesTheCommandAndItsStatus) {
    ChildRequest shell_part;
    shell_part.argv = {"/bin/sh", "-c", "make \"$0\"", "/tmp/a.c"};
    ChildRequest program;
    program.argv = {"lpr"};
    ChildRequest interactive;
    interactive.argv = {"/bin/bash"};
    interactive.interactive = true;
    ChildRequest long_part;
    long_part.argv = {"/bin/sh", "-c", "cc -o out " + std::string(100, 'x') + " main.c", "f"};
    struct Case {
        const ChildRequest* request;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {&shell_part, 2, "\"make \"$0\"\" ended with status 2"},
        {&shell_part, 0, ""},
        {&program, 1, "\"lpr\" ended with status 1"},
        {&interactive, 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(child_end_message(*c.request, c.status), c.message) << c.request->argv[0];
        const platform::Outcome end = child_end(*c.request, c.status);
        EXPECT_EQ(end.error, c.message.empty() ? 0 : kChildEndedBadly) << c.request->argv[0];
        EXPECT_EQ(end.message, c.message) << c.request->argv[0];
    }
    // A long command keeps its start, its end and the status within the message line.
    const std::string message = child_end_message(long_part, 127);
    EXPECT_LE(message.size(), 80u);
    EXPECT_TRUE(message.starts_with("\"cc -o out x")) << message;
    EXPECT_TRUE(message.ends_with("x main.c\" ended with status 127")) << message;
}

} // namespace
} // namespace ko::engine
