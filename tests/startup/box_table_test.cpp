/*
 * Tests that parse_box_table changes only the entry its keyword line names in a copy of
 * kDefaultBoxTable, and that read_box_table_file keeps the defaults for missing, endless and FIFO
 * files. Each parameter case gives one text, the piece it targets and that piece's expected byte
 * afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "startup/box_table.hpp"
#include "startup_test_helpers.hpp"

namespace ko::startup {
namespace {

// The name becomes the gtest test name; an expected value equal to the default marks a line that
// must be rejected.
struct BoxCase {
    const char* name;
    std::string text;
    BoxPiece piece;
    std::uint8_t expected;
};

class BoxTableLines : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxTableLines, SetOrKeepTheEntry) {
    BoxTable table = kDefaultBoxTable;
    parse_box_table(GetParam().text, table);
    EXPECT_EQ(table[GetParam().piece], GetParam().expected);
    // Every other entry must still hold its default, so one line may touch only one piece.
    for (int i = 0; i < kBoxPieceCount; ++i) {
        if (i != GetParam().piece) {
            EXPECT_EQ(table[i], kDefaultBoxTable[i]) << "entry " << i;
        }
    }
}

// Numbers without a leading zero read as decimal, so "\300" is 300, above a byte, and is kept,
// while "\052" is octal 42.
const BoxCase kBoxCases[] = {
    {"SingleCharacter", "SUL +", BOX_SUL, '+'},
    {"DecimalNumber", "SHO \\45", BOX_SHO, 45},
    {"HexNumber", "sve \\0x7C", BOX_SVE, 0x7C},
    {"OctalNumber", "MAR \\052", BOX_MAR, 052},
    {"FirstThreeLettersCount", "BLOCK #", BOX_BLOK, '#'},
    {"ManyBlanksAndCrLf", "BAR    *\r\n", BOX_BAR, '*'},
    {"TextAfterTheValue", "SMM x the cross", BOX_SMM, 'x'},
    {"ZeroKeeps", "SUR \\0", BOX_SUR, 0xBF},
    {"MissingValueKeeps", "SLR", BOX_SLR, 0xD9},
    {"BlankOnlyKeeps", "SLR   ", BOX_SLR, 0xD9},
    {"UnreadableNumberKeeps", "SLM \\zz", BOX_SLM, 0xC1},
    {"NumberAboveByteKeeps", "SLL \\300", BOX_SLL, 0xC0},
    {"TwoCharactersKeep", "SML ab", BOX_SML, 0xC3},
    {"CommentSkipped", "#SUM +", BOX_SUM, 0xC2},
    {"LeadingBlankSkipped", " SUM +", BOX_SUM, 0xC2},
    {"ShortKeywordSkipped", "SU +", BOX_SUL, 0xDA},
    {"LaterLineWins", "SMR 1\nSMR 2\n", BOX_SMR, '2'},
    {"ValueBeyondLineLimitIgnored", "SUM" + std::string(80, ' ') + "+", BOX_SUM, 0xC2},
};

INSTANTIATE_TEST_SUITE_P(Startup, BoxTableLines, ::testing::ValuesIn(kBoxCases),
                         [](const ::testing::TestParamInfo<BoxCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(BoxTableFile, MissingFileKeepsDefaults) {
    BoxTable table = kDefaultBoxTable;
    read_box_table_file("/nonexistent/boxtable.set", table);
    EXPECT_EQ(table, kDefaultBoxTable);
}

TEST(BoxTableFile, ReadsTheFile) {
    testing::TempDir dir;
    BoxTable table = kDefaultBoxTable;
    // The comment and blank lines must be skipped; "\1" sets the entry to the byte 1.
    read_box_table_file(dir.write("boxtable.set", "# box\n\nSUL \\1\nSVE |\n"), table);
    EXPECT_EQ(table[BOX_SUL], 1);
    EXPECT_EQ(table[BOX_SVE], '|');
}

} // namespace
} // namespace ko::startup

namespace ko::startup {
namespace {

TEST(BoxTableFile, EndlessDeviceLeavesDefaults) {
    BoxTable table = kDefaultBoxTable;
    // This device never ends and yields only zero bytes, so the read must stop without setting any
    // entry.
    read_box_table_file("/dev/zero", table);
    EXPECT_EQ(table, kDefaultBoxTable);
}

// A FIFO named "boxtable.set" has no writer: reading it would wait for ever.
TEST(BoxTableFile, FifoLeavesDefaultsWithoutWaiting) {
    testing::TempDir dir;
    const std::string fifo = dir.file("boxtable.set");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The read runs in a child so a hang cannot stall the runner; alarm(5) kills it by signal,
    // failing the WIFEXITED check.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(5);
        BoxTable table = kDefaultBoxTable;
        read_box_table_file(fifo, table);
        ::_exit(table == kDefaultBoxTable ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

} // namespace
} // namespace ko::startup
