// The fast UTF-8 check agrees with the careful one (utf8proc's) on every kind of sequence,
// wherever it stands among runs of ASCII that the check skips sixteen bytes at a time.

#include "platform/utf8_validation.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/unicode_text.hpp"

namespace ko::platform {
namespace {

bool fast(const std::string& text, bool& beyond_ascii) {
    beyond_ascii = false;
    return utf8_well_formed(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                            beyond_ascii);
}

TEST(Utf8Validation, SequencesOfEveryKind) {
    const struct {
        const char* name;
        std::string bytes;
        bool valid;
    } cases[] = {
        {"Ascii", "plain text", true},
        {"Empty", "", true},
        {"TwoBytes", "\xC3\xA9", true},
        {"ThreeBytes", "\xE6\x97\xA5", true},
        {"FourBytes", "\xF0\x9F\x98\x80", true},
        {"LowestAfterE0", "\xE0\xA0\x80", true},
        {"HighestCodePoint", "\xF4\x8F\xBF\xBF", true},
        {"LastBeforeSurrogates", "\xED\x9F\xBF", true},
        {"OverlongTwo", "\xC0\xAF", false},
        {"OverlongC1", "\xC1\xBF", false},
        {"OverlongThree", "\xE0\x9F\xBF", false},
        {"OverlongFour", "\xF0\x8F\xBF\xBF", false},
        {"Surrogate", "\xED\xA0\x80", false},
        {"AboveTheLast", "\xF4\x90\x80\x80", false},
        {"LeadF5", "\xF5\x80\x80\x80", false},
        {"LoneContinuation",
         "a\x80"
         "b",
         false},
        {"CutAtTheEnd", "ab\xE6\x97", false},
        {"CutByAscii", "\xE6\x97z", false},
        {"FourContinuations", "\xF0\x9F\x98\x80\x80", false},
        {"ByteFF", "\xFF", false},
    };
    const std::string run(21, 'a'); // more than a block of sixteen
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& text :
             {c.bytes, run + c.bytes, c.bytes + run, run + c.bytes + run + c.bytes}) {
            bool beyond = false;
            EXPECT_EQ(fast(text, beyond), c.valid);
            EXPECT_EQ(is_valid_utf8(text), c.valid); // the careful check says the same
            if (c.valid) {
                EXPECT_EQ(beyond, !is_ascii(text));
            }
        }
    }
}

// Random texts of ASCII runs and pieces of sequences, whole and broken, at every offset and
// length: the two checks agree every time.
TEST(Utf8Validation, AgreesWithTheCarefulCheck) {
    const std::vector<std::string> pieces = {"a",
                                             "hello world, ",
                                             "\xC3\xA9",
                                             "\xE6\x97\xA5",
                                             "\xF0\x9F\x98\x80",
                                             "\xED\x9F\xBF",
                                             "\x80",
                                             "\xE6\x97",
                                             "\xF0\x9F",
                                             "\xED\xA0\x80",
                                             "\xC0\x80",
                                             "\xF4\x90\x80\x80",
                                             "0123456789abcdef0123"};
    std::mt19937 random(29);
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 24);
        for (int k = 0; k < count; ++k) {
            // Mostly whole characters and ASCII, now and then a broken piece.
            const std::size_t pick =
                random() % 8 == 0 ? random() % pieces.size()
                                  : std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 12}[random() % 7];
            text += pieces[pick];
        }
        bool beyond = false;
        const bool valid = is_valid_utf8(text);
        ASSERT_EQ(fast(text, beyond), valid) << round;
        if (valid) {
            ASSERT_EQ(beyond, !is_ascii(text)) << round;
        }
    }
}

} // namespace
} // namespace ko::platform
