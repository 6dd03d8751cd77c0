/*
 * Checks how read_text_file turns a path into lines and TextFlags, and what it reports in its
 * result: the missing flag, the errno value and the message. A missing file loads as one empty,
 * writable line. A directory, FIFO or device is refused and gives a read-only empty text. An
 * unreadable or write-protected file is tried as an unprivileged user. Further tests load, paste
 * and save through an ItemList-backed container, reread a temporary copy with reread_temp_copy,
 * keep files with an early NUL byte byte for byte, and check the message for a drive name whose
 * variable is unset.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "files/file_reading.hpp"
#include "files/file_saving.hpp"
#include "files/item_list_lines.hpp"
#include "files_test_support.hpp"
#include "support/unprivileged.hpp"

namespace ko::files {
namespace {

using test::TempDir;
using Lines = std::vector<std::string>;

// A name with no file behind it is not refused. The result is marked missing but still carries the
// system's reason. There is no stamp because no file was read, and the text stays writable so it
// can be saved under that name.
TEST(OpenFile, MissingFileIsANewText) {
    TempDir dir;
    VectorLines lines;
    TextFlags flags;
    ReadFileResult result = read_text_file(dir.file("new.txt"), lines, ReadWriteSettings{}, flags);
    EXPECT_TRUE(result.missing);
    EXPECT_EQ(result.message, "File \"" + dir.file("new.txt") + "\": No such file or directory");
    EXPECT_EQ(lines.lines(), Lines{""});
    EXPECT_TRUE(flags.line_end_seen); // a first line typed into a new file gets a line end
    EXPECT_FALSE(flags.read_only);
    EXPECT_FALSE(flags.stamp);
}

// One refused path: name becomes the test's suffix, make builds the path in the test's own TempDir
// or returns a fixed device, and text is the system reason expected after the quoted name.
struct SpecialCase {
    const char* name;
    std::string (*make)(const TempDir&);
    std::string text;
};

class SpecialFiles : public ::testing::TestWithParam<SpecialCase> {};

// A special file is refused with its reason; the text is one empty line that cannot be
// saved over the name, because the text is read-only and has no file stamp.
TEST_P(SpecialFiles, AreRefusedWithoutHanging) {
    TempDir dir;
    // make runs inside each test, so every case gets a fresh directory.
    const std::string path = GetParam().make(dir);
    VectorLines lines;
    TextFlags flags;
    ReadFileResult result = read_text_file(path, lines, ReadWriteSettings{}, flags);
    EXPECT_FALSE(result.missing);
    EXPECT_EQ(result.message, "File \"" + path + "\": " + GetParam().text);
    EXPECT_EQ(lines.lines(), Lines{""});
    EXPECT_TRUE(flags.read_only);
    EXPECT_FALSE(flags.stamp);
}

// A FIFO with no writer blocks a plain open, and /dev/zero never ends. Both are expected to come
// back with "Not a regular file" rather than hang, while the directory gets the errno text.
INSTANTIATE_TEST_SUITE_P(
    Refusing, SpecialFiles,
    ::testing::Values(
        SpecialCase{"Directory", [](const TempDir& d) { return d.path(); }, "Is a directory"},
        SpecialCase{"Fifo",
                    [](const TempDir& d) {
                        ::mkfifo(d.file("fifo").c_str(), 0600);
                        return d.file("fifo");
                    },
                    "Not a regular file"},
        SpecialCase{"EndlessDevice", [](const TempDir&) { return std::string("/dev/zero"); },
                    "Not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

// The superuser reads and writes every file: these run as a user without root rights.
TEST(OpenFile, UnreadableFileIsReadOnly) {
    TempDir dir;
    test::write_file(dir.file("secret"), "x");
    ::chmod(dir.file("secret").c_str(), 0200);
    // After mode 0200 the owner may only write, so the unprivileged reader gets EACCES. Opening
    // the directory to that user first makes the failure come from the file's mode and not from
    // the path.
    ko::testing::open_to_unprivileged(dir.path());
    ko::testing::run_unprivileged([&] {
        VectorLines lines;
        TextFlags flags;
        ReadFileResult result =
            read_text_file(dir.file("secret"), lines, ReadWriteSettings{}, flags);
        // The read fails, yet the text is still marked read-only, so nothing can be saved over the
        // unreadable file.
        EXPECT_EQ(result.error, EACCES);
        EXPECT_TRUE(flags.read_only);
    });
}

TEST(OpenFile, WriteProtectedFileIsReadOnly) {
    TempDir dir;
    test::write_file(dir.file("ro2"), "x");
    ::chmod(dir.file("ro2").c_str(), 0444);
    ko::testing::open_to_unprivileged(dir.path());
    ko::testing::run_unprivileged([&] {
        VectorLines lines;
        TextFlags flags;
        // Mode 0444 lets the read succeed with the file's contents while read_only records that
        // this user cannot write it.
        EXPECT_FALSE(read_text_file(dir.file("ro2"), lines, ReadWriteSettings{}, flags).failed());
        EXPECT_TRUE(flags.read_only);
        EXPECT_EQ(lines.lines(), std::vector<std::string>{"x"});
    });
}

TEST(OpenFile, ReadFileHasStampAndIsWritable) {
    TempDir dir;
    test::Loaded loaded = test::load_bytes(dir, "a\tb\r\n", ReadWriteSettings{});
    EXPECT_EQ(loaded.result.error, 0);
    EXPECT_FALSE(loaded.flags.read_only);
    ASSERT_TRUE(loaded.flags.stamp);
    // The stamp holds the size on disk: "a\tb\r\n" is a, tab, b, CR and LF, which is 5 bytes. That
    // is not the length of the lines after reading.
    EXPECT_EQ(loaded.flags.stamp->size, 5);
    EXPECT_EQ(loaded.result.message, "");
}

TEST(OpenFile, ReportsTabsConvertedAndUnicode) {
    TempDir dir;
    ReadWriteSettings t2b;
    // With keep_tabs off, a file containing a tab gets the conversion notice.
    t2b.keep_tabs = false;
    EXPECT_EQ(test::load_bytes(dir, "\tx", t2b).result.message,
              "Attention: tabs have been converted to spaces");
    // The length 6 is given because the literal holds a NUL that would otherwise end the string
    // there.
    const std::string wide("\xff\xfe"
                           "a\0\x01\x04",
                           6);
    EXPECT_EQ(test::load_bytes(dir, wide, ReadWriteSettings{}).result.message,
              "This is a unicode file with non-ansi characters!");
}

// Every flag is preset to the opposite of what a plain ANSI text yields. The checks therefore show
// that read_text_file resets them and does not only set what it sees.
TEST(OpenFile, FlagsOfThePreviousTextDoNotCarryOver) {
    TempDir dir;
    VectorLines lines;
    TextFlags flags;
    flags.unicode_file = true;
    flags.all_ansi = false;
    flags.read_only = true;
    test::write_file(dir.file("p"), "ab\r\n");
    ASSERT_FALSE(read_text_file(dir.file("p"), lines, ReadWriteSettings{}, flags).failed());
    EXPECT_EQ(lines.lines(), Lines{"ab"});
    EXPECT_FALSE(flags.unicode_file);
    EXPECT_TRUE(flags.all_ansi);
    EXPECT_FALSE(flags.read_only);
}

// The reader and the writer on a window's item list.
TEST(ItemListText, LoadsAndSavesThroughTheItemList) {
    TempDir dir;
    // Split on CRLF this gives five lines: first, tab-second, 3000 x, an empty line, and "last"
    // with no line end. line() counts from 1, so line(4) is the empty one.
    const std::string bytes = "first\r\n\tsecond\r\n" + std::string(3000, 'x') + "\r\n\r\nlast";
    test::write_file(dir.file("in"), bytes);
    ko::storage::ItemList* list = ko::storage::create_list();
    ItemListLines lines(list);
    TextFlags flags;
    ReadFileResult result = read_text_file(dir.file("in"), lines, ReadWriteSettings{}, flags);
    EXPECT_EQ(result.error, 0);
    EXPECT_EQ(lines.count(), 5);
    EXPECT_EQ(lines.line(4), "");
    // In the item list the leading tab is held as eight tab characters, and the save writes it
    // back as one.
    EXPECT_EQ(lines.line(2), std::string(8, '\t') + "second");
    const std::string pasted = "A\r\nB";
    ASSERT_FALSE(insert_text_memory(pasted.data(), pasted.size(), lines, ReadWriteSettings{}, flags,
                                    LoadRequest{1, 3, 0, -1, false})
                     .failed());
    EXPECT_EQ(lines.line(1), "fiA");
    EXPECT_EQ(lines.line(2), "Brst");
    EXPECT_EQ(save_text(dir.file("out"), lines, ReadWriteSettings{}, flags).error, 0);
    // Lines are joined with CRLF, and "last" gets no line end because it had none when read.
    EXPECT_EQ(test::read_file(dir.file("out")),
              "fiA\r\nBrst\r\n\tsecond\r\n" + std::string(3000, 'x') + "\r\n\r\nlast");
    // The list comes from create_list and is freed here with destroy_list after the ItemListLines
    // wrapper has finished with it.
    ko::storage::destroy_list(list);
}

} // namespace
} // namespace ko::files

namespace ko::files {
namespace {

TEST(RereadAfterHex, LoadsTheCopyAndFindsTheHexCursor) {
    test::TempDir dir;
    const std::string temp = dir.file("ko123456");
    test::write_file(temp, "ab\r\ncd\r\n");
    VectorLines fresh;
    TextFlags flags;
    flags.line_end_seen = false;
    RereadResult result = reread_temp_copy(temp, fresh, ReadWriteSettings{}, flags, 5);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(fresh.lines(), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_TRUE(result.found);
    EXPECT_EQ(result.position, (ko::storage::Position{2, 2, 0}));
    EXPECT_FALSE(flags.line_end_seen); // the text keeps its own flags
    // The temporary copy is deleted once it has been read.
    EXPECT_NE(::access(temp.c_str(), F_OK), 0);
}

TEST(RereadAfterHex, MissingCopyKeepsTheText) {
    test::TempDir dir;
    VectorLines fresh;
    TextFlags flags;
    // Without a copy, status 6 and the message tell that the original file is edited again.
    RereadResult result = reread_temp_copy(dir.file("gone"), fresh, ReadWriteSettings{}, flags, 0);
    EXPECT_EQ(result.status, 6);
    EXPECT_EQ(result.message, "Temporary file could not be opened. Original file is reedited.");
}

} // namespace
} // namespace ko::files

namespace ko::files {
namespace {

struct BinaryCase {
    const char* what;
    std::string bytes;
    // binary is the expected value of flags.binary_file after reading bytes.
    bool binary; // read and written as option b says
};

// A file with a NUL byte near its start is data: it is read as option b reads (no trimming,
// no tab expansion, a final Ctrl-Z kept) and written back byte for byte. A UTF-16 text, which
// is full of NUL bytes, stays a text.
TEST(OpenFile, FileWithANulByteComesBackByteForByte) {
    const std::string nul(1, '\0');
    // 64 KiB is 65536 bytes. The NUL at 60002 in "NUL far in" lies inside that window, while the
    // one at 70000 does not, so that file loads as text.
    const BinaryCase cases[] = {
        {"blanks, tab and Ctrl-Z", "x" + nul + "  \r\nab\tc \r\n\t\t \x1a", true},
        {"NUL far in", std::string(60000, 'a') + " \n" + nul + " \n", true},
        {"gzip-like", std::string("\x1f\x8b\x08") + nul + "\x20\x0a\x20\x20\x0a" + nul, true},
        {"NUL past the first 64 KiB", std::string(70000, 'a') + nul + " \n", false},
        {"UTF-16 with mark",
         std::string("\xff\xfe"
                     "a") +
             nul + " " + nul + "\r" + nul + "\n" + nul,
         false},
        {"plain text", "a \nb\t\n", false},
    };
    for (const BinaryCase& c : cases) {
        TempDir dir;
        test::write_file(dir.file("in"), c.bytes);
        ko::storage::ItemList* list = ko::storage::create_list();
        ItemListLines lines(list);
        TextFlags flags;
        const ReadWriteSettings settings;
        ASSERT_EQ(read_text_file(dir.file("in"), lines, settings, flags).error, 0) << c.what;
        EXPECT_EQ(flags.binary_file, c.binary) << c.what;
        ASSERT_EQ(save_text(dir.file("out"), lines, settings, flags).error, 0) << c.what;
        // Only binary cases are compared, since a text save rewrites line ends and the output
        // differs from the input.
        if (c.binary) {
            EXPECT_EQ(test::read_file(dir.file("out")), c.bytes) << c.what;
        }
        ko::storage::destroy_list(list);
    }
}

} // namespace
} // namespace ko::files

namespace ko::files {
namespace {

// A drive name that leads nowhere because its variable is not set says which variable to set.
TEST(OpenFile, DriveWithoutItsVariableNamesTheVariable) {
    // The caller's KO_DRIVE_A is saved so the test can put it back at the end.
    const char* kept_a = std::getenv("KO_DRIVE_A");
    const std::string saved_a = kept_a ? kept_a : "";
    ::unsetenv("KO_DRIVE_A");
    ::unsetenv("KO_DRIVE_B");
    // "a:" with its variable unset names the device it looked for and the variable to set. For
    // "b:" the hint comes with ENODEV as well as ENOENT.
    EXPECT_EQ(open_error_message("a:", ENOENT),
              "\"a:\": no /dev/fd0; set KO_DRIVE_A to its disk or image file");
    EXPECT_NE(open_error_message("b:", ENODEV).find("set KO_DRIVE_B"), std::string::npos);
    // With the variable set, or for any other name, the system's reason is given.
    ::setenv("KO_DRIVE_A", "/nowhere/floppy.img", 1);
    // Once the variable is set the hint is gone, even though the image path does not exist.
    EXPECT_EQ(open_error_message("a:", ENOENT), "File \"a:\": No such file or directory");
    EXPECT_EQ(open_error_message("notes", ENOENT), "File \"notes\": No such file or directory");
    if (kept_a)
        ::setenv("KO_DRIVE_A", saved_a.c_str(), 1);
    else
        ::unsetenv("KO_DRIVE_A");
}

} // namespace
} // namespace ko::files
