// The block search for a short string against the plain byte-by-byte search, on texts and
// needles made of few bytes so that near misses abound: every length around the sixteen and
// thirty-two places the block search takes at once, letters folded and not.

#include "search/byte_find.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace ko::search {
namespace {

std::size_t plain_find(std::string_view text, std::size_t from, std::string_view needle,
                       bool ignore_case) {
    const auto fold = [&](char c) {
        return ignore_case && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && fold(text[i + k]) == fold(needle[k]))
            ++k;
        if (k == needle.size()) return i;
    }
    return std::string_view::npos;
}

TEST(ByteFind, AgreesWithTheByteByByteSearch) {
    std::mt19937 random(7);
    // Letters in both cases, the bytes that differ from them only in the 20h bit, and others.
    const std::string alphabet = "aAbB@`[{\x01!\xe1\xc1";
    const auto some = [&](int longest) {
        std::string bytes(std::uniform_int_distribution<std::size_t>(0, longest)(random), ' ');
        for (char& c : bytes)
            c = alphabet[std::uniform_int_distribution<std::size_t>(0,
                                                                    alphabet.size() - 1)(random)];
        return bytes;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::string text = some(150);
        const std::string needle = some(5);
        const bool ignore_case = round % 2 == 0;
        const std::size_t from =
            std::uniform_int_distribution<std::size_t>(0, text.size() + 1)(random);
        ASSERT_EQ(find_bytes(text, from, needle, ignore_case),
                  plain_find(text, from, needle, ignore_case))
            << '"' << text << "\" \"" << needle << "\" from " << from
            << (ignore_case ? " ignoring case" : "");
    }
}

TEST(ByteFind, FindsAStringAtEveryPlaceOfALongText) {
    for (const bool ignore_case : {false, true}) {
        for (std::size_t at = 0; at < 90; ++at) {
            std::string text(100, 'x');
            text.replace(at, 6, ignore_case ? "StAtIc" : "static");
            text.resize(std::max<std::size_t>(text.size(), at + 6));
            EXPECT_EQ(find_bytes(text, 0, "static", ignore_case), at);
            EXPECT_EQ(find_bytes(text, at + 1, "static", ignore_case), std::string_view::npos);
        }
    }
}

} // namespace
} // namespace ko::search
