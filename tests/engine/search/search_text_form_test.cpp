// Typed search texts in the form of the text searched.

#include "engine/search/search_text_form.hpp"

#include <gtest/gtest.h>
#include <string>

namespace ko::engine {
namespace {

TEST(SearchTextForm, TypedTextsTakeTheFormOfTheText) {
    struct Case {
        const char* what;
        std::string typed;
        bool utf8;
        bool accepted;
        std::string out;
        char32_t refused;
    };
    const Case cases[] = {
        {"ASCII into UTF-8", "a\\x41", true, true, "a\\x41", 0},
        {"ASCII into 8-bit", "a\\x41", false, true, "a\\x41", 0},
        {"UTF-8 into UTF-8", "café 日本", true, true, "café 日本", 0},
        {"UTF-8 into 8-bit: Windows-1252 bytes", "café €", false, true, "caf\xE9 \x80", 0},
        {"8-bit bytes into 8-bit", "caf\xE9", false, true, "caf\xE9", 0},
        {"8-bit bytes into UTF-8", "caf\xE9 \x80", true, true, "café €", 0},
        {"a character without a byte", "xα", false, false, "", U'\u03B1'},
    };
    for (const Case& c : cases) {
        std::string out = "old";
        char32_t refused = 0;
        EXPECT_EQ(typed_text_in_form(c.typed, c.utf8, out, refused), c.accepted) << c.what;
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_EQ(refused, c.refused) << c.what;
    }
}

TEST(SearchTextForm, EscapedBytesBecomeWholeCharacters) {
    // A byte an escape gave that begins no character is its Windows-1252 character; whole
    // sequences stay as they are.
    EXPECT_EQ(whole_characters("a\xE9\xE6\x97\xA5\x80"), "aé日€");
    EXPECT_EQ(whole_characters("\xE6\x97"), "æ—");
    // An 8-bit line's bytes are each a character, even where they look like UTF-8.
    EXPECT_EQ(eight_bit_to_utf8("\xC3\xA9 x"), "Ã© x");
}

TEST(SearchTextForm, MessagesCutTextsBetweenCharacters) {
    EXPECT_EQ(cut_at_character("日本語", 7), "日本");
    EXPECT_EQ(cut_at_character("日本語", 9), "日本語");
    EXPECT_EQ(cut_at_character("ab", 1), "a");
    // Bytes that are no UTF-8 are cut where the limit says.
    EXPECT_EQ(cut_at_character("\xE6\x97\xE6", 2), "\xE6\x97");
}

} // namespace
} // namespace ko::engine
