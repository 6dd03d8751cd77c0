// The text of a script file: the forms editors save text in, told apart from bytes as they
// stand and decoded to the UTF-8 the same script would have been saved as.
#include "keys/script_text.hpp"

#include <gtest/gtest.h>

#include <cerrno>

namespace ko::keys {
namespace {

std::string utf16le(const std::u16string& text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

std::string utf16be(const std::u16string& text) {
    std::string bytes;
    for (const char16_t c : text) {
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return bytes;
}

TEST(ScriptText, FormsAreDecoded) {
    const std::u16string script = u"\"\u00e9\U0001F600\r\n!save\r\n";
    const std::string expected = "\"\xC3\xA9\xF0\x9F\x98\x80\r\n!save\r\n";
    struct Case {
        const char* name;
        std::string bytes;
        ScriptForm form;
        std::string text;
    };
    const Case cases[] = {
        {"plain", "\"x\n", ScriptForm::Plain, "\"x\n"},
        {"UTF-8 mark", "\xEF\xBB\xBF\"x\n", ScriptForm::Utf8Marked, "\"x\n"},
        {"LE mark", "\xFF\xFE" + utf16le(script), ScriptForm::Utf16Le, expected},
        {"BE mark", "\xFE\xFF" + utf16be(script), ScriptForm::Utf16Be, expected},
        {"LE unmarked", utf16le(u"\"ab\r\n"), ScriptForm::Utf16Le, "\"ab\r\n"},
        {"BE unmarked", utf16be(u"\"ab\n"), ScriptForm::Utf16Be, "\"ab\n"},
        // A learn file that only types has zeros at every second byte but no line end.
        {"typing learn file", std::string("a\0b\0", 4), ScriptForm::Plain,
         std::string("a\0b\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(script_form(c.bytes), c.form);
        const ScriptText decoded = decode_script_text(c.bytes);
        ASSERT_FALSE(decoded.failed()) << decoded.message;
        EXPECT_EQ(decoded.text, c.text);
    }
}

TEST(ScriptText, BrokenUtf16IsRefused) {
    const std::string odd("\xFF\xFE\"\0x", 5);
    const std::string lone_high =
        "\xFF\xFE" + utf16le(u"\"") + std::string("\x00\xD8", 2) + utf16le(u"\n");
    const std::string lone_low = "\xFF\xFE" + std::string("\x00\xDC", 2);
    for (const std::string& bytes : {odd, lone_high, lone_low}) {
        const ScriptText decoded = decode_script_text(bytes);
        EXPECT_EQ(decoded.error, EILSEQ);
        EXPECT_NE(decoded.message.find("UTF-16"), std::string::npos) << decoded.message;
    }
}

} // namespace
} // namespace ko::keys
