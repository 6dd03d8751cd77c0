// Bytes of an outside file quoted in a message: control characters and stray bytes are shown,
// never sent to the terminal.

#include "platform/shown_bytes.hpp"

#include <gtest/gtest.h>

#include <string>

namespace ko::platform {
namespace {

TEST(ShownBytes, ControlCharactersAndStrayBytesAreWrittenOut) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"UP=KEY_UP", "UP=KEY_UP"},
        {"UP=\x1B[2J\x07", "UP=\\x1B[2J\\x07"},
        {std::string("a\0b\tc\r\n\x7F", 8), "a\\x00b\\x09c\\x0D\\x0A\\x7F"},
        // Whole UTF-8 characters stay; a C1 control character, a lone or cut byte does not.
        {"caf\xC3\xA9 \xE6\x97\xA5", "caf\xC3\xA9 \xE6\x97\xA5"},
        {"\xC2\x9B"
         "2J",
         "\\xC2\\x9B2J"},
        {"\x9B\xFF\xC3", "\\x9B\\xFF\\xC3"},
        // Shown once, it stays as it is.
        {"\\x1B", "\\x1B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(escape_control_bytes(c.in), c.out) << c.out;
        EXPECT_EQ(escape_control_bytes(c.out), c.out);
    }
}

} // namespace
} // namespace ko::platform
