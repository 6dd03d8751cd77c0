// Texts shortened to fit a line: the middle of a quoted name goes first, else the middle of
// the whole text; a text that fits stays as it is.

#include "platform/text_fit.hpp"

#include <gtest/gtest.h>

namespace ko::platform {
namespace {

TEST(TextFit, ShortensTheMiddleOfTheNameOrTheText) {
    struct Case {
        std::string text;
        std::size_t width;
        std::string shown;
    };
    const std::string path = "/home/someone/projects/editor/tests/data/example.txt"; // 52
    const Case cases[] = {
        {"short", 80, "short"},
        {"exactly", 7, "exactly"},
        // A 52-character path in a message of 66 characters, for 60 columns: the name's
        // middle goes, its start and its file name stay.
        {"Reading file \"" + path + "\"", 60,
         "Reading file \"/home/someone/project...ests/data/example.txt\""},
        // The question and its answers stay whole; only the name is shortened.
        {"File \"" + path + "\" has changed! Overwrite ? (Y/N/Esc)", 70,
         "File \"/home/someon...a/example.txt\" has changed! Overwrite ? (Y/N/Esc)"},
        // No name, or a name too short to give enough: the text's own middle goes.
        {"abcdefghijklmnopqrstuvwxyz", 10, "abc...wxyz"},
        {"x \"ab\" " + std::string(20, 'y'), 12, "x \"a...yyyyy"},
        {"abcdef", 3, "abc"},
    };
    for (const Case& c : cases) {
        const std::string shown = shorten_in_middle(c.text, c.width);
        EXPECT_EQ(shown, c.shown) << c.text;
        EXPECT_LE(shown.size(), c.width) << c.text;
    }
}

// Messages and questions with a name in a fixed room: the name loses its middle and keeps the
// file's own name, the text around it stays whole.
TEST(TextFit, FormatsShortenTheNameNotTheQuestion) {
    struct Case {
        std::string format;
        std::string name;
        std::string shown;
    };
    const std::string path = "/home/someone/projects/editor/tests/data/example.txt"; // 52
    const Case cases[] = {
        {"\"%-.71s\" saved", "a.txt", "\"a.txt\" saved"},
        {"\"%-.71s\" saved", path, "\"" + path + "\" saved"},
        {"Delete file \"%-.30s\".\nOk?", path,
         "Delete file \"/home/someone...ta/example.txt\".\nOk?"},
        // An own name longer than the room keeps its end behind one leading character.
        {"File \"%.12s\" deleted", "/x/" + std::string(20, 'n') + ".txt",
         "File \"/...nnnn.txt\" deleted"},
        // No precision: the whole name; "%%" is a per cent sign, not a second conversion.
        {"100%% of \"%s\"", path, "100% of \"" + path + "\""},
        {"\"%-.10s\" %s", "abcdefghijklmn", "\"abc...klmn\" %s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(format_name(c.format, c.name), c.shown) << c.format;
}

} // namespace
} // namespace ko::platform
