// Files as users have them: each file's line ends and UTF-8 are detected when it is read and
// written back the same way, so a file saved without edits keeps every byte.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/file_saving.hpp"
#include "files/text_reader.hpp"
#include "files_test_support.hpp"

namespace ko::files {
namespace {

using namespace std::string_literals;
using test::TempDir;

// The settings of a start without -m, -u and -utf8-.
ReadWriteSettings detecting() {
    ReadWriteSettings s;
    s.eol_string = "\n";
    s.detect_line_ends = true;
    s.detect_utf8 = true;
    return s;
}

std::string save_unchanged(const TempDir& dir, const test::Loaded& loaded,
                           const ReadWriteSettings& settings) {
    VectorLines lines(loaded.lines);
    SaveResult saved = save_text(dir.file("out.txt"), lines, settings, loaded.flags);
    EXPECT_EQ(saved.error, 0) << saved.message;
    return test::read_file(dir.file("out.txt"));
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines; // as the text holds them (Windows-1252)
    LineEnds ends;
    bool utf8;
    bool bom;
};

class Detection : public ::testing::TestWithParam<Case> {};

TEST_P(Detection, ReadsAsTheFileIsAndSavesItUnchanged) {
    const Case& c = GetParam();
    TempDir dir;
    const ReadWriteSettings settings = detecting();
    const test::Loaded loaded = test::load_bytes(dir, c.bytes, settings);
    ASSERT_EQ(loaded.result.error, 0);
    EXPECT_EQ(loaded.lines, c.lines);
    EXPECT_EQ(loaded.flags.line_ends, c.ends);
    EXPECT_EQ(loaded.flags.utf8_file, c.utf8);
    EXPECT_EQ(loaded.flags.utf8_bom, c.bom);
    EXPECT_TRUE(loaded.flags.all_ansi);
    EXPECT_EQ(save_unchanged(dir, loaded, settings), c.bytes);
}

using L = std::vector<std::string>;
constexpr auto kDos = LineEnds::MsDos;
constexpr auto kUnix = LineEnds::Unix;

INSTANTIATE_TEST_SUITE_P(
    Files, Detection,
    ::testing::Values(
        Case{"CrLf", "hello\r\nworld\r\n", L{"hello", "world"}, kDos, false, false},
        Case{"Lf", "hello\nworld\n", L{"hello", "world"}, kUnix, false, false},
        // The first line end decides; a line end of the other kind stays as data.
        Case{"MixedDosFirst", "a\r\nb\nc\r\n", L{"a", "b\nc"}, kDos, false, false},
        Case{"MixedUnixFirst", "a\nb\r\nc\n", L{"a", "b\r", "c"}, kUnix, false, false},
        Case{"LoneCrBeforeFirstLineEnd", "a\rb\r\nc", L{"a\rb", "c"}, kDos, false, false},
        Case{"NoFinalLineEnd", "a\r\nb", L{"a", "b"}, kDos, false, false},
        Case{"NoLineEndAtAll", "abc", L{"abc"}, kUnix, false, false},
        Case{"Empty", "", L{""}, kUnix, false, false},
        Case{"Utf8", "caf\xc3\xa9 \xe2\x82\xac\n", L{"caf\xe9 \x80"}, kUnix, true, false},
        Case{"Utf8Dos", "\xc3\xa9t\xc3\xa9\r\n", L{"\xe9t\xe9"}, kDos, true, false},
        Case{"Utf8WithMark",
             "\xef\xbb\xbf"
             "caf\xc3\xa9\n",
             L{"caf\xe9"}, kUnix, true, true},
        Case{"MarkOnly", "\xef\xbb\xbf", L{""}, kUnix, true, true},
        Case{"AsciiWithMark",
             "\xef\xbb\xbf"
             "abc\r\n",
             L{"abc"}, kDos, true, true},
        // Not narrowed: read as bytes, exactly as they are.
        Case{"InvalidUtf8", "caf\xe9\n", L{"caf\xe9"}, kUnix, false, false},
        Case{"TruncatedSequence", "ab\xc3", L{"ab\xc3"}, kUnix, false, false},
        Case{"Overlong", "\xc0\xaf\xe0\x80\xaf\n", L{"\xc0\xaf\xe0\x80\xaf"}, kUnix, false, false},
        Case{"OutsideWindows1252", "\xc3\xa9 \xe4\xb8\xad\n", L{"\xc3\xa9 \xe4\xb8\xad"}, kUnix,
             false, false},
        Case{"C1Control", "\xc2\x80\n", L{"\xc2\x80"}, kUnix, false, false},
        // Windows-1252 bytes that form valid UTF-8 are taken as UTF-8, and written back so.
        Case{"Windows1252LookingLikeUtf8", "\xc3\xa9", L{"\xe9"}, kUnix, true, false},
        // The five bytes Windows-1252 leaves unassigned stand for themselves both ways.
        Case{"UnassignedBytes", "\xc2\x81\xc2\x9d\n", L{"\x81\x9d"}, kUnix, true, false},
        Case{"Utf16KeepsItsOwnForm",
             "\xff\xfe"
             "a\0\r\0\n\0"s,
             L{"a"}, kDos, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A sequence cut by the end of one of the reader's reads is narrowed all the same, and a file that
// proves not narrowable far behind its first accents is read again as bytes.
TEST(Detection, LongFiles) {
    TempDir dir;
    const ReadWriteSettings settings = detecting();
    struct Long {
        std::string bytes;
        bool utf8;
        std::size_t line_length;
    };
    constexpr std::size_t kRead = ReaderState::kBufferSize;
    const std::string filler(kRead - 1, 'x');
    const std::vector<Long> cases = {
        {filler + "\xc3\xa9\n", true, kRead},
        {"\xc3\xa9" + filler + std::string(5000, 'y') + "\xe4\xb8\xad\n", false,
         2 + kRead - 1 + 5000 + 3},
        {"\xc3\xa9" + filler + "\xc3", false, 2 + kRead - 1 + 1},
    };
    for (const Long& c : cases) {
        const test::Loaded loaded = test::load_bytes(dir, c.bytes, settings);
        ASSERT_EQ(loaded.result.error, 0);
        EXPECT_EQ(loaded.flags.utf8_file, c.utf8);
        EXPECT_EQ(loaded.lines.front().size(), c.line_length);
        EXPECT_EQ(save_unchanged(dir, loaded, settings), c.bytes);
    }
}

// -m and -u (and -utf8-) keep forcing one way for every file.
TEST(Detection, ForcedModesAreKept) {
    TempDir dir;
    ReadWriteSettings unix_forced;
    unix_forced.eol_string = "\n";
    test::Loaded loaded = test::load_bytes(dir, "a\r\nb\r\n", unix_forced);
    EXPECT_EQ(loaded.lines, (L{"a\r", "b\r"}));
    EXPECT_EQ(loaded.flags.line_ends, LineEnds::Setting);

    ReadWriteSettings dos_forced;
    loaded = test::load_bytes(dir, "a\nb\n", dos_forced);
    EXPECT_EQ(loaded.lines, (L{"a\nb\n"}));

    ReadWriteSettings bytes = detecting();
    bytes.detect_utf8 = false;
    loaded = test::load_bytes(dir, "caf\xc3\xa9\n", bytes);
    EXPECT_EQ(loaded.lines, (L{"caf\xc3\xa9"}));
    EXPECT_FALSE(loaded.flags.utf8_file);

    // A translation needs the mode it was given for.
    ReadWriteSettings translated = detecting();
    translated.eol_string = "\r\n";
    translated.eol_translations[LF2CRLF] = true;
    loaded = test::load_bytes(dir, "a\nb\n", translated);
    EXPECT_EQ(loaded.lines, (L{"a", "b"}));
    EXPECT_EQ(loaded.flags.line_ends, LineEnds::Setting);
}

// An edited UTF-8 text stays UTF-8: a character typed next to an accent is written as UTF-8.
TEST(Detection, EditedUtf8TextIsWrittenAsUtf8) {
    TempDir dir;
    const ReadWriteSettings settings = detecting();
    test::Loaded loaded = test::load_bytes(dir, "\xef\xbb\xbf\xc3\xa9t\xc3\xa9\r\n", settings);
    loaded.lines[0] += "\xfc\x80";
    EXPECT_EQ(save_unchanged(dir, loaded, settings),
              "\xef\xbb\xbf\xc3\xa9t\xc3\xa9\xc3\xbc\xe2\x82\xac\r\n");
}

// Inserting a file brings its own line ends and characters; the text keeps how it is written.
TEST(Detection, InsertedFileIsDetectedOnItsOwn) {
    TempDir dir;
    const ReadWriteSettings settings = detecting();
    test::Loaded loaded = test::load_bytes(dir, "one\ntwo\n", settings);
    test::write_file(dir.file("ins"), "\xc3\xa9\r\nx\r\n");
    VectorLines lines(loaded.lines);
    LoadRequest request;
    request.line = 2;
    request.column = 1;
    ReadFileResult result =
        insert_text_file(dir.file("ins"), lines, settings, loaded.flags, request);
    ASSERT_EQ(result.error, 0);
    EXPECT_EQ(lines.lines(), (L{"one", "\xe9", "xtwo"}));
    EXPECT_EQ(loaded.flags.line_ends, LineEnds::Unix);
    EXPECT_FALSE(loaded.flags.utf8_file);
    EXPECT_TRUE(loaded.flags.all_ansi);

    // Characters that cannot be narrowed, put into a UTF-8 text, would come out as others.
    test::Loaded utf8 = test::load_bytes(dir, "\xc3\xa9\n", settings);
    test::write_file(dir.file("wide"), "\xe4\xb8\xad\n");
    VectorLines utf8_lines(utf8.lines);
    result = insert_text_file(dir.file("wide"), utf8_lines, settings, utf8.flags, request);
    ASSERT_EQ(result.error, 0);
    EXPECT_TRUE(utf8.flags.utf8_file);
    EXPECT_FALSE(utf8.flags.all_ansi);
}

// The return from hex mode finds the byte of the file under the hex cursor: the offsets
// count the file's bytes, two or three for a narrowed character, also where a character is
// cut by the end of one of the reader's reads.
TEST(Detection, PositionSearchCountsFileBytes) {
    const std::string short_file = "\xc3\xa9x\n\xe2\x82\xacyz\n";
    constexpr auto kRead = static_cast<std::int32_t>(ReaderState::kBufferSize);
    const std::string long_file = std::string(kRead - 1, 'x') + "\xc3\xa9" + "abcdefghijklmnop\n";
    struct Probe {
        const std::string& file;
        std::int64_t offset;
        std::int32_t line;
        std::int32_t column;
    };
    const std::vector<Probe> probes = {{short_file, 0, 1, 1},
                                       {short_file, 2, 1, 2},
                                       {short_file, 4, 2, 1},
                                       {short_file, 7, 2, 2},
                                       {short_file, 8, 2, 3},
                                       {long_file, kRead - 2, 1, kRead - 1},
                                       {long_file, kRead - 1, 1, kRead},
                                       {long_file, kRead + 1, 1, kRead + 1},
                                       {long_file, kRead + 14, 1, kRead + 14}};
    TempDir dir;
    for (const Probe& p : probes) {
        test::write_file(dir.file("in"), p.file);
        int error = 0;
        const int fd = open_text_file(dir.file("in"), error);
        ASSERT_GE(fd, 0);
        VectorLines lines;
        TextFlags flags;
        ReadSource source = file_source(fd);
        LoadRequest request;
        request.search_limit = p.offset;
        const LoadResult result = load_text(lines, source, detecting(), flags, request);
        ::close(fd);
        EXPECT_TRUE(flags.utf8_file);
        ASSERT_TRUE(result.found) << p.offset;
        EXPECT_EQ(result.found_position.line, p.line) << p.offset;
        EXPECT_EQ(result.found_position.column, p.column) << p.offset;
    }
}

// Random files of ASCII, line ends, UTF-8 sequences (whole, cut and wide) and stray bytes:
// whatever is detected, a file saved unchanged comes back byte for byte.
TEST(DetectionProperty, RandomFilesComeBack) {
    std::mt19937 random(20261213);
    const std::vector<std::string> pieces = {"a",
                                             "b",
                                             " ",
                                             "\r\n",
                                             "\n",
                                             "\r",
                                             "\t",
                                             "\xc3\xa9",
                                             "\xe2\x82\xac",
                                             "\xc2\x81",
                                             "\xef\xbb\xbf",
                                             "\xe4\xb8\xad",
                                             "\xc3",
                                             "\xa9",
                                             "\xff",
                                             "\x1a",
                                             "\x00"s};
    TempDir dir;
    for (int round = 0; round < 200; ++round) {
        const std::size_t count = random() % (round < 180 ? 40 : 3000);
        std::string bytes;
        // Most files keep to the narrowable pieces, so both outcomes are common.
        const bool narrowable = random() % 2 == 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t limit = narrowable ? 10 : pieces.size();
            bytes += pieces[random() % limit];
        }
        if (!bytes.empty() && bytes.back() == '\x1a') bytes.back() = 'z';
        if (bytes.size() >= 2 && bytes[0] == '\xff' && bytes[1] == '\xfe') bytes[0] = 'x';
        ReadWriteSettings settings = detecting();
        settings.trim_trailing = false;
        const test::Loaded loaded = test::load_bytes(dir, bytes, settings);
        ASSERT_EQ(loaded.result.error, 0);
        ASSERT_EQ(save_unchanged(dir, loaded, settings), bytes) << "round " << round;
    }
}

} // namespace
} // namespace ko::files
