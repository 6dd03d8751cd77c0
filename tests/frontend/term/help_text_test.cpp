// Help pages as terminal text: wrapping, links, topic names, and the shipped pages' links.

#include "frontend/term/help_text.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace ko::term {
namespace {

TEST(HelpText, WrapsParagraphsAndNumbersLinks) {
    // The title and the body both decode entities: "&amp;" becomes "&", and "&lt;" and "&gt;"
    // become the angle brackets in "- b <c>".
    const HelpText text = help_text(
        "<html><head><title>T &amp; U</title></head><body><h1>Head</h1>"
        "<p>one two three four five six</p><ul><li>a <a href=\"x.htm#part\">link here</a></li>"
        "<li>b &lt;c&gt;</li></ul><pre>  kept   as\nwritten</pre></body></html>",
        20);
    EXPECT_EQ(text.title, "T & U");
    // Blocks are parted by an empty line and list items start with "- ". A link's text follows its
    // number in brackets. Pre text keeps its spaces and breaks. At width 20, "one two three four"
    // is 18 characters, and adding " five" would make 23, so "five six" wraps.
    EXPECT_EQ(text.lines, (std::vector<std::string>{"Head", "", "one two three four", "five six",
                                                    "", "- a [1]link here", "- b <c>", "",
                                                    "  kept   as", "written"}));
    ASSERT_EQ(text.links.size(), 1u);
    // The fragment after '#' is dropped from the target.
    EXPECT_EQ(text.links[0].target, "x.htm");
    // The link's line is a zero-based index into lines: "- a [1]link here" is lines[5].
    EXPECT_EQ(text.links[0].line, 5);
}

// A list item or a definition that wraps keeps its indent on every line it wraps onto.
TEST(HelpText, WrappedItemsKeepTheirIndent) {
    const HelpText text = help_text("<dl><dt>Ctrl+Q</dt><dd>quits the editor: each changed text "
                                    "asks first.</dd><dt>F1</dt><dd>help.</dd></dl>"
                                    "<ul><li>one two three four five six seven</li></ul>"
                                    "<p>after the list it goes on</p>",
                                    22);
    // At width 22, "    quits the editor:" is 21 characters, and " each" would pass the edge. A
    // definition wraps under its four-space indent, and a list item wraps two spaces in, under its
    // text.
    EXPECT_EQ(text.lines, (std::vector<std::string>{
                              "Ctrl+Q", "    quits the editor:", "    each changed text",
                              "    asks first.", "F1", "    help.", "", "- one two three four",
                              "  five six seven", "", "after the list it goes", "on"}));
}

TEST(HelpText, TopicNames) {
    // An empty topic gives the index page, or the hex page when the second argument is true.
    EXPECT_EQ(help_page_name("", false), "index.htm");
    EXPECT_EQ(help_page_name("", true), "hex.htm");
    EXPECT_EQ(help_page_name("regExp.htm", false), "regExp.htm");
    // A topic without ".htm" gets it appended, with its spaces kept.
    EXPECT_EQ(help_page_name("replace options", false), "replace options.htm");
    EXPECT_EQ(help_page_name("keys.htm#moving", false), "keys.htm");
    // Nothing outside the help directory.
    EXPECT_EQ(help_page_name("../ko.cfg", false), "");
    EXPECT_EQ(help_page_name("/etc/passwd", false), "");
    EXPECT_EQ(help_page_name("http://example.org/", false), "");
}

// Every page the program asks for exists, and every link of a shipped page leads to one.
TEST(HelpText, ShippedPagesAndTheirLinksExist) {
    const std::filesystem::path dir = std::filesystem::path(KO_TEST_DATA_DEFAULT) / "help";
    for (const char* topic : {"", "searchstring.htm", "regExp.htm", "ControlChar.htm", "string",
                              "replace options", "one character"})
        EXPECT_TRUE(std::filesystem::exists(dir / help_page_name(topic, false))) << topic;
    // The hex page is the one asked for with an empty topic and true.
    EXPECT_TRUE(std::filesystem::exists(dir / help_page_name("", true)));
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        // The page is read in binary, so its bytes reach help_text unchanged.
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string html{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        const HelpText text = help_text(html, 79);
        EXPECT_FALSE(text.title.empty()) << entry.path();
        // Targets go through help_page_name, so a fragment or a missing ".htm" resolves as it does
        // for a topic.
        for (const HelpLink& link : text.links)
            EXPECT_TRUE(std::filesystem::exists(dir / help_page_name(link.target, false)))
                << entry.path() << " links to " << link.target;
        ++pages;
    }
    // An empty or misplaced directory would leave both loops checking nothing; this keeps the test
    // from passing then.
    EXPECT_GT(pages, 0);
}

} // namespace
} // namespace ko::term
