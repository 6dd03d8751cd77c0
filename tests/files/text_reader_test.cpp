/*
 * Tests the text reader: loading bytes into lines under settings for line ends, tabs, control
 * bytes, code pages, UTF-16 and UTF-8; inserting text at a cursor from a file or from memory;
 * finding the line and column of a byte offset; and reusing a reader. Each case builds its
 * settings by applying small Setup functions to a default ReadWriteSettings, and translate stacks
 * a line-end translation on top of a mode. Many tests compare a whole load from test::load_bytes
 * or load_text with lines_by_pieces, which rebuilds the lines from read_piece alone. This makes
 * the whole-line path and the piece path agree. Failures come back as errno values in the result,
 * and the tests check that the document lines are left as they were.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files/file_reading.hpp"
#include "files/text_reader.hpp"
#include "files_test_support.hpp"

namespace ko::files {
namespace {

using test::TempDir;
using Lines = std::vector<std::string>;
using Setup = std::function<void(ReadWriteSettings&)>;

// Leaves the defaults untouched, and the defaults read as DOS text. The CrLf case shows that CR LF
// ends a line and the LoneLfIsDataInDos case shows that a lone LF stays data.
void dos(ReadWriteSettings&) {}
// With a lone LF as the line end, a CR before the LF is kept as data at the end of the line, as
// CrBeforeLfIsDataInUnix expects.
void unix_mode(ReadWriteSettings& s) {
    s.eol_string = "\n";
}
// The returned Setup applies `mode` first and then switches on the one translation, so the
// translation always lands on top of the mode's line end. The lambda captures both by value, so it
// can be stored in a ReadCase after this call returns.
Setup translate(EolTranslation t, Setup mode = dos) {
    return [=](ReadWriteSettings& s) {
        mode(s);
        s.eol_translations[t] = true;
    };
}
// Overwrites every field, so any change made before it is lost. A Setup that adds to binary
// settings must call this first, as BinaryForceUnicodeDropsHeader does.
void binary(ReadWriteSettings& s) {
    s = test::binary_settings();
}
// With keep_tabs off, a TAB is expanded to blanks up to the next stop instead of to TAB fill
// bytes, as TabToBlanks expects.
void t2b(ReadWriteSettings& s) {
    s.keep_tabs = false;
}
// With interpret_tabs also off, a TAB is stored as its single byte and fills no columns, as
// TabNotInterpreted expects.
void nt(ReadWriteSettings& s) {
    s.keep_tabs = false;
    s.interpret_tabs = false;
}
// Shows a control byte as a two-byte pair that starts with ESC. The pair counts as one column when
// tab stops are counted, as EscapePairCountsOneColumn expects.
void escapes_shown(ReadWriteSettings& s) {
    s.escape_display = 1;
}
// Drops control bytes from the line. Set together with escape_display, deletion prevails, as
// DeleteWinsOverShow expects.
void escapes_deleted(ReadWriteSettings& s) {
    s.delete_escapes = true;
}

// One load of `bytes` under `setup`, with the lines and flags it must give. The last two flags
// have defaults, so most cases give only the first five fields.
struct ReadCase {
    const char* name;
    std::string bytes;
    Setup setup;
    Lines lines;
    // True when the text ends with a line end. Such a final line end adds no empty line: CrLf
    // gives one line, while EmptyLastLine needs a second line end to get its empty line.
    bool line_end_seen;
    // Set when the text was read as UTF-16, either from its header or because force_unicode is on.
    bool unicode_file = false;
    // Cleared when a UTF-16 unit was not narrowed to one byte unchanged. Utf16NonAnsi keeps only
    // the low byte of the unit, and Utf16OddLength clears the flag for an unpaired last byte.
    bool all_ansi = true;
};

class ReadCases : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadCases, GiveTheLinesAndFlags) {
    const ReadCase& c = GetParam();
    TempDir dir;
    ReadWriteSettings settings;
    // The settings must be complete before the load, because the reader takes them when it starts.
    c.setup(settings);
    test::Loaded loaded = test::load_bytes(dir, c.bytes, settings);
    EXPECT_EQ(loaded.result.error, 0);
    EXPECT_EQ(loaded.lines, c.lines);
    EXPECT_EQ(loaded.flags.line_end_seen, c.line_end_seen);
    EXPECT_EQ(loaded.flags.unicode_file, c.unicode_file);
    EXPECT_EQ(loaded.flags.all_ansi, c.all_ansi);
}

using namespace std::string_literals;
// At the default spacing of eight with keep_tabs on, a TAB at column one becomes eight TAB bytes.
// The stored line therefore keeps one byte per display column.
const std::string eight_tabs(8, '\t');

// Worked tab fills: in "ab\tX" the TAB starts at column three and reaches the stop at column nine,
// so it becomes six bytes, and a tab_spacing of 0 reads as eight. Ctrl-Z is kept as data wherever
// it stands, including right after a line end, and just before and on the last byte of a read
// buffer. Trailing blanks and TABs are trimmed only from lines closed by a line end
// (TrimEndedLinesOnly).
INSTANTIATE_TEST_SUITE_P(
    Reading, ReadCases,
    ::testing::Values(
        ReadCase{"CrLf", "abc\r\n", dos, {"abc"}, true},
        ReadCase{"NoFinalLineEnd", "abc", dos, {"abc"}, false},
        ReadCase{"EmptyLastLine", "abc\r\n\r\n", dos, {"abc", ""}, true},
        ReadCase{"EmptyFileHasNoLineEnd", "", dos, {""}, false},
        ReadCase{"LoneLfIsDataInDos", "a\nb", dos, {"a\nb"}, false},
        ReadCase{"CrBeforeLfIsDataInUnix", "a\r\nb", unix_mode, {"a\r", "b"}, false},
        ReadCase{"LoneCrAtTheEndIsData", "ab\r", dos, {"ab\r"}, false},
        ReadCase{"Cr2CrlfEndsLinesAtCr", "a\rb\r", translate(CR2CRLF), {"a", "b"}, true},
        ReadCase{"Lf2CrlfReadsUnixFiles", "a\nb\n", translate(LF2CRLF), {"a", "b"}, true},
        ReadCase{"Crlf2CrJoinsLines", "a\r\nb\r\n", translate(CRLF2CR), {"a\rb\r"}, false},
        ReadCase{"Cr2LfInUnix", "a\rb", translate(CR2LF, unix_mode), {"a", "b"}, false},
        ReadCase{
            "Cr2CrlfInUnixKeepsCr", "a\rb", translate(CR2CRLF, unix_mode), {"a\r", "b"}, false},
        ReadCase{"Lf2NulDrops", "a\nb", translate(LF2NUL), {"ab"}, false},
        ReadCase{"Crlf2NulDrops", "a\r\nb", translate(CRLF2NUL), {"ab"}, false},
        ReadCase{"Cr2NulDropsLoneCr", "a\rb\r\n", translate(CR2NUL), {"ab"}, true},
        ReadCase{"Lf2CrInUnix", "a\nb", translate(LF2CR, unix_mode), {"a\rb"}, false},
        ReadCase{"Crlf2LfInUnix", "a\r\nb", translate(CRLF2LF, unix_mode), {"a", "b"}, false},
        // A final Ctrl-Z is a byte of the file like any other: a save gives it back.
        ReadCase{"FinalCtrlZKept", "ab\x1a", dos, {"ab\x1a"}, false},
        ReadCase{"CtrlZAfterLineEnd", "ab\r\n\x1a", dos, {"ab", "\x1a"}, false},
        ReadCase{"InnerCtrlZKept",
                 "a\x1a"
                 "b",
                 dos,
                 {"a\x1a"
                  "b"},
                 false},
        ReadCase{"BinaryKeepsCtrlZ", "ab\x1a", binary, {"ab\x1a"}, false},
        ReadCase{"Utf16",
                 "\xff\xfe"
                 "a\0b\0\r\0\n\0"s,
                 dos,
                 {"ab"},
                 true,
                 true,
                 true},
        ReadCase{"Utf16NonAnsi",
                 "\xff\xfe"
                 "a\0\x01\x04"s,
                 dos,
                 {"a\x01"},
                 false,
                 true,
                 false},
        ReadCase{"Utf16OddLength",
                 "\xff\xfe"
                 "A\0B"s,
                 dos,
                 {"AB"},
                 false,
                 true,
                 false},
        ReadCase{"BinaryKeepsHeader",
                 "\xff\xfe"
                 "a\0"s,
                 binary,
                 {"\xff\xfe"
                  "a\0"s},
                 false},
        ReadCase{"ForceUnicodeWithoutHeader",
                 "a\0b\0"s,
                 [](ReadWriteSettings& s) { s.force_unicode = true; },
                 {"ab"},
                 false,
                 true,
                 true},
        ReadCase{"BinaryForceUnicodeDropsHeader",
                 "\xff\xfe"
                 "a\0"s,
                 [](ReadWriteSettings& s) {
                     // Binary goes first because it overwrites everything. force_unicode then
                     // reads the pair as UTF-16 and drops the FF FE header that binary settings
                     // alone keep (BinaryKeepsHeader).
                     binary(s);
                     s.force_unicode = true;
                 },
                 {"a"},
                 false,
                 true,
                 true},
        ReadCase{"TabExpandsToTabs", "\tX", dos, {eight_tabs + "X"}, false},
        ReadCase{"TabRunToNextStop", "ab\tX", dos, {"ab" + std::string(6, '\t') + "X"}, false},
        ReadCase{"TabToBlanks", "\tX", t2b, {"        X"}, false},
        ReadCase{"TabNotInterpreted", "\tX", nt, {"\tX"}, false},
        ReadCase{"TabSpacingFour",
                 "a\tX",
                 [](ReadWriteSettings& s) { s.tab_spacing = 4; },
                 {"a\t\t\tX"},
                 false},
        ReadCase{"TabSpacingZeroReadsAsEight",
                 "\tX",
                 [](ReadWriteSettings& s) { s.tab_spacing = 0; },
                 {eight_tabs + "X"},
                 false},
        ReadCase{"EscapeShown",
                 "a\x07"
                 "b",
                 escapes_shown,
                 {"a\x1bGb"},
                 false},
        ReadCase{"EscapeDeleted",
                 "a\x07"
                 "b",
                 escapes_deleted,
                 {"ab"},
                 false},
        ReadCase{"DeleteWinsOverShow",
                 "a\x07"
                 "b",
                 [](ReadWriteSettings& s) {
                     // Both are switched on, and the expected line shows that deletion prevails
                     // over display.
                     escapes_shown(s);
                     escapes_deleted(s);
                 },
                 {"ab"},
                 false},
        ReadCase{"EscapePairCountsOneColumn",
                 "\x01\tX",
                 escapes_shown,
                 {"\x1b"
                  "A" +
                  std::string(7, '\t') + "X"},
                 false},
        ReadCase{"TrimEndedLinesOnly", "a  \r\nb  ", dos, {"a", "b  "}, false},
        ReadCase{"TrimTabs", "a\t\r\n", dos, {"a"}, true},
        ReadCase{"NoTrim",
                 "a  \r\n",
                 [](ReadWriteSettings& s) { s.trim_trailing = false; },
                 {"a  "},
                 true},
        ReadCase{"OemFile",
                 "\x81\xc4\xe1",
                 [](ReadWriteSettings& s) { s.oem_file = true; },
                 {"\xfc\x97\xdf"},
                 false},
        ReadCase{"OemToAnsi",
                 "\x94",
                 [](ReadWriteSettings& s) { s.oem_to_ansi = true; },
                 {"\xf6"},
                 false},
        ReadCase{"AnsiToOem",
                 "\xf6",
                 [](ReadWriteSettings& s) { s.ansi_to_oem = true; },
                 {"\x94"},
                 false},
        ReadCase{"BothTranslationsAnsiFirst",
                 "\xf6",
                 [](ReadWriteSettings& s) {
                     // With both conversions on, the byte comes back unchanged. AnsiToOem and
                     // OemToAnsi each map a single byte here, and the expected result is the two
                     // maps applied one after the other, ANSI to OEM first.
                     s.ansi_to_oem = true;
                     s.oem_to_ansi = true;
                 },
                 {"\xf6"},
                 false},
        ReadCase{"LongLine", std::string(2000, 'x') + "\r\n", dos, {std::string(2000, 'x')}, true},
        ReadCase{"CtrlZEndingFirstBlockStays",
                 std::string(4095, 'a') + "\x1a"
                                          "b",
                 dos,
                 {std::string(4095, 'a') + "\x1a"
                                           "b"},
                 false},
        ReadCase{"CtrlZEndingFileAtBlockEnd",
                 std::string(ReaderState::kBufferSize - 1, 'a') + "\x1a",
                 dos,
                 {std::string(ReaderState::kBufferSize - 1, 'a') + "\x1a"},
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

// The lines read_piece alone stores for `bytes`: a piece is added to its line, a line end
// closes it, and the last line is kept even when empty.
Lines lines_by_pieces(const TempDir& dir, const std::string& bytes, const ReadWriteSettings& s) {
    // Written and opened the same way as for a load, so both paths read the same file bytes.
    test::write_file(dir.file("pieces"), bytes);
    int error = 0;
    const int fd = open_text_file(dir.file("pieces"), error);
    EXPECT_GE(fd, 0);
    ReadSource source = file_source(fd);
    ReaderState reader;
    // A ReaderState must be reset from the settings before its first read_piece; every test here
    // does this for each new reader.
    reset_reader(reader, s);
    // A UTF-8 text is kept as such from the first read on, as the load does.
    reader.utf8 = reader.keep_utf8 = s.detect_utf8 && s.utf8_texts;
    // read_piece sets line_end_seen for each piece, and it is read right after each call to learn
    // whether that piece closed its line.
    TextFlags flags;
    // A 64-byte piece makes any line longer than 63 bytes arrive in several pieces, so the joining
    // of pieces is exercised as well.
    std::array<char, 64> piece{};
    Lines lines;
    std::string current;
    bool ended = false;
    int got;
    // The return value counts one more than the bytes stored. An empty piece that ends a line
    // returns 1, a return of 0 means the input has ended, and anything below 0 fails the check
    // after the loop.
    while ((got = read_piece(reader, source, s, flags, piece.data(), piece.size())) > 0) {
        // A new line is opened only when another piece arrives. A line end at the very end of the
        // input therefore adds no empty line, matching the CrLf case.
        if (ended) {
            lines.push_back(current);
            current.clear();
            ended = false;
        }
        current.append(piece.data(), static_cast<std::size_t>(got - 1));
        if (flags.line_end_seen) {
            // Mirrors the load's trimming: blanks are always trimmed, but a TAB only while
            // keep_tabs is on and TABs are fill bytes. Under nt a raw TAB at the end stays.
            if (s.trim_trailing)
                while (!current.empty() &&
                       (current.back() == ' ' || (s.keep_tabs && current.back() == '\t')))
                    current.pop_back();
            ended = true;
        }
    }
    ::close(fd);
    // 0 is the normal end of input; a negative value would mean the read failed.
    EXPECT_EQ(got, 0);
    // The last line is pushed even when empty, so an empty input gives one empty line, as
    // EmptyFileHasNoLineEnd expects.
    lines.push_back(current);
    return lines;
}

// Lines taken whole from the reader's buffer are stored exactly as the piece by piece steps
// store them, for random texts of tabs, blanks, control bytes and both line ends, under every
// tab and line-end setting, with lines cut by the end of a read.
TEST(ReadPlainLines, StoreWhatThePiecesStore) {
    // "\n" and "\r\n" appear twice each, so line ends are drawn more often and lines stay short
    // enough to end inside one read. Control bytes, Ctrl-Z, DEL and a high byte test escapes and
    // code pages.
    const std::vector<std::string> parts = {"a",    "word", " ",    "\t", "\t\t", "\r", "\x01",
                                            "\x1a", "\xe9", "\x7f", "\n", "\r\n", "\n", "\r\n"};
    // Eight setups covering DOS and Unix line ends, blank and raw tabs, detected line ends without
    // trimming, a spacing of three with escapes shown, deleted escapes, and UTF-8 detection
    // without UTF-8 texts.
    const std::vector<files::Setup> setups = {dos,
                                              unix_mode,
                                              t2b,
                                              nt,
                                              [](ReadWriteSettings& s) {
                                                  s.detect_line_ends = true;
                                                  s.trim_trailing = false;
                                              },
                                              [](ReadWriteSettings& s) {
                                                  unix_mode(s);
                                                  s.tab_spacing = 3;
                                                  s.escape_display = 1;
                                              },
                                              [](ReadWriteSettings& s) {
                                                  s.delete_escapes = true;
                                                  s.keep_tabs = false;
                                              },
                                              [](ReadWriteSettings& s) {
                                                  s.detect_line_ends = true;
                                                  s.detect_utf8 = true;
                                              }};
    // The fixed seed draws the same texts on every run, so a failure repeats with the round and
    // setting index that the message prints.
    std::mt19937 random(20261213);
    TempDir dir;
    for (int round = 0; round < 24; ++round) {
        std::string bytes;
        // Every third round is three buffers long, so lines are cut where a read ends. The other
        // rounds are short 600-byte texts.
        const std::size_t size = round % 3 == 0 ? 3 * ReaderState::kBufferSize : 600;
        // Whole parts are appended, so a text may run a few bytes past `size`. A "\r\n" part is
        // never split by the generator, though a read may still split it.
        while (bytes.size() < size)
            bytes += parts[random() % parts.size()];
        for (std::size_t k = 0; k < setups.size(); ++k) {
            ReadWriteSettings s;
            setups[k](s);
            const test::Loaded loaded = test::load_bytes(dir, bytes, s);
            ASSERT_EQ(loaded.result.error, 0);
            // The loop continues after a mismatch, so a failing round shows every setting index
            // that disagrees, not just the first.
            EXPECT_EQ(loaded.lines, lines_by_pieces(dir, bytes, s))
                << "round " << round << ", settings " << k;
        }
    }
}

// The same over files of many reads made of runs of every kind, with lines longer than a read,
// for every setting; UTF-8 texts read files of well-formed UTF-8 (a malformed one starts the
// load again as bytes, which the piece by piece steps alone do not do).
TEST(ReadPlainLines, RunsOfEveryKindGiveTheSameLines) {
    // Nine setups, including escapes shown and deleted, and a spacing of twenty whose fills are
    // wider than sixteen bytes.
    const std::vector<files::Setup> setups = {
        dos,
        unix_mode,
        t2b,
        nt,
        escapes_shown,
        escapes_deleted,
        [](ReadWriteSettings& s) { s.detect_line_ends = s.detect_utf8 = true; },
        [](ReadWriteSettings& s) {
            unix_mode(s);
            s.tab_spacing = 5;
            s.trim_trailing = false;
        },
        [](ReadWriteSettings& s) {
            unix_mode(s);
            s.tab_spacing = 20; // fills wider than sixteen bytes
        }};
    // Both setups turn on UTF-8 detection and UTF-8 texts. One detects line ends; the other uses
    // Unix ends with blank tabs at a spacing of three.
    const std::vector<files::Setup> utf8_setups = {[](ReadWriteSettings& s) {
                                                       s.detect_utf8 = s.utf8_texts = true;
                                                       s.detect_line_ends = true;
                                                   },
                                                   [](ReadWriteSettings& s) {
                                                       s.detect_utf8 = s.utf8_texts = true;
                                                       unix_mode(s);
                                                       s.keep_tabs = false;
                                                       s.tab_spacing = 3;
                                                   }};
    std::mt19937 random(20261215);
    TempDir dir;
    for (int round = 0; round < 6; ++round) {
        // The texts run two, three or four buffers plus 17 bytes, so the last read is always
        // partial.
        const std::size_t size = (2 + round % 3) * ReaderState::kBufferSize + 17;
        const std::string bytes = test::random_runs(random, size, true);
        for (std::size_t k = 0; k < setups.size(); ++k) {
            ReadWriteSettings s;
            setups[k](s);
            const test::Loaded loaded = test::load_bytes(dir, bytes, s);
            ASSERT_EQ(loaded.result.error, 0);
            EXPECT_EQ(loaded.lines, lines_by_pieces(dir, bytes, s))
                << "round " << round << ", settings " << k;
        }
        // A UTF-8 text is read half a buffer first, then whole buffers.
        const std::size_t first = ReaderState::kBufferSize / 2;
        // Characters are placed across the ends of the first three reads of a UTF-8 text: after
        // half a buffer, and then after each whole buffer. This puts multi-byte sequences across
        // read boundaries.
        const std::string utf8 = test::with_characters_across(
            test::random_runs(random, size, false),
            {first, first + ReaderState::kBufferSize, first + 2 * ReaderState::kBufferSize});
        for (std::size_t k = 0; k < utf8_setups.size(); ++k) {
            ReadWriteSettings s;
            utf8_setups[k](s);
            const test::Loaded loaded = test::load_bytes(dir, utf8, s);
            ASSERT_EQ(loaded.result.error, 0);
            // This confirms that the text was taken as UTF-8; otherwise the comparison would test
            // the byte path again.
            ASSERT_TRUE(loaded.flags.utf8_text) << "round " << round;
            EXPECT_EQ(loaded.lines, lines_by_pieces(dir, utf8, s))
                << "round " << round << ", UTF-8 settings " << k;
        }
    }
}

// In a UTF-8 text a TAB reaches the tab stop counted in display columns: lines with wide,
// accented and combining characters (and plain ASCII lines beside them) are stored as the
// piece by piece steps store them.
TEST(ReadPlainLines, Utf8TextsCountTabsByColumns) {
    // The multi-byte sequences of two, three and four bytes, and a letter followed by a combining
    // mark, make byte counts and display columns differ. A TAB fill depends on the columns.
    const std::vector<std::string> parts = {
        "a",  "word", " ",    "\t", "\t\t", "\xc3\xa9",         "\xe4\xb8\xad", "e\xcc\x81",
        "\r", "\x01", "\x7f", "\n", "\n",   "\xf0\x9f\x98\x80", "\r\n"};
    // One setup keeps TAB fill bytes with Unix ends; the other expands to blanks at a spacing of
    // three with default ends.
    const std::vector<files::Setup> setups = {[](ReadWriteSettings& s) {
                                                  s.detect_utf8 = s.utf8_texts = true;
                                                  unix_mode(s);
                                              },
                                              [](ReadWriteSettings& s) {
                                                  s.detect_utf8 = s.utf8_texts = true;
                                                  s.keep_tabs = false;
                                                  s.tab_spacing = 3;
                                              }};
    // A fixed seed, so every run checks the same texts.
    std::mt19937 random(20261214);
    TempDir dir;
    for (int round = 0; round < 18; ++round) {
        std::string bytes;
        const std::size_t size = round % 3 == 0 ? 3 * ReaderState::kBufferSize : 600;
        while (bytes.size() < size)
            bytes += parts[random() % parts.size()];
        for (std::size_t k = 0; k < setups.size(); ++k) {
            ReadWriteSettings s;
            setups[k](s);
            const test::Loaded loaded = test::load_bytes(dir, bytes, s);
            ASSERT_EQ(loaded.result.error, 0);
            // Every round must be read as UTF-8, or the tab columns under test would not be used.
            ASSERT_TRUE(loaded.flags.utf8_text) << "round " << round;
            EXPECT_EQ(loaded.lines, lines_by_pieces(dir, bytes, s))
                << "round " << round << ", settings " << k;
        }
    }
}

// A file of many reads gives the lines the piece by piece steps give, and one that must be read
// again as bytes far behind its first narrowed character keeps every line.
TEST(ReadPlainLines, LargeFilesGiveTheSameLines) {
    TempDir dir;
    std::string bytes;
    std::vector<std::string> lines;
    // About 5 MiB of LF-ended lines, every third one holding a TAB. The lines where i % 1000 is 7
    // end in a CR that Unix mode keeps as data. `lines` keeps each line's text for the checks
    // below.
    for (int i = 0; bytes.size() < 5 * 1024 * 1024; ++i) {
        std::string line = "line " + std::to_string(i) + (i % 3 == 0 ? "\tindented" : " plain");
        if (i % 1000 == 7) line += "\r";
        bytes += line + "\n";
        lines.push_back(line);
    }
    // LF ends lines and TABs become blanks, so this load runs through tab expansion over many
    // reads.
    ReadWriteSettings unix_forced;
    unix_forced.eol_string = "\n";
    unix_forced.keep_tabs = false;
    const test::Loaded loaded = test::load_bytes(dir, bytes, unix_forced);
    ASSERT_EQ(loaded.result.error, 0);
    EXPECT_EQ(loaded.lines, lines_by_pieces(dir, bytes, unix_forced));

    // An accent first, a character Windows-1252 lacks last: narrowed, then read as bytes.
    ReadWriteSettings detecting;
    // Nothing is trimmed and TABs are not interpreted, so every line is stored byte for byte and
    // can be compared with `lines` directly.
    detecting.detect_line_ends = true;
    detecting.detect_utf8 = true;
    detecting.trim_trailing = false;
    detecting.interpret_tabs = false;
    // The three-byte sequence follows the final LF, so it forms a line of its own; this is why one
    // more line is expected.
    const std::string utf8 = "\xc3\xa9" + bytes + "\xe4\xb8\xad";
    const test::Loaded again = test::load_bytes(dir, utf8, detecting);
    ASSERT_EQ(again.result.error, 0);
    // After the restart the file is no longer taken as UTF-8.
    EXPECT_FALSE(again.flags.utf8_file);
    ASSERT_EQ(again.lines.size(), lines.size() + 1);
    // The first line still holds the two leading bytes unchanged, so the restart read the file
    // again from its first byte, not from where narrowing stopped.
    EXPECT_EQ(again.lines.front(), "\xc3\xa9" + lines.front());
    // A line from the middle checks that nothing between the two ends was lost or changed.
    EXPECT_EQ(again.lines[lines.size() / 2], lines[lines.size() / 2]);
    EXPECT_EQ(again.lines.back(), "\xe4\xb8\xad");
}

// The text is 5000 UTF-16 units of letters with a zero high byte, 10002 bytes in all with the
// header. Every unit narrows exactly, so all_ansi stays true and the result is one line with no
// line end.
TEST(ReadUtf16, LongFileNarrowsAcrossBlocks) {
    TempDir dir;
    std::string wide = "\xff\xfe";
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        char c = static_cast<char>('a' + i % 26);
        wide += c;
        wide += '\0';
        expected += c;
    }
    test::Loaded loaded = test::load_bytes(dir, wide, ReadWriteSettings{});
    EXPECT_EQ(loaded.lines, Lines{expected});
    EXPECT_TRUE(loaded.flags.all_ansi);
}

// A small source that hands out its bytes in odd-sized reads, as a pipe may.
TEST(ReadUtf16, OddSizedReadsKeepThePairs) {
    // A pipe hands out only what has been written so far, so the reader cannot count on a read
    // returning whole UTF-16 pairs.
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const std::string wide = "\xff\xfe"
                             "a\0b\0c\0"s;
    // A chunk of 3 bytes and then one of 5: a read may end after the header and half of the first
    // pair, and the reader must hold that byte until the next read.
    ASSERT_EQ(::write(pipe_fds[1], wide.data(), 3), 3);
    ASSERT_EQ(::write(pipe_fds[1], wide.data() + 3, 5), 5);
    ::close(pipe_fds[1]);
    VectorLines lines;
    TextFlags flags;
    ReadSource source = file_source(pipe_fds[0]);
    // A default LoadRequest loads the whole source into the empty lines.
    LoadResult result = load_text(lines, source, ReadWriteSettings{}, flags, LoadRequest{});
    ::close(pipe_fds[0]);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(lines.lines(), Lines{"abc"});
    EXPECT_TRUE(flags.unicode_file);
}

// One insertion of `bytes` at `line` and `column`, with the lines, block and cut count it must
// give.
struct InsertCase {
    const char* name;
    Lines before;
    std::string bytes;
    bool clipboard;
    // Line and column count from 1: column 3 of "abcd" inserts after "ab". A last_column of 0 sets
    // no limit. In LastColumnCutsAndCounts a limit of 5 keeps "1234" of "123456", so the inserted
    // text ends at column 5 and one line is counted as cut.
    std::int32_t line, column, last_column;
    Lines after;
    // The inserted text runs from block_begin up to block_end, which is the position just after
    // it.
    ko::storage::Position block_begin, block_end;
    std::int32_t lines_cut;
};

class InsertCases : public ::testing::TestWithParam<InsertCase> {};

TEST_P(InsertCases, PutTheTextAtTheCursor) {
    const InsertCase& c = GetParam();
    TempDir dir;
    VectorLines lines(c.before);
    TextFlags flags;
    LoadRequest request{c.line, c.column, c.last_column, -1, false};
    LoadResult result;
    // The two paths differ on a final line end. From memory it opens a new line
    // (ClipboardLineEndOpensLine), while from a file it joins the tail (FileLineEndJoinsTail).
    if (c.clipboard) {
        result = insert_text_memory(c.bytes.data(), c.bytes.size(), lines, ReadWriteSettings{},
                                    flags, request);
    } else {
        test::write_file(dir.file("ins"), c.bytes);
        ReadFileResult file =
            insert_text_file(dir.file("ins"), lines, ReadWriteSettings{}, flags, request);
        // The error from opening the file, kept apart from the error of the load itself.
        EXPECT_EQ(file.error, 0);
        result = file.load;
    }
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(lines.lines(), c.after);
    EXPECT_EQ(result.block_begin, c.block_begin);
    EXPECT_EQ(result.block_end, c.block_end);
    EXPECT_EQ(result.lines_cut, c.lines_cut);
    EXPECT_TRUE(flags.line_end_seen); // an insert never changes the text's own flags
}

INSTANTIATE_TEST_SUITE_P(
    Inserting, InsertCases,
    ::testing::Values(
        InsertCase{
            "InsideLine", {"abcd"}, "12", true, 1, 3, 0, {"ab12cd"}, {1, 3, 0}, {1, 5, 0}, 0},
        InsertCase{"ClipboardLineEndOpensLine",
                   {"abcd"},
                   "12\r\n",
                   true,
                   1,
                   3,
                   0,
                   {"ab12", "cd"},
                   {1, 3, 0},
                   {2, 1, 0},
                   0},
        InsertCase{"ClipboardOnlyLineEnd",
                   {"abcd"},
                   "\r\n",
                   true,
                   1,
                   3,
                   0,
                   {"ab", "cd"},
                   {1, 3, 0},
                   {2, 1, 0},
                   0},
        InsertCase{"FileLineEndJoinsTail",
                   {"abcd"},
                   "12\r\n",
                   false,
                   1,
                   3,
                   0,
                   {"ab12cd"},
                   {1, 3, 0},
                   {1, 5, 0},
                   0},
        InsertCase{"SeveralLines",
                   {"abcd", "z"},
                   "x\r\ny",
                   true,
                   1,
                   3,
                   0,
                   {"abx", "ycd", "z"},
                   {1, 3, 0},
                   {2, 2, 0},
                   0},
        InsertCase{"PadsShortLine", {"ab"}, "X", true, 1, 5, 0, {"ab  X"}, {1, 5, 0}, {1, 6, 0}, 0},
        InsertCase{"TailLosesTrailingBlanks",
                   {"ab  "},
                   "X",
                   true,
                   1,
                   2,
                   0,
                   {"aXb"},
                   {1, 2, 0},
                   {1, 3, 0},
                   0},
        InsertCase{"AppendBehindLastLine",
                   {"a"},
                   "b\r\nc",
                   true,
                   2,
                   1,
                   0,
                   {"a", "b", "c"},
                   {2, 1, 0},
                   {3, 2, 0},
                   0},
        InsertCase{"LastColumnCutsAndCounts",
                   {"abc"},
                   "123456",
                   true,
                   1,
                   2,
                   5,
                   {"a1234bc"},
                   {1, 2, 0},
                   {1, 6, 0},
                   1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(InsertFile, ReadErrorKeepsTheDocument) {
    TempDir dir;
    VectorLines lines(Lines{"abcd", "efg"});
    TextFlags flags;
    // A directory opens but cannot be read: the read fails in the middle of the load.
    int fd = ::open(dir.path().c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ReadSource source = file_source(fd);
    LoadResult result =
        load_text(lines, source, ReadWriteSettings{}, flags, LoadRequest{1, 2, 0, -1, false});
    ::close(fd);
    EXPECT_EQ(result.error, EISDIR);
    EXPECT_EQ(lines.lines(), (Lines{"abcd", "efg"}));
    EXPECT_EQ(result.block_begin, ko::storage::Position{});
}

// Lines in a store that holds only `room` more bytes.
class SmallStore final : public TextLines {
  public:
    // Wraps VectorLines and limits only what has_room reports; the other members forward to the
    // wrapped lines.
    SmallStore(Lines lines, std::size_t room) : m_lines(std::move(lines)), m_room(room) {}
    std::int32_t count() const override { return m_lines.count(); }
    std::string_view line(std::int32_t number) override { return m_lines.line(number); }
    void replace_line(std::int32_t number, std::string_view bytes) override {
        m_lines.replace_line(number, bytes);
    }
    void insert_line(std::int32_t number, std::string_view bytes) override {
        m_lines.insert_line(number, bytes);
    }
    void delete_lines(std::int32_t number, std::int32_t n) override {
        m_lines.delete_lines(number, n);
    }
    // Each request is compared on its own with the fixed `m_room`, which never shrinks. It is a
    // limit per request, not a budget that is used up.
    bool has_room(std::size_t bytes) const override { return bytes <= m_room; }
    // Gives the stored lines so the tests can compare them.
    const Lines& lines() const { return m_lines.lines(); }

  private:
    VectorLines m_lines;
    std::size_t m_room;
};

TEST(LoadText, TextTooLargeForTheStoreEndsTheLoadAndKeepsTheLines) {
    struct Case {
        std::size_t room;
        int error;
        Lines after;
    };
    const std::string bytes = "xy\r\nz";
    for (const Case& c : {Case{std::size_t(1) << 20, EFBIG, Lines{"abcd", "efg"}},
                          Case{std::size_t(1) << 30, 0, Lines{"axy", "zbcd", "efg"}}}) {
        // Tags each failure with the room of its case.
        SCOPED_TRACE(c.room);
        SmallStore lines(Lines{"abcd", "efg"}, c.room);
        TextFlags flags;
        // Reads from the string's own bytes, so no file is involved.
        ReadSource source = memory_source(bytes.data(), bytes.size());
        const LoadResult result =
            load_text(lines, source, ReadWriteSettings{}, flags, LoadRequest{1, 2, 0, -1, false});
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(lines.lines(), c.after);
    }
}

// Inserted inside a text, the lines reach the store only at the end of the load: the store is
// asked for all of them, not for one stretch at a time, so that an insertion larger than the
// room left is refused instead of ending the program when the lines go in.
TEST(InsertFile, InsertionLargerThanTheRoomLeftIsRefused) {
    // Each line is 1023 bytes plus LF, 1024 in all, and 102400 of them make 100 MiB. Each line
    // fits in the 70 MiB of room, but the insertion as a whole does not.
    std::string line(1023, 'x');
    line += '\n';
    std::string bytes;
    for (int i = 0; i < 100 * 1024; ++i) // 100 MiB
        bytes += line;
    SmallStore lines(Lines{"abcd", "efg"}, std::size_t(70) << 20);
    TextFlags flags;
    ReadSource source = memory_source(bytes.data(), bytes.size());
    ReadWriteSettings settings;
    // LF as the line end makes every 1024-byte chunk end one line.
    settings.eol_string = "\n";
    const LoadResult result =
        load_text(lines, source, settings, flags, LoadRequest{1, 2, 0, -1, false});
    EXPECT_EQ(result.error, EFBIG);
    // Compared whole without printing a hundred thousand lines when it fails.
    EXPECT_EQ(lines.lines().size(), 2u);
    EXPECT_TRUE(lines.lines() == (Lines{"abcd", "efg"}));
}

// The text is marked as UTF-16. Inserting an 8-bit file keeps its bytes as read and leaves the
// mark set.
TEST(InsertFile, EightBitFileIntoUtf16TextIsNotNarrowed) {
    TempDir dir;
    test::write_file(dir.file("plain"), "ab");
    VectorLines lines(Lines{""});
    TextFlags flags;
    flags.unicode_file = true;
    ReadFileResult result =
        insert_text_file(dir.file("plain"), lines, ReadWriteSettings{}, flags, LoadRequest{});
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(lines.lines(), Lines{"ab"});
    EXPECT_TRUE(flags.unicode_file);
}

// The message names the path in quotes, followed by the system's text for the error, and the text
// is left as it was.
TEST(InsertFile, MissingFileLeavesTextAndSaysWhy) {
    TempDir dir;
    VectorLines lines(Lines{"keep"});
    TextFlags flags;
    ReadFileResult result =
        insert_text_file(dir.file("none"), lines, ReadWriteSettings{}, flags, LoadRequest{});
    EXPECT_EQ(result.error, ENOENT);
    EXPECT_EQ(result.message, "File \"" + dir.file("none") + "\": No such file or directory");
    EXPECT_EQ(lines.lines(), Lines{"keep"});
}

// The memory text keeps a NUL and a final Ctrl-Z inside one line. Although the text is marked as
// UTF-16, its bytes are not read in pairs.
TEST(InsertMemory, KeepsFinalCtrlZAndIsNeverNarrowed) {
    VectorLines lines;
    TextFlags flags;
    flags.unicode_file = true;
    // The string literal suffix keeps the embedded NUL in the string.
    const std::string text = "a\0b\x1a"s;
    ASSERT_FALSE(insert_text_memory(text.data(), text.size(), lines, ReadWriteSettings{}, flags,
                                    LoadRequest{})
                     .failed());
    EXPECT_EQ(lines.lines(), Lines{text});
}

// `limit` is a byte offset in the file, and `expected` is the line and column where that byte is
// stored.
struct SearchCase {
    const char* name;
    std::string bytes;
    std::int64_t limit;
    ko::storage::Position expected;
};

class PositionSearch : public ::testing::TestWithParam<SearchCase> {};

// The whole file is loaded with a search limit set, and the result reports where the byte at that
// offset landed.
TEST_P(PositionSearch, FindsTheLineAndColumnOfAByte) {
    const SearchCase& c = GetParam();
    TempDir dir;
    test::write_file(dir.file("t"), c.bytes);
    int error = 0;
    int fd = open_text_file(dir.file("t"), error);
    ASSERT_GE(fd, 0);
    VectorLines lines;
    TextFlags flags;
    ReadSource source = file_source(fd);
    LoadRequest request;
    request.search_limit = c.limit;
    LoadResult result = load_text(lines, source, ReadWriteSettings{}, flags, request);
    ::close(fd);
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.found_position, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Searching, PositionSearch,
                         ::testing::Values(SearchCase{"SecondLine", "ab\r\ncd", 4, {2, 1, 0}},
                                           SearchCase{"SameLine", "ab\r\ncd", 1, {1, 2, 0}},
                                           SearchCase{"BehindTab", "\tX", 1, {1, 9, 0}},
                                           SearchCase{"ByteAfterHeldCr", "a\rb", 2, {1, 3, 0}},
                                           SearchCase{"Utf16CountsFileBytes",
                                                      "\xff\xfe"
                                                      "a\0b\0\r\0\n\0c\0"s,
                                                      10,
                                                      {2, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader used again with restart_reader reads every memory text as a fresh one does,
// whatever the text before left behind: a held CR, a TAB half filled, a cut piece.
TEST(RestartReader, ReadsAsAFreshReader) {
    // Reads the whole source in pieces and appends a '|' after each piece that closes a line. This
    // makes line ends part of the compared string.
    const auto read_all = [](ReaderState& reader, std::string_view bytes,
                             const ReadWriteSettings& s) {
        ReadSource source = memory_source(bytes.data(), bytes.size());
        TextFlags flags;
        std::array<char, 5> piece{}; // small pieces leave TAB fills and pairs owed
        std::string text;
        int got;
        while ((got = read_piece(reader, source, s, flags, piece.data(), piece.size())) > 0) {
            text.append(piece.data(), static_cast<std::size_t>(got - 1));
            if (flags.line_end_seen) text += '|';
        }
        return text;
    };
    // Each text leaves a state that could carry over: a CR held at the end, TAB fills, an escape
    // pair, a Ctrl-Z, an empty text, or a line end split between reads.
    const std::string texts[] = {"a\tb\r", "x\r\ny\r", "\t\t\x01z", "end\x1a",
                                 "\r\r\n", "plain",    "",          "ab\tcd\tef\r\ngh"};
    // Both line-end modes run with escapes shown, so a control byte gives a pair that small pieces
    // may split.
    for (const char* eol : {"\r\n", "\n"}) {
        ReadWriteSettings s;
        s.eol_string = eol;
        s.escape_display = 1;
        ReaderState used;
        reset_reader(used, s);
        for (const std::string& text : texts) {
            // The used reader is restarted before each text. A newly reset reader reads the same
            // text to give the reference result.
            restart_reader(used, s);
            ReaderState fresh;
            reset_reader(fresh, s);
            EXPECT_EQ(read_all(used, text, s), read_all(fresh, text, s)) << text;
            // Stopped half way, so that the next text meets what this one left.
            restart_reader(used, s);
            ReadSource source = memory_source(text.data(), text.size());
            TextFlags flags;
            std::array<char, 3> piece{};
            // The return value is not needed; the call only moves the reader part way into the
            // text.
            read_piece(used, source, s, flags, piece.data(), piece.size());
        }
    }
}

} // namespace
} // namespace ko::files
