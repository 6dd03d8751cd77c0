// Random mutations of argument files and box-character files: whatever the bytes, the
// readers end, keep their limits and never give a name that could name another file.
#include <gtest/gtest.h>

#include <random>

#include "startup/box_table.hpp"
#include "startup/text_utils.hpp"
#include "startup_test_helpers.hpp"

namespace ko::startup {
namespace {

// Seeds cover quoting, comments, CR LF endings, options with values, and "-@" argument files for
// the mutations to start from.
const char* const kArgumentSeeds[] = {
    "# comment\n-nt 'my file' -l12,3\r\n-fKEY_F1=make $0\nfile2\n",
    "-r0x14 -st10 -sl5 -CR2LF -b ''''\n'open quote\n-t=5:12 -w=a-z",
    "-@nowhere/x.arg -v+ -o -w -dkey -uni -e- -e -s -i- -zzz\n",
};

const char* const kBoxSeeds[] = {
    "# box\nBLOK \\0xFE\nSUL +\nsum \\0302\nSVE |\n",
    "MAR \\\nBAR ab\n SLL x\nSHO \\99999999999999999999\n",
};

// Makes 1 to 8 changes at positions from 0 to the size: overwrite a byte, insert a special
// character, erase 1 to 4 bytes, or insert a run of up to 299 copies of one random byte.
std::string mutate(std::string text, std::mt19937& random) {
    std::uniform_int_distribution<int> byte(0, 255);
    int changes = 1 + static_cast<int>(random() % 8);
    for (int i = 0; i < changes; ++i) {
        std::size_t at = text.empty() ? 0 : random() % (text.size() + 1);
        switch (random() % 4) {
        case 0:
            if (at < text.size()) text[at] = static_cast<char>(byte(random));
            break;
        case 1:
            // The literal holds eight characters with an explicit NUL at index 7, so quotes,
            // comment marks, line ends, dashes, backslashes and NUL bytes are all inserted.
            text.insert(at, 1, "'#\n\r -\\\0"[random() % 8]);
            break;
        case 2:
            if (at < text.size()) text.erase(at, 1 + random() % 4);
            break;
        default:
            text.insert(at, std::string(random() % 300, static_cast<char>(byte(random))));
        }
    }
    return text;
}

TEST(ArgumentFileFuzz, MutatedFilesKeepTheLimits) {
    // A fixed seed makes every run mutate the same way, so a failure can be repeated.
    std::mt19937 random(20261212);
    for (int round = 0; round < 3000; ++round) {
        std::string text = mutate(kArgumentSeeds[round % std::size(kArgumentSeeds)], random);
        bool too_long = false;
        std::vector<std::string> arguments = split_argument_file(text, too_long);
        for (const std::string& argument : arguments) {
            ASSERT_FALSE(argument.empty());
            ASSERT_LE(argument.size(), kMaxArgumentLength);
            // Three-character string so the NUL is part of the search set.
            ASSERT_EQ(argument.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
        }
        ArgumentContext context;
        context.cwd = "/w";
        for (const std::string& argument : arguments) {
            // Skips plain names and "-@" options, so no further file is read.
            if (argument[0] != '-' || argument.size() < 2 || argument[1] == '@') continue;
            ArgumentOutcome outcome = apply_option(std::string_view(argument).substr(1), context);
            // Every usage error must leave a message in context.error.
            if (outcome == ArgumentOutcome::UsageError) {
                ASSERT_FALSE(context.error.empty());
            }
        }
        // Whatever options were applied, these fields stay in their allowed ranges.
        ASSERT_TRUE(context.options.escape_display == 1 || context.options.escape_display == 2);
        ASSERT_GE(context.options.backup_seconds, 0);
        ASSERT_GE(context.options.backup_lines, 0);
        ASSERT_GE(context.options.start_line, 0);
    }
}

TEST(ArgumentFileFuzz, OverlongRunsAreRefused) {
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        // One unbroken run longer than kMaxArgumentLength, with a quote in its first ten
        // characters, must be flagged whether or not the quote is closed.
        std::string text(kMaxArgumentLength + 1 + random() % 100, 'a');
        text.insert(random() % 10, "'");
        bool too_long = false;
        split_argument_file(text, too_long);
        ASSERT_TRUE(too_long);
    }
}

TEST(BoxTableFuzz, MutatedFilesOnlySetNonZeroEntries) {
    std::mt19937 random(4242);
    for (int round = 0; round < 3000; ++round) {
        std::string text = mutate(kBoxSeeds[round % std::size(kBoxSeeds)], random);
        BoxTable table = kDefaultBoxTable;
        parse_box_table(text, table);
        // Parsing may change entries but must never write a zero into the table.
        for (std::uint8_t entry : table)
            ASSERT_NE(entry, 0);
    }
}

} // namespace
} // namespace ko::startup
