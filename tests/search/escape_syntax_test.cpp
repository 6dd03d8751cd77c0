#include "search/escape_syntax.hpp"

#include <gtest/gtest.h>

namespace ko::search {
namespace {

struct EscapeCase {
    const char* typed;
    std::string bytes;
};

TEST(EscapeSyntax, DecodesEveryForm) {
    const EscapeCase cases[] = {
        {"a\\tb", "a\tb"},
        {"\\r\\n\\b\\f\\v\\a", "\r\n\b\f\v\a"},
        {"\\x41", "A"},
        {"\\X4a", "J"},
        {"\\x4g", "\x04g"},
        {"\\x414", "A4"},  // at most two hexadecimal digits
        {"\\xg", "xg"},    // no digit: the backslash goes, the x stays
        {"\\101", "e"},    // decimal
        {"\\0101", "A"},   // octal
        {"\\01011", "A1"}, // at most three octal digits
        {"\\09", "\\09"},  // "\0" without an octal digit stays as written
        {"\\300", std::string(1, static_cast<char>(300 % 256))},
        {"\\q", "\\q"},
        {"\\\\", "\\"},
        {"\\\\t", "\\t"},
        {"end\\", "end\\"},
        {"\\00", std::string(1, '\0')},
        {"", ""},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(decode_escapes(c.typed), c.bytes) << c.typed;
    }
}

TEST(EscapeSyntax, LongFieldOfBackslashesHalves) {
    const std::string typed(255, '\\');
    // 127 pairs give one backslash each; the last one stands alone and stays.
    EXPECT_EQ(decode_escapes(typed), std::string(128, '\\'));
}

TEST(EscapeSyntax, EscapeDisplayFormDoublesControlBytes) {
    EXPECT_EQ(escape_display_form("a\tb\x01"), "a\x1bIb\x1b"
                                               "A");
    const std::string controls(255, '\x01');
    EXPECT_EQ(escape_display_form(controls).size(), 510u);
}

} // namespace
} // namespace ko::search
