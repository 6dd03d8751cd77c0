/*
 * Drives the hex editor's find, find-next and replace commands end to end. Each test writes a file
 * into a temporary directory and opens it in a HexEditor whose prompts are answered by a scripted
 * SearchTestUi. Strings come from ui.answers in order, where nullopt is a cancel, and
 * per-occurrence answers come from ui.keys. The tests then check the cursor, the messages, the
 * questions asked and the bytes on disk. The remembered search state is shared across commands, so
 * it is reset before and after every test. As the offsets here show, the editor holds the file in
 * 256-byte parts located by part_index and cursor_byte.
 */
#include "hex/hex_search_commands.hpp"

#include "hex/held_save.hpp"
#include "hex/hex_blocks.hpp"
#include "hex/hex_cursor.hpp"
#include "hex/hex_edits.hpp"
#include "hex/hex_search_state.hpp"
#include "hex/search_test_ui.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdlib.h>
#include <unistd.h>

namespace ko::hex {
namespace {

using testing::SearchTestUi;

class HexSearchCommands : public ::testing::Test {
  protected:
    // The remembered pattern, replacement and options live outside the editor, so a fresh state
    // keeps one test's pattern out of the next test's default.
    void SetUp() override { reset_hex_search_state(); }
    void TearDown() override {
        // The editor is closed before the state is reset, so any pending write happens while the
        // test's file still exists.
        hex_close(hex);
        reset_hex_search_state();
    }

    // Opens `contents` in the editor with the cursor on `start`.
    void open(const std::string& contents, std::uint64_t start = 0, int flags = O_RDWR) {
        // flags lets a test open the file read-only so that writes fail. hex_open's two booleans
        // allow changes and mark the file as a text's copy, as the tests that vary them show.
        name = dir.write("data.bin", contents);
        platform::DevHandle handle = platform::dev_open(name.c_str(), flags);
        ASSERT_TRUE(platform::is_open(handle));
        hex_open(hex, handle, name, ui, true, false);
        ASSERT_TRUE(hex_start(hex, start));
    }

    // Reads the file itself, not the editor's buffer, so held or unwritten changes do not show.
    std::string on_disk() const { return ::ko::testing::read_file(name); }

    // Absolute byte offset of the cursor across parts.
    std::uint64_t cursor() const { return cursor_offset(hex); }

    // Marks the block from byte `begin` up to, not including, byte `end`.
    void mark_block(std::uint64_t begin, std::uint64_t end) {
        // Block ends are stored as a part and a 1-based byte within it; for example byte 300
        // becomes {1, 45}.
        hex.block_begin = {begin / kPartSize, int(begin % kPartSize) + 1};
        hex.block_end = {end / kPartSize, int(end % kPartSize) + 1};
    }

    ko::testing::TempDir dir;
    std::string name;
    SearchTestUi ui;
    HexEditor hex;
};

// The CR sits at the last byte of part 0 and the LF at the first byte of part 1. All four typings
// of these bytes must find it at offset 255 with the cursor on the first digit.
TEST_F(HexSearchCommands, FindsACrLfThatStraddlesTwoParts) {
    struct Typed {
        bool hex_field;
        const char* text;
    };
    const Typed typed[] = {
        {true, "0D0A"}, {true, "0d0a"}, {false, "\\r\\n"}, {false, "\\x0D\\x0A"}};
    for (const Typed& t : typed) {
        // Built afresh each round because the editor is closed at the end of the loop.
        std::string data(600, '.');
        data[255] = '\r';
        data[256] = '\n';
        open(data);
        hex.hex_field = t.hex_field;
        ui.answers = {std::string(t.text)};
        EXPECT_TRUE(hex_find(hex)) << t.text;
        EXPECT_EQ(hex.part_index, 0u) << t.text;
        EXPECT_EQ(cursor_byte(hex), 255) << t.text;
        EXPECT_EQ(hex.digit, 0);
        hex_close(hex);
    }
}

// A refused conversion beeps, leaves the cursor where it was and leaves no pattern behind for
// find-next.
TEST_F(HexSearchCommands, PatternsThatDoNotConvertEndTheCommand) {
    open(std::string(300, '.'), 20);
    ui.answers = {std::string("0D0")};
    EXPECT_FALSE(hex_find(hex));
    EXPECT_EQ(ui.last_message(), "Not an even number of digits!");
    ui.answers = {std::string("0G")};
    EXPECT_FALSE(hex_find(hex));
    EXPECT_EQ(ui.last_message(), "Non HEX digits in search string (switch to ASCII field)!");
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_EQ(cursor(), 20u);
    // NEXTSTR has no pattern now.
    EXPECT_FALSE(hex_find_next(hex));
    EXPECT_EQ(cursor(), 20u);
}

// After a miss the cursor returns to where the search began.
TEST_F(HexSearchCommands, NotFoundGoesBackToTheStart) {
    open(std::string(1000, '.'), 300);
    ui.answers = {std::string("4142")};
    EXPECT_FALSE(hex_find(hex));
    EXPECT_EQ(ui.last_message(), "Pattern \"4142\" not found");
    EXPECT_EQ(cursor(), 300u);
}

// Find-next starts one byte past the cursor, so the overlapping "AA" at 11 is found. The match at
// 513 lies in part 2 (513 / 256).
TEST_F(HexSearchCommands, NextContinuesOneBytePastTheCursor) {
    open(std::string(10, '.') + "AAA" + std::string(500, '.') + "AA");
    hex.hex_field = false;
    ui.answers = {std::string("AA")};
    ASSERT_TRUE(hex_find(hex));
    EXPECT_EQ(cursor(), 10u);
    ASSERT_TRUE(hex_find_next(hex));
    EXPECT_EQ(cursor(), 11u);
    ASSERT_TRUE(hex_find_next(hex));
    EXPECT_EQ(cursor(), 513u);
    EXPECT_EQ(hex.part_index, 2u);
    EXPECT_FALSE(hex_find_next(hex));
    EXPECT_EQ(ui.last_message(), "Pattern \"AA\" not found");
    EXPECT_EQ(cursor(), 513u);
}

// The occurrences include one at 255 across parts and one ending at the file's last byte. "*"
// replaces all of them without asking.
TEST_F(HexSearchCommands, ReplaceAllWritesEveryOccurrenceAndCountsThem) {
    std::string data(1000, '.');
    for (const std::size_t at : {3, 255, 511, 998})
        data.replace(at, 2, "AB");
    open(data);
    ui.answers = {std::string("4142"), std::string("7879"), std::string("*")};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(ui.last_message(), "Pattern 4 times replaced");
    for (const std::size_t at : {3, 255, 511, 998})
        data.replace(at, 2, "xy");
    EXPECT_EQ(on_disk(), data);
    EXPECT_TRUE(ui.questions.empty());
    // The cursor stays on the last byte, just past the last occurrence being the extra one.
    EXPECT_EQ(cursor(), 1000u);
}

// One key answers each occurrence in turn: yes, no, yes, no.
TEST_F(HexSearchCommands, AskingReplacesOnlyTheAnsweredOccurrences) {
    open("AB.AB.AB.AB.");
    hex.hex_field = false;
    ui.answers = {std::string("AB"), std::string("xy"), std::string("?")};
    ui.keys = {kHexYes, kHexNo, kHexYes, kHexNo};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(on_disk(), "xy.AB.xy.AB.");
    EXPECT_EQ(ui.last_message(), "Pattern 2 times replaced");
    ASSERT_EQ(ui.questions.size(), 4u);
    EXPECT_EQ(ui.questions[0], "Replace by \"xy\" ?");
}

// '.' replaces this occurrence and ends the command. A later find-next asks again with the
// remembered replacement, and Escape there stops on 6 without writing.
TEST_F(HexSearchCommands, DotReplacesOnceAndEscapeStops) {
    open("AB.AB.AB.");
    hex.hex_field = false;
    ui.answers = {std::string("AB"), std::string("xy"), std::string("?")};
    ui.keys = {kHexNo, '.'};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(on_disk(), "AB.xy.AB.");
    EXPECT_EQ(cursor(), 3u); // on the occurrence just replaced

    ui.keys = {kHexEscape};
    EXPECT_TRUE(hex_find_next(hex));
    EXPECT_EQ(on_disk(), "AB.xy.AB.");
    EXPECT_EQ(cursor(), 6u);
}

// Each refused replacement shows its message, waits for a key and prompts again with the search
// pattern kept, so three refusals make three waits.
TEST_F(HexSearchCommands, ARefusedReplacementIsAskedAgain) {
    open("AB.AB.");
    ui.answers = {std::string("4142"), std::string("41"),   std::string("41424"),
                  std::string("4G42"), std::string("7879"), std::string("*")};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(ui.messages[0], "Replace string must have the same size as search string!");
    EXPECT_EQ(ui.messages[1], "Not an even number of digits !");
    EXPECT_EQ(ui.messages[2], "Non HEX digits in replace string (switch to ASCII field)!");
    EXPECT_EQ(ui.waits, 3);
    EXPECT_EQ(on_disk(), "xy.xy.");
}

// Refused option texts prompt again. Cancelling the options returns to the replacement prompt,
// where "7A7A" (zz) is then taken.
TEST_F(HexSearchCommands, RefusedOptionsAreAskedAgainAndCancelGoesBack) {
    open("AB.AB.");
    ui.answers = {std::string("4142"), std::string("7879"), std::string("*?"), std::string("b"),
                  std::nullopt, // options cancelled: the replacement is asked again
                  std::string("7A7A"), std::string("*")};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(ui.messages[0], "Use either ? OR *");
    EXPECT_EQ(ui.messages[1], "First mark a block !");
    EXPECT_EQ(on_disk(), "zz.zz.");
}

// Prompts are search, replacement, then search again showing the last pattern as its default;
// cancelling that one ends the command.
TEST_F(HexSearchCommands, CancellingTheReplacementGoesBackToTheSearchPrompt) {
    open("AB.AB.");
    ui.answers = {std::string("4142"), std::nullopt, std::nullopt};
    EXPECT_FALSE(hex_replace(hex));
    ASSERT_EQ(ui.prompts.size(), 3u);
    EXPECT_EQ(ui.prompts[2], "Find HEX pattern [4142]");
    EXPECT_EQ(on_disk(), "AB.AB.");
}

// A pattern typed in the HEX field is not offered as the ASCII prompt's default.
TEST_F(HexSearchCommands, TheDefaultIsOfferedOnlyInTheFieldItWasTypedIn) {
    open("AB.AB.");
    ui.answers = {std::string("4142")};
    hex_find(hex);
    hex.hex_field = false;
    ui.answers = {std::nullopt};
    hex_find(hex);
    hex.hex_field = true;
    ui.answers = {std::nullopt};
    hex_find(hex);
    EXPECT_EQ(ui.prompts[1], "Find ASCII pattern []");
    EXPECT_EQ(ui.prompts[2], "Find HEX pattern [4142]");
}

TEST_F(HexSearchCommands, ABlockSearchStaysInsideTheBlock) {
    // Occurrences at 2, 10, 20 and 28; the block covers bytes 8 … 28, so the one at 28
    // would end past it.
    std::string data(40, '.');
    for (const std::size_t at : {2, 10, 20, 28})
        data.replace(at, 2, "AB");
    // The cursor at 35 lies past the block, yet the search runs from the block's begin. Block end
    // 29 is exclusive, so AB at 28 would need byte 29.
    open(data, 35);
    mark_block(8, 29);
    hex.hex_field = false;
    ui.answers = {std::string("AB"), std::string("xy"), std::string("*B")};
    EXPECT_TRUE(hex_replace(hex));
    std::string expected = data;
    expected.replace(10, 2, "xy");
    expected.replace(20, 2, "xy");
    EXPECT_EQ(on_disk(), expected);
    EXPECT_EQ(ui.last_message(), "Pattern 2 times replaced");
}

// With an empty block nothing matches, and the cursor ends on the block begin.
TEST_F(HexSearchCommands, AnEmptyBlockFindsNothing) {
    open("AB.AB.", 4);
    mark_block(0, 0);
    hex.hex_field = false;
    ui.answers = {std::string("AB"), std::string("xy"), std::string("*B")};
    EXPECT_FALSE(hex_replace(hex));
    EXPECT_EQ(ui.last_message(), "Pattern \"AB\" not found");
    EXPECT_EQ(on_disk(), "AB.AB.");
    EXPECT_EQ(cursor(), 0u); // back at the block begin, where the search started
}

// "B" alone asks at each occurrence in the block. Find-next keeps the block, so the yes at 300
// replaces and 500 (outside the block) is not found.
TEST_F(HexSearchCommands, NextWithABlockMovesOnInsideIt) {
    std::string data(600, '.');
    for (const std::size_t at : {100, 300, 500})
        data.replace(at, 2, "AB");
    open(data);
    mark_block(50, 400);
    hex.hex_field = false;
    ui.answers = {std::string("AB"), std::string("xy"), std::string("B")};
    ui.keys = {kHexNo};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(cursor(), 100u);
    ui.keys = {kHexYes};
    EXPECT_TRUE(hex_find_next(hex));
    EXPECT_EQ(cursor(), 300u);
    EXPECT_FALSE(hex_find_next(hex));
    EXPECT_EQ(ui.last_message(), "Pattern \"AB\" not found");
    data.replace(300, 2, "xy");
    EXPECT_EQ(on_disk(), data);
}

// With an unsaved sector change the search first asks whether to save it. Escape there cancels the
// search and keeps the change in memory.
TEST_F(HexSearchCommands, EscapeAtTheSaveQuestionCancelsTheSearch) {
    open("AB.AB.", 0);
    hex.sector_modified = true;
    hex.part[5] = 'Z';
    ui.yes_no_escape = kHexEscape;
    ui.answers = {std::string("4142")};
    EXPECT_FALSE(hex_find(hex));
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(hex.sector_modified);
    EXPECT_EQ(hex.part[5], 'Z');
}

// interrupt_after = 0 makes the first break check report an interrupt, and the cursor goes back to
// 7.
TEST_F(HexSearchCommands, TheBreakCheckInterruptsTheSearch) {
    open(std::string(5000, '.'), 7);
    ui.interrupt_after = 0;
    ui.answers = {std::string("4142")};
    EXPECT_FALSE(hex_find(hex));
    EXPECT_EQ(ui.last_message(), "Search interrupted");
    EXPECT_EQ(cursor(), 7u);
}

// Replacing A by A at the last byte matches again at the same place. The command must count one
// and keep the cursor within the reachable bytes.
TEST_F(HexSearchCommands, AReplacementMatchingAgainAtTheEndStops) {
    open("..A");
    ui.answers = {std::string("41"), std::string("41"), std::string("*")};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(ui.last_message(), "Pattern 1 times replaced");
    EXPECT_EQ(on_disk(), "..A");
    EXPECT_LE(cursor_byte(hex) + 1, reachable_bytes(hex));
}

// 162 hex digits make 81 bytes, over the limit, while 160 make 80 bytes of 0xAA, which the file
// holds.
TEST_F(HexSearchCommands, PatternsOverEightyBytesAreRefused) {
    open(std::string(300, '\xAA'));
    ui.answers = {std::string(162, 'A')};
    EXPECT_FALSE(hex_find(hex));
    EXPECT_EQ(ui.last_message(), "Searchstring too long !!");
    ui.answers = {std::string(160, 'A')};
    EXPECT_TRUE(hex_find(hex));
}

// The read-only handle makes the write fail. The failure is reported and the occurrence is not
// counted.
TEST_F(HexSearchCommands, AFailedWriteIsReportedAndNotCounted) {
    open("AB.AB.", 0, O_RDONLY);
    ui.answers = {std::string("4142"), std::string("7879"), std::string("*")};
    EXPECT_FALSE(hex_replace(hex));
    ASSERT_GE(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[ui.messages.size() - 2], "Sector could not be written on disk");
    EXPECT_EQ(ui.last_message(), "Pattern 0 times replaced");
    EXPECT_EQ(on_disk(), "AB.AB.");
}

TEST_F(HexSearchCommands, SearchesAndReplacesBeyondFourGibibytes) {
    name = dir.file("sparse.bin");
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // The CR is the last byte of a part just above 4 GiB, so the offset and the part index need
    // more than 32 bits and the match crosses parts.
    constexpr std::int64_t kAt = (std::int64_t{4} << 30) + 5 * 256 + 255;
    const bool made =
        ::ftruncate(fd, std::int64_t{5} << 30) == 0 && ::pwrite(fd, "\r\n", 2, kAt) == 2;
    ::close(fd);
    // Some file systems refuse a 5 GiB sparse file, so the test skips rather than fails.
    if (!made) GTEST_SKIP() << "no room for a sparse file of 5 GiB here";
    platform::DevHandle handle = platform::dev_open(name.c_str(), O_RDWR);
    ASSERT_TRUE(platform::is_open(handle));
    hex_open(hex, handle, name, ui, true, false);
    ASSERT_TRUE(hex_start(hex, std::uint64_t{4} << 30));
    // The empty options answer asks at each occurrence, and the single yes key replaces it.
    ui.answers = {std::string("0D0A"), std::string("4142"), std::string("")};
    ui.keys = {kHexYes};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(hex.part_index, std::uint64_t(kAt) / 256);
    EXPECT_EQ(cursor_byte(hex), 255);
    // Reads back with pread, which takes a 64-bit offset, instead of loading 5 GiB.
    char back[2] = {};
    const int check = ::open(name.c_str(), O_RDONLY);
    ASSERT_EQ(::pread(check, back, 2, kAt), 2);
    ::close(check);
    EXPECT_EQ(std::string(back, 2), "AB");
}

TEST_F(HexSearchCommands, ReplacingInATextsCopyMarksTheTextChanged) {
    name = dir.write("copy.bin", "AB.AB.");
    platform::DevHandle handle = platform::dev_open(name.c_str(), O_RDWR);
    ASSERT_TRUE(platform::is_open(handle));
    // The last argument opens the file as a text's copy, and a replacement must tell the UI that
    // the text changed.
    hex_open(hex, handle, name, ui, true, true);
    ASSERT_TRUE(hex_start(hex, 0));
    ui.answers = {std::string("4142"), std::string("7879"), std::string("*")};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_TRUE(ui.text_marked_changed);
    EXPECT_EQ(on_disk(), "xy.xy.");
}

// Escape at the first question leaves the pattern and the replacement remembered for the view-only
// session below.
TEST_F(HexSearchCommands, NextOnlyFindsWhenChangesAreNotAllowed) {
    open("AB.AB.");
    ui.answers = {std::string("4142"), std::string("7879"), std::string("?")};
    ui.keys = {kHexEscape};
    EXPECT_TRUE(hex_replace(hex));
    hex_close(hex);
    // The same file in a view-only editor: NEXTSTR moves to the next occurrence and writes
    // nothing, although a replacement is remembered.
    platform::DevHandle handle = platform::dev_open(name.c_str(), O_RDONLY);
    ASSERT_TRUE(platform::is_open(handle));
    hex_open(hex, handle, name, ui, false, false);
    ASSERT_TRUE(hex_start(hex, 0));
    ui.questions.clear();
    EXPECT_TRUE(hex_find_next(hex));
    EXPECT_EQ(cursor(), 3u);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(on_disk(), "AB.AB.");
}

// Find-next with remembered in-block options needs the block still marked; without it nothing is
// searched or written.
TEST_F(HexSearchCommands, NextInABlockThatIsGoneAsksForABlock) {
    open("AB.AB.AB.");
    mark_block(0, 9);
    hex.hex_field = false;
    ui.answers = {std::string("AB"), std::string("xy"), std::string("B")};
    ui.keys = {kHexNo};
    EXPECT_TRUE(hex_replace(hex));
    hex_block_unset(hex);
    EXPECT_FALSE(hex_find_next(hex));
    EXPECT_EQ(ui.last_message(), "First mark a block !");
    EXPECT_EQ(on_disk(), "AB.AB.AB.");
}

// Bytes inserted but not saved are searched and replaced where they are held: a pattern
// across the typed byte and the file is found, its replacement stays in memory until the
// save writes the file whole.
TEST_F(HexSearchCommands, FindsAndReplacesAcrossHeldInsertions) {
    // In insert mode the two typed digits make one held byte 0x41 at offset 300 that is not yet on
    // disk. The pattern ".A." therefore spans the file and the held byte.
    open(std::string(600, '.'), 300);
    hex_toggle_insert(hex);
    hex_type(hex, '4');
    hex_type(hex, '1');
    hex_toggle_insert(hex);
    ASSERT_TRUE(goto_byte(hex, 0));
    ui.answers = {std::string("2E412E")};
    EXPECT_TRUE(hex_find(hex));
    EXPECT_EQ(cursor(), 299u);
    ASSERT_TRUE(goto_byte(hex, 0));
    ui.answers = {std::string("412E"), std::string("7879"), std::string("*")};
    EXPECT_TRUE(hex_replace(hex));
    // The replacement is held too, so the file is unchanged until hex_save_held writes all 601
    // bytes.
    EXPECT_EQ(on_disk(), std::string(600, '.'));
    ASSERT_TRUE(hex_save_held(hex));
    EXPECT_EQ(on_disk(), std::string(300, '.') + "xy" + std::string(299, '.'));
}

// A floppy drive (an image file behind "a:") is searched and written through the device
// access like a file: an occurrence across two sectors is found and replaced on the disk.
TEST_F(HexSearchCommands, SearchesAndReplacesOnAFloppyDrive) {
    // A 1.44 MB image of 512-byte sectors. The first CRLF crosses from sector 99 into sector 100,
    // and the second ends the disk.
    std::string disk(1474560, '\xF6');
    disk.replace(512 * 100 - 1, 2, "\r\n");
    disk.replace(1474560 - 2, 2, "\r\n");
    const std::string image = dir.write("floppy.img", disk);
    ::setenv("KO_DRIVE_A", image.c_str(), 1);
    platform::DevHandle handle = platform::dev_open("a: 1.4=y", O_RDWR);
    ::unsetenv("KO_DRIVE_A");
    ASSERT_TRUE(platform::is_open(handle));
    ASSERT_TRUE(platform::is_device(handle));
    hex_open(hex, handle, "a:", ui, true, false);
    ASSERT_TRUE(hex_start(hex, 0));
    ui.answers = {std::string("0D0A"), std::string("0A0D"), std::string("*")};
    EXPECT_TRUE(hex_replace(hex));
    EXPECT_EQ(ui.last_message(), "Pattern 2 times replaced");
    // Closing must return 0 so the replaced sectors are known to be written before the image is
    // read back.
    EXPECT_EQ(hex_close(hex), 0);
    name = image;
    disk.replace(512 * 100 - 1, 2, "\n\r");
    disk.replace(1474560 - 2, 2, "\n\r");
    // Compared with == so that a failure does not print both 1.4 MB strings.
    EXPECT_TRUE(on_disk() == disk);
}

} // namespace
} // namespace ko::hex
