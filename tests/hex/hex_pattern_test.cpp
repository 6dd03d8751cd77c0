/*
 * Tests convert_pattern, which turns text typed into the HEX or ASCII field into pattern bytes,
 * along with the message helpers and the option parser that judge its result. Each table row pairs
 * a typed text with the bytes and PatternError expected. A faulty row still expects the bytes
 * converted before the fault. Replacement rows are judged against a two-byte search pattern, and
 * option rows are judged with and without a marked block.
 */
#include "hex/hex_pattern.hpp"

#include <gtest/gtest.h>

namespace ko::hex {
namespace {

// One conversion row: the typed text, the field it was typed in, the bytes expected (only the part
// converted before the fault when error is set) and the expected fault.
struct ConversionCase {
    const char* typed;
    PatternField field;
    std::string bytes;
    PatternError error;
};

TEST(HexPattern, ConvertsTypedTextsOfBothFields) {
    using enum PatternField;
    using enum PatternError;
    // Worked rows: in "\\x30\\x41" the escapes first give the text "0A", which is then read as the
    // single byte 0x0A. "4142G" keeps "AB" before failing on G. "\\x1FF" takes only two hex
    // digits, so F stays a literal. "\\0777" is octal 511, which wraps to 0xFF. "\\300" and
    // "\\999" are read as decimal, as their expected bytes show.
    const ConversionCase cases[] = {
        {"0D0A", hex, "\r\n", none},
        {"0d0a", hex, "\r\n", none},
        {"\\r\\n", ascii, "\r\n", none},
        {"\\x0D\\x0A", ascii, "\r\n", none},
        {"\\0015\\012", ascii, "\r\n", none},
        {"AB", ascii, "AB", none},
        {"", hex, "", none},
        {"FF00", hex, std::string("\xFF\0", 2), none},
        // The text is escape-expanded before it is read as digit pairs.
        {"\\x30\\x41", hex, "\x0A", none},
        {"0D0", hex, "\r", odd_digits},
        {"0G", hex, "", non_hex_digit},
        {"41 42", hex, "A", non_hex_digit},
        {"4142G", hex, "AB", non_hex_digit},
        {"\\0", hex, "", non_hex_digit}, // "\0" without octal digits stays as typed
        // A zero byte made by an escape does not end the pattern.
        {"a\\00b", ascii, std::string("a\0b", 3), none},
        // Escapes above 255 are taken modulo 256 in all three forms.
        {"\\0777", ascii, "\xFF", none},
        {"\\999", ascii, std::string(1, static_cast<char>(999 % 256)), none},
        {"\\300", ascii, std::string(1, static_cast<char>(300 % 256)), none},
        {"\\x1FF", ascii,
         "\x1F"
         "F",
         none},
    };
    // Each expectation streams the typed text, so a failing row names itself.
    for (const ConversionCase& c : cases) {
        const PatternBytes got = convert_pattern(c.typed, c.field);
        EXPECT_EQ(got.bytes, c.bytes) << c.typed;
        EXPECT_EQ(got.error, c.error) << c.typed;
    }
}

// Prompts answer in UTF-8: the ASCII field's characters are the Windows-1252 bytes the
// field shows, or the UTF-8 bytes when the bytes are a UTF-8 text's; an answer that is not
// valid UTF-8 holds its bytes already.
TEST(HexPattern, CharactersOfTheAsciiFieldBecomeBytes) {
    // utf8_bytes is passed as convert_pattern's third argument. refused is the code point reported
    // with PatternError::no_byte, and it is 0 otherwise.
    const struct {
        const char* typed;
        bool utf8_bytes;
        std::string bytes;
        PatternError error;
        char32_t refused;
    } cases[] = {
        {"caf\xC3\xA9", false, "caf\xE9", PatternError::none, 0},
        {"\xE2\x82\xAC\\x41", false,
         "\x80"
         "A",
         PatternError::none, 0},
        {"caf\xE9", false, "caf\xE9", PatternError::none, 0},
        {"a\xCE\xB1", false, "", PatternError::no_byte, U'\u03B1'},
        {"\xE6\x97\xA5", true, "\xE6\x97\xA5", PatternError::none, 0},
        {"caf\xC3\xA9", true, "caf\xC3\xA9", PatternError::none, 0},
    };
    // SCOPED_TRACE names the typed text on all three expectations of the row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        const PatternBytes got = convert_pattern(c.typed, PatternField::ascii, c.utf8_bytes);
        EXPECT_EQ(got.bytes, c.bytes);
        EXPECT_EQ(got.error, c.error);
        EXPECT_EQ(got.refused, c.refused);
    }
    // The code point is written as U+ and four hex digits, and the message points to the HEX
    // field.
    EXPECT_EQ(no_byte_pattern_message(U'\u03B1'),
              "U+03B1 has no byte in Windows-1252: give its bytes in the HEX field");
}

// search_pattern_message gives each PatternError its text, and none gives an empty string.
TEST(HexPattern, SearchMessagesNameTheFault) {
    EXPECT_EQ(search_pattern_message(convert_pattern("0D0", PatternField::hex).error),
              "Not an even number of digits!");
    EXPECT_EQ(search_pattern_message(convert_pattern("0G", PatternField::hex).error),
              "Non HEX digits in search string (switch to ASCII field)!");
    EXPECT_EQ(search_pattern_message(convert_pattern("0D0A", PatternField::hex).error), "");
}

// One replacement row; an empty message means the replacement is accepted.
struct ReplacementCase {
    const char* typed;
    PatternField field;
    std::string_view message;
};

TEST(HexPattern, ReplacementChecksRunInTheirOrder) {
    using enum PatternField;
    // The search pattern is two bytes long.
    const ReplacementCase cases[] = {
        {"4344", hex, ""},
        {"CD", ascii, ""},
        {"41", hex, "Replace string must have the same size as search string!"},
        {"414", hex, "Replace string must have the same size as search string!"},
        {"41424", hex, "Not an even number of digits !"},
        {"4G42", hex, "Non HEX digits in replace string (switch to ASCII field)!"},
        {"414243G", hex, "Non HEX digits in replace string (switch to ASCII field)!"},
        {"CDE", ascii, "Replace string must have the same size as search string!"},
        {"C", ascii, "Replace string must have the same size as search string!"},
        {"C\\0", ascii, "Replace string must have the same size as search string!"},
        {"C\\00", ascii, ""},
    };
    // The checks run in this order: non-hex digits first ("4G42" converts to no bytes yet names
    // the digit fault), then size, then odd digits. So "414" (one byte) fails on size and "41424"
    // (two bytes) on odd digits. "C\\0" keeps its backslash and is 3 bytes, while "C\\00" is C
    // plus a zero byte.
    for (const ReplacementCase& c : cases) {
        EXPECT_EQ(replacement_message(convert_pattern(c.typed, c.field), 2), c.message) << c.typed;
    }
}

// stored is the option text as kept, with b upper-cased to B. The three flags are the parsed
// options.
struct OptionsCase {
    const char* typed;
    bool block_marked;
    std::string message;
    std::string stored;
    bool replace_all, ask_each, in_block;
};

TEST(HexPattern, OptionsAreCheckedLetterByLetter) {
    const OptionsCase cases[] = {
        {"", false, "", "", false, false, false},
        {"*", false, "", "*", true, false, false},
        {"?", false, "", "?", false, true, false},
        {"b", true, "", "B", false, false, true},
        {"*b", true, "", "*B", true, false, true},
        {"B?", true, "", "B?", false, true, true},
        {"*?", true, "Use either ? OR *", "", false, false, false},
        {"?*", true, "Use either ? OR *", "", false, false, false},
        {"b", false, "First mark a block !", "", false, false, false},
        {"*B", false, "First mark a block !", "", false, false, false},
        {"x", true, "\"x\": Unknown option !", "", false, false, false},
        {"*q", true, "\"q\": Unknown option !", "", false, false, false},
    };
    // * sets replace_all, ? sets ask_each and b or B sets in_block. * and ? together are refused,
    // B needs a marked block, and an unknown letter is named even after valid ones.
    for (const OptionsCase& c : cases) {
        const OptionsCheck check = parse_search_options(c.typed, c.block_marked);
        EXPECT_EQ(check.message, c.message) << c.typed;
        // Refused rows check only the message, since no options are expected then.
        if (!c.message.empty()) continue;
        EXPECT_EQ(check.options.text, c.stored) << c.typed;
        EXPECT_EQ(check.options.replace_all, c.replace_all) << c.typed;
        EXPECT_EQ(check.options.ask_each, c.ask_each) << c.typed;
        EXPECT_EQ(check.options.in_block, c.in_block) << c.typed;
    }
}

} // namespace
} // namespace ko::hex
