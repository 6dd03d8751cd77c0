/*
 * Tests wildcard name matching against lists split at commas and semicolons. Letter case is
 * ignored, "?" takes exactly one character, "*" takes any run including an empty one, and brackets
 * are ordinary characters. Splitting trims blanks and drops empty parts.
 */
#include "search/match_name.hpp"

#include <gtest/gtest.h>

namespace ko::search {
namespace {

struct NameCase {
    const char* name;
    const char* patterns;
    bool matches;
};

TEST(MatchName, Cases) {
    const NameCase cases[] = {
        {"A.C", "*.c; *.h", true},
        {"b.h", "*.c; *.h", true},
        {"a.cpp", "*.c; *.h", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"README", "*.*", false}, // "*.*" needs a dot
        {"a.b.c", "*.c", true},
        {"abc", "a*b*c", true},
        {"abxbyc", "a*b?c", true},
        {"abxbd", "a*b?c", false},
        {"x", "*", true},
        {"", "*", true},
        {"name.c", "  , ;*.c", true}, // empty parts and blanks are dropped
        {"name.c", "*.h ,*.c ", true},
        {"name.c", "", false},
        {"Makefile", "makefile;*.mk", true},
        {"(2):x.c", "*(?):*", true},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(match_name(c.name, c.patterns), c.matches) << c.name << " / " << c.patterns;
}

TEST(MatchName, SplitsAtCommasAndSemicolons) {
    // The blanks around each part and the empty part between ";;" are dropped, but the space
    // inside "/c d" stays.
    EXPECT_EQ(split_name_list(" /a ,/b;; /c d ;"), (std::vector<std::string>{"/a", "/b", "/c d"}));
}

} // namespace
} // namespace ko::search
