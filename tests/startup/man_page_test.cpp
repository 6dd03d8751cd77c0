// The manual page is made from the usage screen's option table.
#include "startup/man_page.hpp"

#include <gtest/gtest.h>

namespace ko::startup {
namespace {

TEST(ManPage, TextIsShownLiterally) {
    struct Case {
        const char* text;
        const char* roff;
    } cases[] = {
        {"-t2b", "\\-t2b"},           {"a\\b", "a\\eb"},
        {".hidden", "\\&.hidden"},    {"'quoted", "\\&'quoted"},
        {"plain text", "plain text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(roff_text(c.text), c.roff) << c.text;
}

TEST(ManPage, OptionListsComeFromTheUsageTable) {
    const std::string page = fill_man_page(".TH KO 1 \"\" \"ko @VERSION@\"\n@TEXT_OPTIONS@\n"
                                           "@COMMON_OPTIONS@\n.SH END\n",
                                           "5.0");
    EXPECT_EQ(page.rfind(".TH KO 1 \"\" \"ko 5.0\"\n", 0), 0u);
    for (const OptionLine& option : usage_options(OptionGroup::text))
        EXPECT_NE(page.find(".B " + roff_text("-" + std::string(option.option)) + "\n"),
                  std::string::npos)
            << option.option;
    // The continuation line of an option follows its explanation on a line of its own.
    EXPECT_NE(page.find("Assign command to functionkey xxxxx\n.br\n$0 stands for current "
                        "filename\n"),
              std::string::npos);
    EXPECT_NE(page.find("\n.B \\-tty\n"), std::string::npos);
    EXPECT_EQ(page.find("_OPTIONS@"), std::string::npos);
    EXPECT_NE(page.find(".SH END\n"), std::string::npos);
}

} // namespace
} // namespace ko::startup
