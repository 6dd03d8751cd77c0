/*
 * Tests the reader and writer of registry text: bracketed key lines under HKEY_CURRENT_USER, each
 * followed by "name"=value lines holding a quoted string or a hex dword. parse_registry builds a
 * RegistryImage of keys with their values, find_key and find_value look them up, with find_value
 * ignoring the case of names, and format_registry writes an image back as text. The tests build
 * their text inline, check which lines are taken and how repeated names merge, and check that
 * written output parses back to the same written text.
 */
#include "platform/registry_file.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ko::platform {
namespace {

const std::string kSection = "[HKEY_CURRENT_USER\\Software\\kowin\\Screen]\n";

TEST(RegistryFile, ReadsOneValueLine) {
    struct Case {
        const char* line;
        std::uint32_t type; // REG_NONE: the line is skipped
        const char* text;
        std::uint32_t number;
    };
    // Accepted strings unescape \", \\, \n and \r, so the third line yields a quote, a backslash
    // followed by n, a newline and a carriage return; dwords take hex digits after "dword:" in any
    // case, with blanks around the line. An empty, signed or 0x-prefixed dword, an unclosed or
    // doubled string, \t, hex(2), blanks around "=", an empty or unquoted name and "-" each get
    // the line skipped.
    const Case cases[] = {
        {R"("A"="plain")", REG_SZ, "plain", 0},
        {R"("A"="")", REG_SZ, "", 0},
        {R"("A"="q\"b\\n\nr\r")", REG_SZ, "q\"b\\n\nr\r", 0},
        {R"("A"=dword:ffffffff)", REG_DWORD, "", 0xffffffff},
        {R"("A"=DWORD:1)", REG_DWORD, "", 1},
        {"  \"A\"=dword:0000002a  \t", REG_DWORD, "", 42},
        {R"("A"=dword:)", REG_NONE, "", 0},
        {R"("A"=dword:-1)", REG_NONE, "", 0},
        {R"("A"=dword:0x10)", REG_NONE, "", 0},
        {R"("A"="open)", REG_NONE, "", 0},
        {R"("A"="x" "y")", REG_NONE, "", 0},
        {R"("A"="tab\t")", REG_NONE, "", 0},
        {R"("A"=hex(2):41,00)", REG_NONE, "", 0},
        {R"("A" = "spaced")", REG_NONE, "", 0},
        {R"(""="no name")", REG_NONE, "", 0},
        {R"(A="unquoted name")", REG_NONE, "", 0},
        {R"("A"=-)", REG_NONE, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        RegistryImage image = parse_registry(kSection + c.line + "\n");
        // The key line is kept even when its only value line is skipped.
        ASSERT_EQ(image.keys.size(), 1u);
        const RegValue* value = find_value(image.keys[0], "a");
        if (c.type == REG_NONE) {
            EXPECT_EQ(value, nullptr);
            continue;
        }
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->data.type, c.type);
        EXPECT_EQ(value->data.text, c.text);
        EXPECT_EQ(value->data.number, c.number);
    }
}

// Whatever the file holds, what the program writes back reads as the same values.
// A file edited by hand may come back with a UTF-8 byte-order mark before its first key.
TEST(RegistryFile, AByteOrderMarkDoesNotHideTheFirstKey) {
    const RegistryImage image =
        parse_registry("\xEF\xBB\xBF" + kSection + "\"Show\"=dword:00000003\n");
    const RegKey* key = find_key(image, "Software\\kowin\\Screen");
    ASSERT_NE(key, nullptr);
    const RegValue* value = find_value(*key, "Show");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->data.number, 3u);
}

// A key named again (in any case) gathers its values in one place; a value named again keeps
// its first place and takes the last data.
TEST(RegistryFile, KeysAndValuesNamedTwiceAreOne) {
    const RegistryImage image = parse_registry("[HKEY_CURRENT_USER\\Software\\kowin\\Cursor]\n"
                                               "\"InsertWidth\"=dword:00000001\n"
                                               "\"ReplaceWidth\"=dword:00000002\n" +
                                               kSection +
                                               "\"FaceName\"=\"Arial\"\n"
                                               "[hkey_current_user\\software\\KOWIN\\cursor]\n"
                                               "\"insertwidth\"=dword:00000003\n"
                                               "\"InsertHeight\"=dword:00000004\n");
    // The repeated Cursor key keeps its first spelling and place; "insertwidth" overwrites the
    // data of InsertWidth with 3 but keeps its name and first slot, and InsertHeight is appended
    // as the third value.
    ASSERT_EQ(image.keys.size(), 2u);
    EXPECT_EQ(image.keys[0].path, "Software\\kowin\\Cursor");
    ASSERT_EQ(image.keys[0].values.size(), 3u);
    EXPECT_EQ(image.keys[0].values[0].name, "InsertWidth");
    EXPECT_EQ(image.keys[0].values[0].data.number, 3u);
    EXPECT_EQ(image.keys[0].values[1].data.number, 2u);
    EXPECT_EQ(image.keys[0].values[2].name, "InsertHeight");
    EXPECT_EQ(image.keys[1].values.size(), 1u);
}

TEST(RegistryFile, WrittenBackReadsTheSame) {
    const std::string pieces[] = {kSection,
                                  "[HKEY_CURRENT_USER\\Software\\kowin\\Cursor]\n",
                                  "[HKEY_CURRENT_USER\\]\n",
                                  "\"Show\"=dword:00000003\n",
                                  "\"FaceName\"=\"Courier New\"\n",
                                  "\"x\"=\"a\\\\b\\\"c\"\n",
                                  "\"",
                                  "=",
                                  "dword:",
                                  "\\",
                                  "\n",
                                  "\r\n",
                                  "[",
                                  "]",
                                  "\"n\\n\"=\"v\\r\"\n",
                                  std::string("\0\xff\x01", 3),
                                  ";comment\n",
                                  "[HKEY_CURRENT_USER\\a\\b]"};
    // A fixed seed makes the 300 random texts the same on every run, so a failing text comes back
    // each time.
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        for (int i = 0; i < 40; ++i)
            text += pieces[pick(random)];
        RegistryImage image = parse_registry(text);
        std::string written = format_registry(image);
        // The first parse may drop or merge lines, so only the written text must be a fixed point:
        // parsing and writing it again must give it unchanged.
        EXPECT_EQ(format_registry(parse_registry(written)), written) << text;
    }
}

} // namespace
} // namespace ko::platform
