/*
 * Tests the parser of term.cod terminal sections. parse_terminal_file takes the whole file text
 * and a terminal name, finds the names line that lists that name as a field between | signs, and
 * fills a TerminalParse with that section's key entries and its screen output strings. On a format
 * error the returned Outcome carries status 1 and an exact message, which the tests compare word
 * for word. The tests also pin the limits on entry count, sequence length and line length, the
 * ordering of the entries, and how numeric codes are read.
 */
#include "keys/terminal_table.hpp"

#include <gtest/gtest.h>

#include "keys/key_codes.hpp"

namespace ko::keys {
namespace {

// The message is checked only when the status is 1, and the entry count only when it is 0.
struct SectionCase {
    const char* what;
    const char* content;
    const char* name;
    int status;
    const char* message; // expected message when status is 1
    std::size_t entries;
};

TEST(TerminalTableParse, FindsTheSectionAndReportsEveryError) {
    // 3000 characters exceeds the accepted line length; on the names line this gives the names
    // error, and on a line before the section the line-too-long error.
    const std::string long_line(3000, 'x');
    const std::string long_names = long_line + "|ibm\nKEY_UP=0048:\n";
    const std::string long_before = long_line + "\nibm\nKEY_UP=0048:\n";
    // 231 entries of 300=41: give "Too many key definitions", while the 230 in enough all fit.
    std::string many = "ibm\n";
    for (int i = 0; i < 231; ++i)
        many += "300=41:\n";
    std::string enough = "ibm\n";
    for (int i = 0; i < 230; ++i)
        enough += "300=41:\n";
    // 162 hex digits make 81 bytes, one more than the 160 digits (80 bytes) that max_seq shows are
    // accepted.
    const std::string long_seq = "ibm\nKEY_UP=" + std::string(162, '4') + ":\n";
    const std::string max_seq = "ibm\nKEY_UP=" + std::string(160, '4') + ":\n";
    // The error quotes only the start of the entry: KEY_UP= and 23 digits, 30 characters in all.
    const std::string long_seq_message =
        "Keyboard table for this terminal has bad format (KEY_UP=" + std::string(23, '4') + ")";

    // Unknown key names and code 0 are skipped without error, while bad hex, an odd digit count, a
    // missing colon or stray words fail, with a line end shown as \x0A in the message.
    const SectionCase cases[] = {
        {"field of its own", "pc|ibm|x\nKEY_UP=0048:\n", "ibm", 0, "", 1},
        {"part of a name", "ibmpc\nKEY_UP=0048:\n", "ibm", 1, "Terminal ibm unknown !", 0},
        {"commented names line", "#ibm\nKEY_UP=0048:\n", "ibm", 1, "Terminal ibm unknown !", 0},
        {"later section", "vt100\nKEY_UP=1B5B41:\nibm\nKEY_UP=0048: KEY_DOWN=0050:\n", "ibm", 0, "",
         2},
        {"ends at next names line", "ibm\nKEY_UP=0048:\nvt100\nKEY_UP=1B5B41:\n", "ibm", 0, "", 1},
        {"empty section", "ibm\nvt100\nKEY_UP=1B5B41:\n", "ibm", 0, "", 0},
        {"CR LF lines", "ibm\r\nKEY_UP=0048:\r\nKEY_DOWN=0050:\r\n", "ibm", 0, "", 2},
        {"unknown key name skipped", "ibm\nKEY_XYZ=4142: KEY_UP=0048:\n", "ibm", 0, "", 1},
        {"misspelt name skipped", "ibm\nKEY_UPPER=4142:\n", "ibm", 0, "", 0},
        {"numeric codes", "ibm\n259=0048: 0x104=0050: 0405=41:\n", "ibm", 0, "", 3},
        {"zero code skipped", "ibm\n0=41:\n", "ibm", 0, "", 0},
        {"bad pair", "ibm\nKEY_UP=00G8:\n", "ibm", 1,
         "Keyboard table for this terminal has bad format (KEY_UP=00G8:\\x0A)", 0},
        {"odd digits", "ibm\nKEY_UP=004:\n", "ibm", 1,
         "Keyboard table for this terminal has bad format (KEY_UP=004:\\x0A)", 0},
        {"missing colon at end", "ibm\nKEY_UP=0048", "ibm", 1,
         "Keyboard table for this terminal has bad format (KEY_UP=0048)", 0},
        {"garbage mid-line", "ibm\nKEY_UP=0048: junk\n", "ibm", 1,
         "Keyboard table for this terminal has bad format (junk\\x0A)", 0},
        {"entry without = on a line of its own", "ibm\nKEY_UP=0048:\nKEY_DOWN 0050:\n", "ibm", 1,
         "file term.cod, line 3: entry KEY_DOWN has no = sign", 0},
        {"first entry without =", "ibm\n27 1B:\n", "ibm", 1,
         "file term.cod, line 2: entry 27 has no = sign", 0},
        {"names line with a number ends the list", "ibm\nKEY_UP=0048:\n3151|ibm3151\n", "ibm", 0,
         "", 1},
        {"undefined screen function", "ibm\n-2=41:\n", "ibm", 1, "Undefined screen function (2)",
         0},
        {"too many", many.c_str(), "ibm", 1, "Too many key definitions", 0},
        {"230 fit", enough.c_str(), "ibm", 0, "", 230},
        {"81 bytes", long_seq.c_str(), "ibm", 1, long_seq_message.c_str(), 0},
        {"80 bytes", max_seq.c_str(), "ibm", 0, "", 1},
        {"names line too long", long_names.c_str(), "ibm", 1,
         "Terminal name(s) in keyboard table too long", 0},
        {"line too long", long_before.c_str(), "ibm", 1,
         "The keyboard table for this terminal has a bad format (line too long)", 0},
        {"name at end without line end", "ibm", "ibm", 1, "Terminal ibm unknown !", 0},
        {"empty name never matches an empty line", "\n\nKEY_UP=0048:\n", "", 1,
         "Terminal  unknown !", 0},
    };
    // A fresh TerminalParse for each case keeps entries from earlier cases out of the count.
    for (const SectionCase& c : cases) {
        TerminalParse parsed;
        const platform::Outcome r = parse_terminal_file(c.content, c.name, parsed);
        EXPECT_EQ(r.error, c.status) << c.what << ": " << r.message;
        if (c.status != 0)
            EXPECT_EQ(r.message, c.message) << c.what;
        else
            EXPECT_EQ(parsed.table.entries.size(), c.entries) << c.what;
    }
}

// Entries are sorted by sequence length, shortest first: the 1-byte 1B, then the two 2-byte pairs
// in the order written, then the 3-byte 1B4F50, so longest is 3.
TEST(TerminalTableParse, ZeroPairStandsFor255AndEntriesAreSortedByLength) {
    TerminalParse parsed;
    ASSERT_EQ(parse_terminal_file("ibm\nKEY_F1=1B4F50: KEY_UP=0048: KEY_DOWN=FF50: 27=1B:\n", "ibm",
                                  parsed)
                  .error,
              0);
    const auto& e = parsed.table.entries;
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].bytes, "\x1B");
    EXPECT_EQ(e[0].code, 27);
    // The pair written as 00 is stored as byte FF.
    EXPECT_EQ(e[1].bytes, "\xFFH");
    EXPECT_EQ(e[1].code, KEY_UP);
    EXPECT_EQ(e[2].bytes, "\xFFP"); // FF as written gives the same byte as 00
    EXPECT_EQ(e[2].code, KEY_DOWN);
    EXPECT_EQ(e[3].bytes, "\x1BOP");
    EXPECT_EQ(parsed.table.longest, 3u);
}

// A leading zero does not mean octal: 0405 is 405 and 013 is 13, while only a 0x prefix gives hex.
TEST(TerminalTableParse, NumericCodesAreDecimalUnlessWrittenInHex) {
    TerminalParse parsed;
    ASSERT_EQ(parse_terminal_file("ibm\n0405=41: 0x104=4242: 013=434343:\n", "ibm", parsed).error,
              0);
    const auto& e = parsed.table.entries;
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[0].code, 405);
    EXPECT_EQ(e[1].code, 0x104);
    EXPECT_EQ(e[2].code, 13);
}

// A negative code marks a screen output string. -1 is decoded into screen_output and not entered
// as a key, whereas -2 was an error above.
TEST(TerminalTableParse, OutputStringsAreCollectedNotEntered) {
    TerminalParse parsed;
    ASSERT_EQ(parse_terminal_file("ibm\n-1=1B5B324A: KEY_UP=0048:\n", "ibm", parsed).error, 0);
    ASSERT_EQ(parsed.screen_output.size(), 1u);
    EXPECT_EQ(parsed.screen_output[0], "\x1B[2J");
    EXPECT_EQ(parsed.table.entries.size(), 1u);
}

// 200 lines of 29 characters make about 5800 bytes. All 201 entries are kept, duplicates included,
// and KEY_F24 comes first because its 2 bytes are shorter than the 10 bytes of each F1 entry.
TEST(TerminalTableParse, LongSectionIsReadToItsEnd) {
    // Far more than 2048 bytes after the names line.
    std::string content = "ibm\n";
    for (int i = 0; i < 200; ++i)
        content += "KEY_F1=1B5B313131313131317E:\n";
    content += "KEY_F24=0088:\n";
    TerminalParse parsed;
    ASSERT_EQ(parse_terminal_file(content, "ibm", parsed).error, 0);
    ASSERT_EQ(parsed.table.entries.size(), 201u);
    EXPECT_EQ(parsed.table.entries.front().code, KEY_F24);
}

} // namespace
} // namespace ko::keys
