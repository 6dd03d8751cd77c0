// UTF-8 texts: in a UTF-8 locale a valid UTF-8 file is kept as its bytes, a UTF-16 file is
// decoded into UTF-8, TABs expand by display columns, and an unchanged save gives back every
// byte; a file that is not valid UTF-8 stays an 8-bit text.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/file_saving.hpp"
#include "files/text_reader.hpp"
#include "files_test_support.hpp"

namespace ko::files {
namespace {

using test::TempDir;
using L = std::vector<std::string>;

ReadWriteSettings utf8_locale() {
    ReadWriteSettings s;
    s.eol_string = "\n";
    s.detect_line_ends = true;
    s.detect_utf8 = true;
    s.utf8_texts = true;
    return s;
}

std::string save_unchanged(const TempDir& dir, const std::vector<std::string>& lines_in,
                           const TextFlags& flags, const ReadWriteSettings& settings) {
    VectorLines lines(lines_in);
    SaveResult saved = save_text(dir.file("out.txt"), lines, settings, flags);
    EXPECT_EQ(saved.error, 0) << saved.message;
    return test::read_file(dir.file("out.txt"));
}

struct Case {
    const char* name;
    std::string bytes;
    L lines;         // as the text holds them
    bool utf8_text;  // the text is a UTF-8 text
    bool utf8_label; // the status line names UTF-8 (more than ASCII)
};

class Utf8Form : public ::testing::TestWithParam<Case> {};

TEST_P(Utf8Form, ReadsTheCharactersAndSavesTheFileUnchanged) {
    const Case& c = GetParam();
    TempDir dir;
    const ReadWriteSettings settings = utf8_locale();
    const test::Loaded loaded = test::load_bytes(dir, c.bytes, settings);
    ASSERT_EQ(loaded.result.error, 0);
    EXPECT_EQ(loaded.lines, c.lines);
    EXPECT_EQ(loaded.flags.utf8_text, c.utf8_text);
    EXPECT_EQ(loaded.flags.utf8_file, c.utf8_label);
    EXPECT_TRUE(loaded.flags.all_ansi);
    EXPECT_EQ(save_unchanged(dir, loaded.lines, loaded.flags, settings), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Utf8Form,
    ::testing::Values(
        Case{"Ascii", "plain\n", L{"plain"}, true, false}, Case{"Empty", "", L{""}, true, false},
        Case{"Accents", "caf\xc3\xa9\n", L{"caf\xc3\xa9"}, true, true},
        Case{"GreekCjkEmoji", "\xce\xb1\xce\xb2 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80\n",
             L{"\xce\xb1\xce\xb2 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80"}, true, true},
        Case{"Mark", "\xef\xbb\xbf\xd0\xb4\xd0\xb0\r\n", L{"\xd0\xb4\xd0\xb0"}, true, true},
        // A wide character before a TAB: the run ends at the tab stop of the display.
        Case{"TabAfterWide", "\xe6\x97\xa5\tx\n", L{"\xe6\x97\xa5\t\t\t\t\t\tx"}, true, true},
        Case{"TabAfterCombining", "e\xcc\x81\tx\n", L{"e\xcc\x81\t\t\t\t\t\t\tx"}, true, true},
        // Thai nam takes two cells (its sara am one of them): the TAB after it fills six.
        Case{"TabAfterThaiSaraAm", "\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xb3\tx\n",
             L{"\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xb3\t\t\t\t\t\tx"}, true, true},
        // Not UTF-8: an 8-bit text, byte for byte.
        Case{"Latin1", "caf\xe9\n", L{"caf\xe9"}, false, false},
        Case{"BadAfterGood", "\xce\xb1\t\xff\n", L{"\xce\xb1\t\t\t\t\t\t\xff"}, false, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

std::string utf16(const std::u16string& text, bool big_endian) {
    std::string bytes = big_endian ? "\xfe\xff" : "\xff\xfe";
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        bytes += big_endian ? hi : lo;
        bytes += big_endian ? lo : hi;
    }
    return bytes;
}

TEST(Utf16Text, EveryCharacterIsKeptAndWrittenBackByteForByte) {
    for (const bool big : {false, true}) {
        TempDir dir;
        // Greek, CJK, an emoji (a surrogate pair) and a lone surrogate.
        const std::string bytes =
            utf16(u"\u03b1\u65e5 x\r\n\U0001F600\tz\r\n", big) + (big ? "\xdc\x01" : "\x01\xdc");
        const test::Loaded loaded = test::load_bytes(dir, bytes, utf8_locale());
        ASSERT_EQ(loaded.result.error, 0);
        EXPECT_TRUE(loaded.flags.unicode_file);
        EXPECT_TRUE(loaded.flags.utf8_text);
        EXPECT_EQ(loaded.flags.utf16_big_endian, big);
        ASSERT_EQ(loaded.lines.size(), 3U);
        EXPECT_EQ(loaded.lines[0], "\xce\xb1\xe6\x97\xa5 x");
        EXPECT_EQ(loaded.lines[1], "\xf0\x9f\x98\x80\t\t\t\t\t\tz");
        EXPECT_EQ(save_unchanged(dir, loaded.lines, loaded.flags, utf8_locale()), bytes)
            << (big ? "big-endian" : "little-endian");
    }
}

// A UTF-16 file is read a block at a time: whatever stands across the edge of two reads, or
// of the runs of ASCII decoded at once, comes through whole and goes back byte for byte.
TEST(Utf16Text, WhatStandsAcrossABlockEdgeIsKept) {
    struct EdgeCase {
        const char* name;
        std::u16string piece; // put across the edge of the first two reads
        std::u16string tail;  // behind it, up to the end of the file
        L lines;              // the piece and the tail as read; the first line behind the filler
    };
    const EdgeCase cases[] = {
        {"SurrogatePair", u"\U0001F600", u"z\n", {"\xf0\x9f\x98\x80z"}},
        {"CrLf", u"\r\n", u"z\r\n", {"", "z"}},
        {"Cjk", u"\u65e5\u672c", u"\n", {"\xe6\x97\xa5\xe6\x9c\xac"}},
        {"LoneHigh", u"\xd83d", u"z\n", {"\xed\xa0\xbdz"}},
        {"LoneLow", u"\xde00", u"z\n", {"\xed\xb8\x80z"}},
        {"TwoHighs", u"\xd83d\xd83d\xde00", u"\n", {"\xed\xa0\xbd\xf0\x9f\x98\x80"}},
        {"LoneHighAtTheEnd", u"\xd83d", u"", {"\xed\xa0\xbd"}},
    };
    // A UTF-16 file is read this many bytes at a time; its first unit follows the mark.
    constexpr std::size_t kRead = ReaderState::kBufferSize / 2;
    constexpr std::size_t kFirstOfSecondRead = (kRead - 2) / 2;
    for (const EdgeCase& c : cases) {
        for (const bool big : {false, true}) {
            for (std::size_t before = 1; before <= 10; ++before) {
                SCOPED_TRACE(std::string(c.name) + (big ? " big-endian" : " little-endian") +
                             ", units before the edge: " + std::to_string(before));
                const std::u16string filler(kFirstOfSecondRead - before, u'a');
                const std::string bytes = utf16(filler + c.piece + c.tail, big);
                TempDir dir;
                const test::Loaded loaded = test::load_bytes(dir, bytes, utf8_locale());
                ASSERT_EQ(loaded.result.error, 0);
                L expected = c.lines;
                expected.front().insert(0, std::string(filler.size(), 'a'));
                EXPECT_EQ(loaded.lines, expected);
                EXPECT_EQ(loaded.flags.utf16_big_endian, big);
                EXPECT_EQ(save_unchanged(dir, loaded.lines, loaded.flags, utf8_locale()), bytes);
            }
        }
    }
}

// An odd last byte is kept as a character of its own, whichever way the units run.
TEST(Utf16Text, AnOddLastByteIsKept) {
    for (const bool big : {false, true}) {
        TempDir dir;
        const test::Loaded loaded =
            test::load_bytes(dir, utf16(u"a\U0001F600", big) + "A", utf8_locale());
        ASSERT_EQ(loaded.result.error, 0);
        EXPECT_EQ(loaded.lines, (L{"a\xf0\x9f\x98\x80"
                                   "A"}))
            << (big ? "big" : "little");
        EXPECT_FALSE(loaded.flags.all_ansi);
    }
}

TEST(Utf16Text, AnEditIsWrittenAsUtf16) {
    TempDir dir;
    const test::Loaded loaded = test::load_bytes(dir, utf16(u"a\n", false), utf8_locale());
    L lines = loaded.lines;
    lines[0] += "\xe6\x97\xa5"; // 日 typed
    EXPECT_EQ(save_unchanged(dir, lines, loaded.flags, utf8_locale()), utf16(u"a\u65e5\n", false));
}

// Random files of every kind of byte and character: what is read is saved back unchanged.
TEST(Utf8TextRoundTrip, RandomFilesComeBackByteForByte) {
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             " ",
                                             "\t",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "\x1b",
                                             "\xc3\xa9",
                                             "\xe6\x97\xa5",
                                             "\xf0\x9f\x98\x80",
                                             "e\xcc\x81",
                                             "\xe0\xb8\x99\xe0\xb9\x89\xe0\xb8\xb3",
                                             "\xff",
                                             "\x80"};
    std::mt19937 random(29);
    for (int round = 0; round < 300; ++round) {
        std::string bytes;
        const int count = static_cast<int>(random() % 40);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        TempDir dir;
        const test::Loaded loaded = test::load_bytes(dir, bytes, utf8_locale());
        ASSERT_EQ(loaded.result.error, 0);
        // Trailing blanks go unless the line is the last one without a line end, as for every
        // text: compare with what an 8-bit read of the same file saves.
        ReadWriteSettings bytes_only = utf8_locale();
        bytes_only.utf8_texts = false;
        bytes_only.detect_utf8 = false;
        const test::Loaded as_bytes = test::load_bytes(dir, bytes, bytes_only, "bytes.txt");
        EXPECT_EQ(save_unchanged(dir, loaded.lines, loaded.flags, utf8_locale()),
                  save_unchanged(dir, as_bytes.lines, as_bytes.flags, bytes_only))
            << "round " << round;
    }
}

} // namespace
} // namespace ko::files
