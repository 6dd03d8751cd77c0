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
        // A character of several bytes goes whole or stays whole.
        {"\"/d\xC3\xA9j\xC3\xA0/\xC3\xA9t\xC3\xA9.txt\"", 14, "\"/...t\xC3\xA9.txt\""},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x96\x87\xE5\xAD\x97", 10,
         "\xE6\x97\xA5...\xE5\xAD\x97"},
    };
    for (const Case& c : cases) {
        const std::string shown = shorten_in_middle(c.text, c.width);
        EXPECT_EQ(shown, c.shown) << c.text;
        EXPECT_LE(shown.size(), c.width) << c.text;
    }
}

// In cells of a screen a wide character counts two: a UTF-8 text is shortened until its
// cells fit; bytes of an 8-bit text take one cell each.
TEST(TextFit, ShortensToTheCellsOfTheScreen) {
    const struct {
        std::string text;
        std::size_t cells;
        std::string shown;
    } cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC", 4, "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9", 14, "caf\xC3\xA9 caf\xC3\xA9 caf\xC3\xA9"},
        {"x \"/\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E/\xE6\x96\x87.txt\"", 14,
         "x \"/...\xE6\x96\x87.txt\""},
        {"caf\xE9 caf\xE9 caf\xE9", 10, "caf...caf\xE9"},
    };
    for (const auto& c : cases) {
        const std::string shown = shorten_to_cells(c.text, c.cells);
        EXPECT_EQ(shown, c.shown) << c.text;
    }
}

// A message line: one that quotes a name loses its middle, a list of choices its end.
TEST(TextFit, MessagesQuotingANameLoseTheirMiddleOthersTheirEnd) {
    const struct {
        std::string text;
        std::size_t cells;
        std::string shown;
    } cases[] = {
        {"Saved \"/a/b/c/d/e/f/name.txt\"", 20, "Saved \"/...name.txt\""},
        {"FORMAT: Case Dir Word Indent", 17, "FORMAT: Case Dir "},
        {"MENU: \xCE\xB1 \xE6\x97\xA5\xE6\x9C\xAC", 9, "MENU: \xCE\xB1 "},
        {"short", 80, "short"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_message(c.text, c.cells), c.shown) << c.text;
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
