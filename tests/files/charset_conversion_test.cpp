#include "files/charset_conversion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/file_reading.hpp"
#include "files/text_writer.hpp"
#include "files_test_support.hpp"

namespace ko::files::test {
namespace {

// The settings of a UTF-8 locale: valid UTF-8 files are UTF-8 texts, others are looked at.
ReadWriteSettings utf8_settings(std::string charset = {}) {
    ReadWriteSettings s;
    s.eol_string = "\n";
    s.detect_line_ends = true;
    s.detect_utf8 = true;
    s.utf8_texts = true;
    s.trim_trailing = false;
    s.charset = std::move(charset);
    return s;
}

std::string in_set(const std::string& utf8, const std::string& charset) {
    std::string bytes;
    std::size_t refused = 0;
    EXPECT_TRUE(encode_charset(utf8, charset, bytes, refused)) << charset;
    return bytes;
}

// The text saved back as its flags say.
std::string saved(const Loaded& loaded, const ReadWriteSettings& settings) {
    VectorLines lines(loaded.lines);
    StringSink sink;
    EXPECT_EQ(encode_lines(lines, whole_text(), settings, whole_text_options(loaded.flags), sink),
              0);
    return sink.text;
}

struct SampleCase {
    const char* charset; // the file's set
    const char* text;    // its text, UTF-8 (two lines)
    const char* typed;   // a character of the set typed at the start of the first line
    bool detected;       // found without the option
};

const SampleCase kSamples[] = {
    {"SHIFT_JIS", "大韓民国は東アジアに位置する国家である。\n首都はソウル。\n", "世", true},
    {"GB18030", "中华人民共和国是世界上人口最多的国家之一，\n首都北京。\n", "世", true},
    {"EUC-KR", "대한민국은 동아시아의 한반도에 있는 나라이다.\n수도는 서울이다.\n", "한", true},
    {"KOI8-R", "Съешь же ещё этих мягких французских булок,\nда выпей чаю.\n", "ж", false},
    {"ISO-8859-7", "Γειά σου Κόσμε,\nκαλημέρα.\n", "λ", false},
    {"ISO-8859-15", "Prix: 5 € pour l'œuvre,\nça va.\n", "Ÿ", false},
};

class CharsetSamples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(CharsetSamples, ComeBackByteForByteUnchangedAndAfterAnEdit) {
    const SampleCase& c = GetParam();
    const std::string bytes = in_set(c.text, c.charset);
    TempDir dir;
    // Asked for by the option, and (the multi-byte sets) found by the guess.
    std::vector<std::string> asked = {c.charset};
    if (c.detected) asked.emplace_back();
    for (const std::string& option : asked) {
        SCOPED_TRACE(option.empty() ? "detected" : "option");
        const ReadWriteSettings settings = utf8_settings(option);
        Loaded loaded = load_bytes(dir, bytes, settings);
        ASSERT_EQ(loaded.result.error, 0);
        EXPECT_EQ(loaded.flags.charset, c.charset);
        EXPECT_TRUE(loaded.flags.utf8_text);
        ASSERT_EQ(loaded.lines.size(), 2u);
        EXPECT_EQ(loaded.lines[0] + "\n" + loaded.lines[1] + "\n", c.text);
        EXPECT_EQ(saved(loaded, settings), bytes);
        loaded.lines[0].insert(0, c.typed);
        EXPECT_EQ(saved(loaded, settings), in_set(c.typed, c.charset) + bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CharsetSamples, ::testing::ValuesIn(kSamples));

struct OpenCase {
    const char* name;
    std::string bytes;
    const char* option;  // -charset=, empty: none
    const char* message; // part of the load's message, empty: none
};

// Files that open as before: 8-bit, nothing converted on the way back.
TEST(CharsetLoad, FilesThatWouldNotComeBackTheSameOrAreNotConfidentOpenAsEightBit) {
    const OpenCase cases[] = {
        // A redundant escape of ISO-2022-JP is dropped by the encoder.
        {"redundant escape", "\x1b(Babc\n", "ISO-2022-JP", "would come back the same"},
        // Not a sequence of the set at all.
        {"broken Shift-JIS", "ok \x82\n", "SHIFT_JIS", "would come back the same"},
        {"Windows-1252",
         "M\xfcller Stra\xdf"
         "e \x93quoted\x94 \x80 5\n",
         "", ""},
        {"Windows-1252 short",
         "Hello w\xf6"
         "rld caf\xe9\n",
         "", ""},
        {"CP437 box", "\xc9\xcd\xcd\xcd\xbb\n\xba ok \xba\n\xc8\xcd\xcd\xcd\xbc\n", "", ""},
        {"a few accented pairs",
         "r\xe9"
         "sum\xe9 na\xef"
         "ve \xe0 la carte\n",
         "", ""},
    };
    TempDir dir;
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadWriteSettings settings = utf8_settings(c.option);
        Loaded loaded = load_bytes(dir, c.bytes, settings);
        ASSERT_EQ(loaded.result.error, 0);
        EXPECT_TRUE(loaded.flags.charset.empty());
        EXPECT_FALSE(loaded.flags.utf8_text);
        EXPECT_NE(loaded.result.message.find(c.message), std::string::npos)
            << loaded.result.message;
        EXPECT_EQ(saved(loaded, settings), c.bytes);
    }
}

struct RefusedCase {
    const char* charset;
    std::vector<std::string> lines;
    std::int32_t line; // where the first character the set lacks stands
    std::size_t index; // its byte
};

TEST(CharsetSave, TheFirstCharacterTheSetLacksIsFound) {
    const RefusedCase cases[] = {
        {"SHIFT_JIS", {"世界", "ab é"}, 2, 3},
        {"KOI8-R", {"жж", "ok", "x€"}, 3, 1},
        {"ISO-8859-7", {"λ", "Ж"}, 2, 0},
        {"EUC-KR", {"한국어 世界", "fine"}, 0, 0}, // hanja is in the set
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.charset);
        VectorLines lines(c.lines);
        std::int32_t line = 0;
        std::size_t index = 0;
        EXPECT_EQ(find_unencodable(lines, c.charset, line, index), c.line != 0);
        EXPECT_EQ(line, c.line);
        EXPECT_EQ(index, c.index);
        // The save itself fails rather than write anything else.
        TextFlags flags;
        flags.utf8_text = true;
        flags.charset = c.charset;
        StringSink sink;
        EXPECT_EQ(
            encode_lines(lines, whole_text(), utf8_settings(), whole_text_options(flags), sink),
            c.line != 0 ? 1 : 0);
    }
}

TEST(CharsetSink, CharactersCutBetweenChunksAndTheClosingEscapeArrive) {
    const std::string text = "日本語のテキスト\n";
    for (const char* charset : {"SHIFT_JIS", "ISO-2022-JP", "GB18030"}) {
        SCOPED_TRACE(charset);
        StringSink target;
        CharsetSink sink(target, charset);
        for (char byte : text)
            ASSERT_TRUE(sink.put(&byte, 1));
        ASSERT_TRUE(sink.finish());
        EXPECT_EQ(target.text, in_set(text, charset));
        EXPECT_EQ(sink.written(), static_cast<std::int64_t>(target.text.size()));
    }
}

TEST(CharsetNames, OnlyNamesIconvConvertsBothWaysAreKnown) {
    const struct {
        const char* given;
        const char* known;
    } cases[] = {
        {"shift_jis", "SHIFT_JIS"}, {"koi8-r", "KOI8-R"},        {"UTF-8", ""}, {"utf8", ""},
        {"no-such-set", ""},        {"SHIFT_JIS//TRANSLIT", ""}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(known_charset(c.given), c.known) << c.given;
}

} // namespace
} // namespace ko::files::test
