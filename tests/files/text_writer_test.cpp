/*
 * Checks encode_lines, which turns a source of lines, a range, settings and options into bytes
 * passed to a ByteSink, returning 0 on success and 1 when the sink refuses bytes. Most cases build
 * default ReadWriteSettings, WriteRange and WriteOptions, let a setup function change them, encode
 * a VectorLines and compare the sink's text with the expected bytes. Further tests cover printer
 * output delivered line by line through line_done, failure reporting, and the position counter and
 * byte count in WriteStats. The last two tests check that an item-list source matches a vector
 * source, and that the direct path for tab runs matches the translated path.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/item_list_lines.hpp"
#include "files/text_writer.hpp"
#include "storage/item_list.hpp"

namespace ko::files {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;
using Setup = std::function<void(ReadWriteSettings&, WriteRange&, WriteOptions&)>;

// Setup that keeps every default, so a case shows the default behaviour: CRLF line ends, a final
// line end, trimming of trailing blanks and collapsing of blank runs into tabs.
void plain(ReadWriteSettings&, WriteRange&, WriteOptions&) {}

// One table row. The name becomes the test-name suffix, so it must be unique within the suite and
// hold only letters, digits or underscores.
struct WriteCase {
    const char* name;
    Lines lines;
    Setup setup;
    std::string bytes;
};

class WriteCases : public ::testing::TestWithParam<WriteCase> {};

// The setup runs on fresh default objects, so each case only states what it changes. Any nonzero
// return counts as a failure, even when the bytes match.
TEST_P(WriteCases, GiveTheBytes) {
    const WriteCase& c = GetParam();
    ReadWriteSettings settings;
    WriteRange range;
    WriteOptions options;
    c.setup(settings, range, options);
    VectorLines lines(c.lines);
    StringSink sink;
    EXPECT_EQ(encode_lines(lines, range, settings, options, sink), 0);
    EXPECT_EQ(sink.text, c.bytes);
}

// Each TAB byte in the stored text fills one column. With the default spacing of 8, eight of them
// starting at column 1 end on the stop at column 9, so the run is written as one tab byte.
const std::string eight_tabs(8, '\t');

INSTANTIATE_TEST_SUITE_P(
    Writing, WriteCases,
    ::testing::Values(WriteCase{"LineEnds", {"a", "b"}, plain, "a\r\nb\r\n"},
                      WriteCase{"NoFinalLineEnd",
                                {"a", "b"},
                                [](auto&, auto&, WriteOptions& o) { o.final_line_end = false; },
                                "a\r\nb"},
                      WriteCase{"UnixLineEnds",
                                {"a", "b"},
                                [](ReadWriteSettings& s, auto&, auto&) { s.eol_string = "\n"; },
                                "a\nb\n"},
                      WriteCase{"Utf16",
                                {"ab"},
                                [](auto&, auto&, WriteOptions& o) { o.utf16 = true; },
                                "\xff\xfe"
                                "a\0b\0\r\0\n\0"s},
                      WriteCase{"Utf16WithoutHeader",
                                {"a"},
                                [](auto&, auto&, WriteOptions& o) {
                                    o.utf16 = true;
                                    o.byte_order_mark = false;
                                },
                                "a\0\r\0\n\0"s},
                      WriteCase{"TabRunCollapses", {eight_tabs + "X"}, plain, "\tX\r\n"},
                      WriteCase{"ShortRunBecomesSpaces", {"\t\t\tX"}, plain, "   X\r\n"},
                      WriteCase{"RunWithNonBlankIsSpace", {"ab\t\tX"}, plain, "ab  X\r\n"},
                      WriteCase{"RunOfBlanksAndTabs", {"a\t   \t\t\tX"}, plain, "a\tX\r\n"},
                      WriteCase{"TabsKeptWithoutKeepTabs",
                                {"\tX"},
                                [](ReadWriteSettings& s, auto&, auto&) { s.keep_tabs = false; },
                                "\tX\r\n"},
                      WriteCase{"TabSpacingZeroWritesAsEight",
                                {eight_tabs + "X"},
                                [](ReadWriteSettings& s, auto&, auto&) { s.tab_spacing = 0; },
                                "\tX\r\n"},
                      WriteCase{"EscapePairs",
                                {"\x1b"
                                 "A\x1b?\x1b[x\x1b"},
                                [](ReadWriteSettings& s, auto&, auto&) { s.escape_display = 1; },
                                "\x01\x7f\x1bx\r\n"},
                      WriteCase{"EscapeBeforeOtherByteDropped",
                                {"\x1bz"},
                                [](ReadWriteSettings& s, auto&, auto&) { s.escape_display = 1; },
                                "z\r\n"},
                      WriteCase{"EscapesRawWithoutDisplay",
                                {"\x1b"
                                 "A"},
                                plain,
                                "\x1b"
                                "A\r\n"},
                      WriteCase{"TrimsEndedLines", {"a  ", "b\t"}, plain, "a\r\nb\r\n"},
                      WriteCase{"LastLineWithoutLineEndKeepsBlanks",
                                {"a  ", "b  "},
                                [](auto&, auto&, WriteOptions& o) { o.final_line_end = false; },
                                "a\r\nb  "},
                      WriteCase{"NoTrim",
                                {"a  "},
                                [](ReadWriteSettings& s, auto&, auto&) { s.trim_trailing = false; },
                                "a  \r\n"},
                      WriteCase{"OemFile",
                                {"\xfc\x97"},
                                [](ReadWriteSettings& s, auto&, auto&) { s.oem_file = true; },
                                "\x81\xc4\r\n"},
                      WriteCase{"ClipboardNotOem",
                                {"\xfc"},
                                [](ReadWriteSettings& s, auto&, WriteOptions& o) {
                                    s.oem_file = true;
                                    o.target = TargetKind::Clipboard;
                                },
                                "\xfc\r\n"},
                      WriteCase{"ClipboardNeverUtf16",
                                {"a"},
                                [](auto&, auto&, WriteOptions& o) {
                                    o.target = TargetKind::Clipboard;
                                    o.utf16 = true;
                                },
                                "a\r\n"},
                      WriteCase{"ClipboardKeepsBlanks",
                                {"a  ", "b"},
                                [](auto&, WriteRange& r, WriteOptions& o) {
                                    o.target = TargetKind::Clipboard;
                                    r.last_column = 2;
                                },
                                "a  \r\nb"},
                      WriteCase{"ClipboardBlockEndingInsideLine",
                                {"abc", "def"},
                                [](auto&, WriteRange& r, WriteOptions& o) {
                                    o.target = TargetKind::Clipboard;
                                    r.first_column = 2;
                                    r.last_column = 3;
                                },
                                "bc\r\nde"},
                      WriteCase{"ClipboardBlockBeyondLineEnd",
                                {"abc", "de"},
                                [](auto&, WriteRange& r, WriteOptions& o) {
                                    o.target = TargetKind::Clipboard;
                                    r.last_column = 9;
                                },
                                "abc\r\nde\r\n"},
                      WriteCase{"ColumnBlock",
                                {"abcdef", "123456", "xy"},
                                [](auto&, WriteRange& r, auto&) {
                                    r.column_block = true;
                                    r.first_column = 2;
                                    r.last_column = 5;
                                },
                                "bcd\r\n234\r\ny\r\n"},
                      WriteCase{"LastColumnLimit",
                                {"abcdef"},
                                [](auto&, auto&, WriteOptions& o) { o.last_column = 3; },
                                "abc\r\n"},
                      WriteCase{"RangeOfLines",
                                {"a", "b", "c", "d"},
                                [](auto&, WriteRange& r, auto&) {
                                    r.first_line = 2;
                                    r.last_line = 3;
                                },
                                "b\r\nc\r\n"},
                      WriteCase{"OddTabSpacing",
                                {"ab\tX", "a\t\tX", "ab\t\t\tX"},
                                [](ReadWriteSettings& s, auto&, auto&) { s.tab_spacing = 3; },
                                "ab\tX\r\na\tX\r\nab\t  X\r\n"},
                      WriteCase{"TabRunsOfALineLongerThanTheBuffer",
                                {std::string(70000, 'a') + eight_tabs + "X" + eight_tabs},
                                plain,
                                std::string(70000, 'a') + "\tX\r\n"},
                      WriteCase{"Utf8OnlyForHighBytes",
                                {"plain\t\t\tX", "caf\xe9\t\t\t\tX", "\x80"},
                                [](auto&, auto&, WriteOptions& o) { o.utf8 = true; },
                                "plain\tX\r\ncaf\xc3\xa9\tX\r\n\xe2\x82\xac\r\n"},
                      WriteCase{"EmptyText", {}, plain, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Collects put calls into current until line_done, so a line handed over in several pieces is
// checked as a whole.
class PrinterSink final : public ByteSink {
  public:
    bool put(const char* bytes, std::size_t length) override {
        current.append(bytes, length);
        return true;
    }
    void line_done() override {
        printed.push_back(current);
        current.clear();
    }
    std::string current;
    Lines printed;
};

// Printer output ignores the OEM and UTF-16 options, gets no line end bytes, turns the tab in
// column 2 into one space and drops trailing blanks even with trim_trailing false. The 5000-byte
// line must still arrive as one printed line.
TEST(WritePrinter, GetsWholeLinesWithoutLineEndsTabsOrBlanks) {
    VectorLines lines(Lines{"a\tb  ", std::string(5000, 'x'), "\x81"});
    ReadWriteSettings settings;
    settings.oem_file = true;
    settings.trim_trailing = false;
    WriteOptions options;
    options.target = TargetKind::Printer;
    options.utf16 = true;
    PrinterSink sink;
    EXPECT_EQ(encode_lines(lines, whole_text(), settings, options, sink), 0);
    EXPECT_EQ(sink.printed, (Lines{"a b", std::string(5000, 'x'), "\x81"}));
}

// Refuses every write, which must turn into a return value of 1 rather than a partial success.
class FailingSink final : public ByteSink {
  public:
    bool put(const char*, std::size_t) override { return false; }
};

TEST(WriteFailure, IsReported) {
    VectorLines lines(Lines{"a"});
    FailingSink sink;
    EXPECT_EQ(encode_lines(lines, whole_text(), ReadWriteSettings{}, WriteOptions{}, sink), 1);
}

// The cursor's first two fields are the line and the column, both counted from 1, as the cases
// below show.
struct CounterCase {
    const char* name;
    Lines lines;
    bool utf16;
    ko::storage::Position cursor;
    std::int64_t expected;
};

class PositionCounter : public ::testing::TestWithParam<CounterCase> {};

// position_counter is the number of output bytes before the cursor, and stats.bytes must equal the
// number of bytes the sink received.
TEST_P(PositionCounter, CountsFileBytesBeforeTheCursor) {
    const CounterCase& c = GetParam();
    VectorLines lines(c.lines);
    WriteOptions options;
    options.utf16 = c.utf16;
    options.cursor = c.cursor;
    StringSink sink;
    WriteStats stats;
    encode_lines(lines, whole_text(), ReadWriteSettings{}, options, sink, &stats);
    EXPECT_EQ(stats.position_counter, c.expected);
    EXPECT_EQ(stats.bytes, static_cast<std::int64_t>(sink.text.size()));
}

// For SecondLine, "abc\r\n" is 5 bytes and "d" adds 1, giving 6. A cursor past the end of the line
// counts only the text bytes, so BehindLineEnd gives 3. A cursor anywhere in a run that collapses
// to one tab counts that whole tab byte. For the UTF-16 case, the 2-byte mark plus "ab\r\n" at 2
// bytes per character gives 10.
INSTANTIATE_TEST_SUITE_P(
    Counting, PositionCounter,
    ::testing::Values(
        CounterCase{"SecondLine", {"abc", "def"}, false, {2, 2, 0}, 6},
        CounterCase{"FirstByte", {"abc"}, false, {1, 1, 0}, 0},
        CounterCase{"BehindLineEnd", {"abc", "d"}, false, {1, 9, 0}, 3},
        CounterCase{"TabRunIsOneByte", {std::string(8, '\t') + "X"}, false, {1, 9, 0}, 1},
        CounterCase{"InsideATabRun", {std::string(8, '\t') + "X"}, false, {1, 3, 0}, 1},
        CounterCase{"InsideAPlainRun", {"abcdef"}, false, {1, 4, 0}, 3},
        CounterCase{"Utf16", {"ab", "c"}, true, {2, 1, 0}, 10}),
    [](const auto& info) { return std::string(info.param.name); });

// A window's text is written by walking its item list; the bytes and the counts must be those
// of the same lines held in a vector, whatever part of the text is written and how.
TEST(WriteItemList, GivesTheBytesOfTheSameLinesInAVector) {
    // Every third line opens with eight blank columns that collapse to a tab. Every fifth line
    // holds an ESC pair and a high byte. Every seventh line ends in two blanks, so trimming has
    // something to remove.
    std::vector<std::string> text;
    for (int n = 1; n <= 450; ++n) {
        std::string line = n % 3 == 0 ? "\t       " : "";
        line += "line " + std::to_string(n) +
                (n % 5 == 0 ? " \x1b"
                              "A ctl \xe9"
                            : " plain");
        line += n % 7 == 0 ? "  " : "";
        text.push_back(line);
    }
    // The list is freed by hand at the end. Only EXPECT checks are used before that point, so a
    // failure does not skip the destroy_list call.
    ko::storage::ItemList* list = ko::storage::create_list();
    ItemListLines listed(list);
    listed.insert_lines(1, text);
    VectorLines vector(text);

    struct Way {
        const char* name;
        ko::files::Setup setup; // the fixture has a Setup of its own
    };
    // Each way sets a range, cursor or option that leads encode_lines down a different branch. The
    // cursors make sure the position counter is compared too, not just the bytes.
    const Way ways[] = {
        {"whole", plain},
        {"part",
         [](auto&, WriteRange& r, WriteOptions& o) {
             r = {37, 3, 401, 5, false};
             o.cursor = {120, 4, 0};
         }},
        {"column block",
         [](auto&, WriteRange& r, auto&) {
             r = {2, 2, 300, 9, true};
         }},
        {"escapes, trimmed, UNIX",
         [](ReadWriteSettings& s, auto&, WriteOptions& o) {
             s.escape_display = 1;
             s.trim_trailing = true;
             s.eol_string = "\n";
             o.cursor = {450, 2, 0};
         }},
        {"OEM, UTF-16",
         [](ReadWriteSettings& s, auto&, WriteOptions& o) {
             s.oem_file = true;
             o.utf16 = true;
             o.cursor = {99, 1, 0};
         }},
        {"spaces for tabs", [](ReadWriteSettings& s, auto&, auto&) { s.keep_tabs = false; }},
        {"clipboard",
         [](auto&, WriteRange& r, WriteOptions& o) {
             r = {10, 1, 20, 1, false};
             o.target = TargetKind::Clipboard;
         }},
    };
    // Each way starts from fresh defaults, so no setting carries over from the previous way.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        ReadWriteSettings settings;
        WriteRange range;
        WriteOptions options;
        way.setup(settings, range, options);
        StringSink from_list, from_vector;
        WriteStats list_stats, vector_stats;
        EXPECT_EQ(encode_lines(listed, range, settings, options, from_list, &list_stats), 0);
        EXPECT_EQ(encode_lines(vector, range, settings, options, from_vector, &vector_stats), 0);
        // An empty result would make the equality checks below pass without proving anything.
        EXPECT_FALSE(from_list.text.empty());
        EXPECT_EQ(from_list.text, from_vector.text);
        EXPECT_EQ(list_stats.bytes, vector_stats.bytes);
        EXPECT_EQ(list_stats.position_counter, vector_stats.position_counter);
    }
    ko::storage::destroy_list(list);
}

// Lines of ASCII letters, blanks and TAB bytes written straight (the usual save) and through
// the code-page translation, which leaves ASCII as it is but takes the byte-by-byte way:
// both give the same bytes for every tab spacing, with and without kept tabs and trimming.
TEST(WriteTabRuns, TheDirectCopyMatchesTheByteWay) {
    // A fixed seed with this linear congruential step gives the same 400 lines on every run. The
    // unsigned arithmetic wraps modulo 2^32.
    std::uint32_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    std::vector<std::string> text;
    for (int n = 0; n < 400; ++n) {
        std::string line;
        const std::size_t length = next() % 40;
        for (std::size_t i = 0; i < length; ++i) {
            // Picks of 0 and 1 give a TAB, picks of 2 and 3 give a blank, and picks of 4 and 5
            // give a letter. About two thirds of the columns are blank, so runs of every length
            // occur.
            const unsigned pick = next() % 6;
            line += pick < 2 ? '\t' : pick < 4 ? ' ' : static_cast<char>('a' + next() % 26);
        }
        text.push_back(line);
    }
    VectorLines lines(text);
    // Spacing 1 puts a stop on every column, and 3 and 4 put stops where they differ from the
    // default of 8.
    for (const int spacing : {8, 3, 4, 1}) {
        for (const bool keep_tabs : {true, false}) {
            for (const bool trim : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << "spacing " << spacing << " keep " << keep_tabs << " trim " << trim);
                ReadWriteSettings settings;
                settings.tab_spacing = spacing;
                settings.keep_tabs = keep_tabs;
                settings.trim_trailing = trim;
                StringSink direct;
                // ASSERT stops the test at the first failing setting, so the comparison below
                // never runs on a failed write.
                ASSERT_EQ(encode_lines(lines, whole_text(), settings, WriteOptions{}, direct), 0);
                settings.oem_file = true;
                StringSink translated;
                ASSERT_EQ(encode_lines(lines, whole_text(), settings, WriteOptions{}, translated),
                          0);
                EXPECT_EQ(direct.text, translated.text);
            }
        }
    }
}

} // namespace
} // namespace ko::files
