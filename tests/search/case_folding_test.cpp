#include "search/case_folding.hpp"

#include <clocale>
#include <gtest/gtest.h>
#include <locale.h>
#include <regex.h>
#include <string>
#include <utility>

#include "search/expression.hpp"

namespace ko::search {
namespace {

TEST(CaseFolding, TellsWhereLetterCaseCanChangeAMatch) {
    const struct {
        const char* expression;
        bool matters;
    } cases[] = {
        {"[0-9]+", false},
        {"\\w+\\s*=\\S\\b\\B", false}, // operators written with a letter
        {"[!-@]{2,3}|\\.+", false},
        {"(12)+$", false},
        {"[]0-9]", false},
        {"[^-0]", false},
        {"a", true},
        {"\\a", true},         // a letter after a backslash stands for itself
        {"[\\w]", true},       // inside brackets the backslash is an ordinary byte
        {"[[:digit:]]", true}, // class names are words: kept folded without looking closer
        {"[[-z]", true},       // a range over lower-case letters but not their capitals
        {"[!-~]", true},
        {"(1)\\1", true},   // a group's text is compared folded
        {"\xc3\xa9", true}, // a byte from 80h up may be a letter of the text's character set
    };
    for (const auto& c : cases)
        EXPECT_EQ(case_can_matter(c.expression), c.matters) << c.expression;
}

// Every expression that needs no folding matches ignoring case exactly as the library's own
// folding (POSIX REG_ICASE in the C locale) matches it.
TEST(CaseFolding, ExpressionsCompiledWithoutFoldingMatchAsFoldedOnes) {
    const char* expressions[] = {"[0-9]+", "\\w+", "[!-@]+", "[^0-9 ]+", "\\<[_0-9]", ".\\B."};
    const char* lines[] = {"line 0000001\talpha", "AbC_9 x", "[zZ]@`{", "__1 Q", ""};
    const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    ASSERT_NE(c_locale, locale_t{});
    const locale_t previous = uselocale(c_locale);
    for (const char* text : expressions) {
        ASSERT_FALSE(case_can_matter(text)) << text;
        CompiledSearch compiled = compile_expression(text, true);
        ASSERT_FALSE(compiled.failed()) << compiled.message;
        Expression ours = std::move(compiled.expression);
        regex_t folded;
        ASSERT_EQ(regcomp(&folded, text, REG_EXTENDED | REG_ICASE), 0) << text;
        for (const char* line : lines) {
            const std::string_view view(line);
            Match m;
            const bool found = match_in_line(*ours, view, 0, view.size(), true, m);
            regmatch_t r[1];
            const bool expected = regexec(&folded, line, 1, r, 0) == 0;
            EXPECT_EQ(found, expected) << text << " in " << line;
            if (found && expected) {
                EXPECT_EQ(m.start[0], r[0].rm_so) << text << " in " << line;
                EXPECT_EQ(m.end[0], r[0].rm_eo) << text << " in " << line;
            }
        }
        regfree(&folded);
    }
    uselocale(previous);
    freelocale(c_locale);
}

} // namespace
} // namespace ko::search
