// The hex model: parts read and written, the extra position, typing, cursor moves, goto with
// bad answers, markers and the status line.

#include "hex/hex_editor.hpp"

#include <fcntl.h>

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hex/held_save.hpp"
#include "hex/hex_cursor.hpp"
#include "hex/hex_edits.hpp"
#include "hex/hex_goto.hpp"
#include "hex_test_support.hpp"

namespace ko::hex {
namespace {

using test::QueueUi;

// Each test gets its own temporary directory, a scripted UI and one editor; the destructor runs
// hex_close even when an ASSERT has left the test body early.
struct HexEditorTest : ::testing::Test {
    ko::testing::TempDir dir;
    QueueUi ui;
    HexEditor hex;
    ~HexEditorTest() override { hex_close(hex); }
    // Every test file is written under the same name "f", so a test calls this once.
    std::string make(const std::string& bytes) { return dir.write("f", bytes); }
};

// A writable file gets one extra position after its last byte: 512 bytes give file_size 513, and
// with 256-byte parts the first part holds 256 valid bytes.
TEST_F(HexEditorTest, RegularWritableFileCountsTheExtraPosition) {
    const std::string path = make(test::counting_bytes(512));
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    EXPECT_EQ(hex.extra, 1);
    EXPECT_EQ(hex.file_size, 513u);
    EXPECT_EQ(hex.valid, 256);
    // FEND shows part 2 with no bytes and the cursor on the extra position.
    hex_file_end(hex);
    // Offset 512 starts part 2, which holds no file bytes; cursor byte 0 there is the extra
    // position.
    EXPECT_EQ(hex.part_index, 2u);
    EXPECT_EQ(hex.valid, 0);
    EXPECT_EQ(cursor_byte(hex), 0);
    // Typing there appends byte 512.
    hex_type(hex, '4');
    hex_type(hex, '1');
    // The digits '4' and '1' make 0x41 ('A'). The part now has one valid byte, and file_size grows
    // from 513 to 514 because a new extra position follows it.
    EXPECT_EQ(hex.valid, 1);
    EXPECT_EQ(hex.file_size, 514u);
    // write_part returns 0 on success; the file grows to 513 bytes with 'A' at offset 512.
    ASSERT_EQ(write_part(hex, true), 0);
    EXPECT_EQ(ui.last_message(), "Sector saved");
    const std::string bytes = test::read_file(path);
    ASSERT_EQ(bytes.size(), 513u);
    EXPECT_EQ(bytes[512], 'A');
}

// Opened without write access, "abc" has no extra position, so file_size is exactly 3.
TEST_F(HexEditorTest, ReadOnlyFileHasNoExtraPositionAndRefusesTyping) {
    const std::string path = make("abc");
    ASSERT_TRUE(test::open_editor(hex, ui, path, false));
    EXPECT_EQ(hex.extra, 0);
    EXPECT_EQ(hex.file_size, 3u);
    hex_type(hex, 'A');
    // Typing is refused for what it is, and the status line says so too.
    EXPECT_EQ(ui.last_message(), "\"" + path + "\" Read only");
    EXPECT_NE(hex_status_line(hex).find(" (Read-Only)"), std::string::npos);
    EXPECT_FALSE(hex.sector_modified);
    // With no extra position, going to the part's end and clamping lands on the last real byte, 2.
    hex_part_end(hex);
    clamp_cursor(hex);
    EXPECT_EQ(cursor_byte(hex), 2);
}

// A long path in the refusal keeps its start and the file's own name; its middle goes.
TEST_F(HexEditorTest, ReadOnlyMessageShortensALongPathInTheMiddle) {
    // A 70-character directory pushes the path past 67 characters, so the refusal has to shorten
    // it.
    std::filesystem::create_directories(dir.file(std::string(70, 'd')));
    const std::string path = dir.write(std::string(70, 'd') + "/own_name.bin", "abc");
    ASSERT_GT(path.size(), 67u);
    ASSERT_TRUE(test::open_editor(hex, ui, path, false));
    hex_type(hex, 'A');
    const std::string shown = ui.last_message();
    // The message is a quote, the path, a quote and " Read only" (10 characters), so 79 = 67 + 12
    // means the path is cut to 67 characters.
    EXPECT_EQ(shown.size(), 67u + 12u) << shown;
    EXPECT_EQ(shown.substr(0, 6), "\"" + path.substr(0, 5)) << shown;
    EXPECT_TRUE(shown.ends_with("/own_name.bin\" Read only")) << shown;
    EXPECT_NE(shown.find("..."), std::string::npos) << shown;
}

// An empty read-only file has neither bytes nor an extra position, yet it opens with valid 0 and
// the cursor on byte 0.
TEST_F(HexEditorTest, EmptyReadOnlyFileShowsAnEmptyPart) {
    const std::string path = make("");
    ASSERT_TRUE(test::open_editor(hex, ui, path, false));
    EXPECT_EQ(hex.valid, 0);
    EXPECT_EQ(cursor_byte(hex), 0);
}

// Four zero bytes give room to type in both fields without appending.
TEST_F(HexEditorTest, TypingHexDigitsAndCharacters) {
    const std::string path = make(std::string(4, '\0'));
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    // A hex digit fills the high nibble first (0x40) and moves the cursor to the low digit of the
    // same byte.
    hex_type(hex, '4');
    EXPECT_EQ(hex.part[0], 0x40);
    EXPECT_EQ(hex.digit, 1);
    // The second digit completes 0x41, moves to the next byte's high digit, and records byte 0 as
    // the last change.
    hex_type(hex, '1');
    EXPECT_EQ(hex.part[0], 0x41);
    EXPECT_EQ(cursor_byte(hex), 1);
    EXPECT_EQ(hex.digit, 0);
    EXPECT_TRUE(hex.changed[0]);
    EXPECT_TRUE(hex.sector_modified);
    EXPECT_TRUE(hex.last_change.set);
    EXPECT_EQ(hex.last_change.byte, 0);

    // In the hex field a non-hex letter is refused and leaves byte 1 untouched; code 0 is reported
    // as an unknown command.
    hex_type(hex, 'g');
    EXPECT_EQ(ui.last_message(), "Only hex digits are valid here !");
    EXPECT_EQ(hex.part[1], 0);
    hex_type(hex, 0);
    EXPECT_EQ(ui.last_message(), "Unknown command !");

    // In the character field a key is stored as the byte itself, so 'z' fills byte 1 whole and
    // moves on to byte 2.
    hex_switch_field(hex);
    hex_type(hex, 'z');
    EXPECT_EQ(hex.part[1], 'z');
    EXPECT_EQ(cursor_byte(hex), 2);
    // Nothing reaches the file before the part is saved.
    EXPECT_EQ(test::read_file(path), std::string(4, '\0'));
    // Saving clears both the per-byte changed flags and sector_modified.
    ASSERT_EQ(write_part(hex, true), 0);
    EXPECT_EQ(test::read_file(path), std::string("Az\0\0", 4));
    EXPECT_FALSE(hex.changed[0]);
    EXPECT_FALSE(hex.sector_modified);
}

// Twenty bytes plus the extra position give 21 reachable bytes, at offsets 0 to 20.
TEST_F(HexEditorTest, CursorMovesWrapInsideTheReachableBytes) {
    const std::string path = make(test::counting_bytes(20)); // 20 bytes + the extra position
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    EXPECT_EQ(reachable_bytes(hex), 21);
    struct Step {
        void (*move)(HexEditor&);
        int byte;
        int digit;
    };
    hex_right(hex); // low digit
    EXPECT_EQ(hex.digit, 1);
    // Moves traced from byte 0's low digit: right goes to byte 1's high digit, two lefts go back
    // to byte 0's high digit, a third wraps to byte 255's low digit, and line begin goes to 240,
    // the start of its 16-byte row.
    const Step steps[] = {
        {hex_right, 1, 0},  {hex_left, 0, 1},         {hex_left, 0, 0},
        {hex_left, 255, 1}, {hex_line_begin, 240, 0},
    };
    for (const Step& s : steps) {
        s.move(hex);
        EXPECT_EQ(cursor_byte(hex), s.byte);
        EXPECT_EQ(hex.digit, s.digit);
    }
    // Byte 255 is out of reach, so clamping pulls the cursor back to 20, the extra position.
    clamp_cursor(hex);
    EXPECT_EQ(cursor_byte(hex), 20); // the extra position
    // Byte 20 is row 1, column 4; row 2, column 4 would be byte 36, out of reach, so down moves to
    // the top of column 5, byte 5.
    hex_down(hex);                   // row 2 column 4 is not reachable: top of column 5
    EXPECT_EQ(cursor_byte(hex), 5);
    // Byte 20 is the only reachable byte below row 0 in column 4.
    hex_up(hex); // from row 0: bottom of column 4, moved up to a reachable byte
    EXPECT_EQ(cursor_byte(hex), 20);
    // From byte 0, an up move followed by a clamp also ends on byte 20, the last reachable byte.
    hex_part_begin(hex);
    hex_up(hex);
    clamp_cursor(hex);
    EXPECT_EQ(cursor_byte(hex), 20);
}

// The 'd' is typed on the extra position after "abc", so it appends a fourth valid byte.
TEST_F(HexEditorTest, NoOnTheSaveQuestionRereadsThePart) {
    const std::string path = make("abc");
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_switch_field(hex);
    hex_part_end(hex);
    clamp_cursor(hex); // the extra position
    hex_type(hex, 'd');
    EXPECT_EQ(hex.valid, 4);
    ui.questions = {kHexNo};
    // "No" rereads the part from disk: valid drops back to 3 and file_size to 4 (three bytes plus
    // the extra position).
    EXPECT_EQ(ask_save_part(hex), kHexNo);
    // The declined byte is gone from the buffer and from the size: a later save writes only
    // what the file holds.
    EXPECT_EQ(hex.valid, 3);
    EXPECT_EQ(hex.file_size, 4u);
    EXPECT_FALSE(hex.changed[3]);
    EXPECT_FALSE(hex.sector_modified);
    ASSERT_EQ(write_part(hex, true), 0);
    EXPECT_EQ(test::read_file(path), "abc");
}

// 'F' typed on the high digit of 'a' (0x61) keeps the low nibble and gives 0xF1; Escape must leave
// that edit and its flags in place.
TEST_F(HexEditorTest, EscapeOnTheSaveQuestionKeepsEverything) {
    const std::string path = make("abc");
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_type(hex, 'F');
    ui.questions = {kHexEscape};
    EXPECT_EQ(ask_save_part(hex), kHexEscape);
    EXPECT_TRUE(hex.sector_modified);
    EXPECT_TRUE(hex.changed[0]);
    EXPECT_EQ(hex.part[0], 0xF1);
}

// The saved writable handle is put back at the end, so the fixture's hex_close releases the handle
// the editor opened.
TEST_F(HexEditorTest, FailedWriteKeepsTheBytesAndCancels) {
    const std::string path = make("abc");
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_type(hex, 'F');
    // The handle is swapped for one that cannot write.
    platform::DevHandle writable = hex.handle;
    hex.handle = platform::dev_open(path.c_str(), O_RDONLY);
    ui.questions = {kHexYes};
    // A "Yes" whose write fails comes back as kHexEscape, so the caller cancels and the edit stays
    // pending.
    EXPECT_EQ(ask_save_part(hex), kHexEscape);
    EXPECT_EQ(ui.last_message(), "Sector could not be written on disk");
    EXPECT_TRUE(hex.sector_modified);
    EXPECT_TRUE(hex.changed[0]);
    platform::dev_close(hex.handle);
    hex.handle = writable;
    EXPECT_EQ(test::read_file(path), "abc");
}

// Read-only, 600 bytes: previous_part at part 0 returns 1 (refused), and each successful next_part
// returns 0.
TEST_F(HexEditorTest, PartMovesAreRefusedAtTheEnds) {
    const std::string path = make(test::counting_bytes(600));
    ASSERT_TRUE(test::open_editor(hex, ui, path, false));
    EXPECT_EQ(previous_part(hex), 1);
    EXPECT_EQ(next_part(hex), 0);
    EXPECT_EQ(next_part(hex), 0);
    // Part 2 starts at offset 512 and holds the last 600 − 512 = 88 bytes.
    EXPECT_EQ(hex.part_index, 2u);
    EXPECT_EQ(hex.valid, 88);
    const auto before = hex.part;
    // A refused move past the last part leaves the index, the offset, the count and the buffer
    // itself unchanged.
    EXPECT_EQ(next_part(hex), 1);
    EXPECT_EQ(hex.part_index, 2u);
    EXPECT_EQ(hex.part_offset, 512u);
    EXPECT_EQ(hex.valid, 88);
    EXPECT_EQ(hex.part, before);
}

// Read-only, so the 256-byte file has no extra position and no second part at first.
TEST_F(HexEditorTest, FileThatGrewWhileShownIsFollowed) {
    const std::string path = make(test::counting_bytes(256));
    ASSERT_TRUE(test::open_editor(hex, ui, path, false));
    hex_page_down(hex);
    EXPECT_EQ(hex.part_index, 0u); // one part, nothing after it
    // Another program appends a part.
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << std::string(256, 'z');
    }
    // The next page move finds the appended bytes, so the file's size is checked again rather than
    // fixed at open.
    hex_page_down(hex);
    EXPECT_EQ(hex.part_index, 1u);
    EXPECT_EQ(hex.part[0], 'z');
    hex_file_end(hex);
    // Without an extra position, the file's end is its last byte, offset 511.
    EXPECT_EQ(cursor_offset(hex), 511u);
}

// parse_block_number takes decimal only; parse_byte_number also takes a 0x prefix and reads a
// leading 0 as octal. Both trim spaces, report a minus sign as out of range rather than as not a
// number, and accept values up to 2^64 − 1.
TEST(HexNumbers, BlockAndByteAnswers) {
    struct Case {
        const char* text;
        NumberText block;
        NumberText byte;
        std::uint64_t value; // when a number
    };
    const Case cases[] = {
        {"12", NumberText::number, NumberText::number, 12},
        {" 7 ", NumberText::number, NumberText::number, 7},
        {"0x1FF", NumberText::not_number, NumberText::number, 0x1FF},
        {"017", NumberText::number, NumberText::number, 17}, // block: decimal; byte: octal
        {"12ab", NumberText::not_number, NumberText::not_number, 0},
        {"", NumberText::not_number, NumberText::not_number, 0},
        {"-1", NumberText::out_of_range, NumberText::out_of_range, 0},
        {"99999999999999999999", NumberText::out_of_range, NumberText::out_of_range, 0},
        {"18446744073709551615", NumberText::number, NumberText::number, 18446744073709551615ull},
    };
    for (const Case& c : cases) {
        std::uint64_t value = 0;
        EXPECT_EQ(parse_block_number(c.text, value), c.block) << c.text;
        // The "017" row's value is decimal 17, right only for the block parser, so the byte
        // parser's octal result is checked separately below.
        if (c.block == NumberText::number && std::string(c.text) != "017") {
            EXPECT_EQ(value, c.value) << c.text;
        }
        value = 0;
        EXPECT_EQ(parse_byte_number(c.text, value), c.byte) << c.text;
        if (c.byte == NumberText::number && std::string(c.text) != "017") {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    std::uint64_t octal = 0;
    ASSERT_EQ(parse_byte_number("017", octal), NumberText::number);
    EXPECT_EQ(octal, 15u);
}

TEST_F(HexEditorTest, GotoByteAndBlock) {
    const std::string path = make(test::counting_bytes(600));
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    // 0x1FF is offset 511, which is byte 255 of part 1; the status line counts parts from 1 and
    // shows the byte both within the part and in the file, in decimal and hex.
    ui.strings = {"0x1FF"};
    hex_goto_byte_command(hex);
    EXPECT_EQ(hex.part_index, 1u);
    EXPECT_EQ(cursor_byte(hex), 255);
    EXPECT_EQ(hex_status_line(hex).substr(0, 42), "Block: 0 Part: 2 Byte: 255(FF) - 511(1FF) ");

    struct Bad {
        const char* answer;
        const char* message;
    };
    const Bad bad[] = {
        {"-5", "Byte out of range !"},
        {"99999999999999999999999", "Byte out of range !"},
        {"601", "Byte out of range !"},
    };
    for (const Bad& b : bad) {
        ui.strings = {b.answer};
        hex_goto_byte_command(hex);
        EXPECT_EQ(ui.last_message(), b.message) << b.answer;
        EXPECT_EQ(hex.part_index, 1u) << b.answer;
        EXPECT_EQ(cursor_byte(hex), 255) << b.answer;
    }
    // Trailing garbage asks again; cancel then ends the command.
    ui.strings = {"12zz", "\x1b"};
    hex_goto_byte_command(hex);
    EXPECT_EQ(hex.part_index, 1u);
    // The extra position past the end is a place to go.
    ui.strings = {"600"};
    hex_goto_byte_command(hex);
    EXPECT_EQ(cursor_offset(hex), 600u);

    // Text that is not a number gets "Illegal value" and another question; the "-1" that follows
    // is rejected as out of range.
    ui.strings = {"abc", "-1"};
    hex_goto_block_command(hex);
    EXPECT_EQ(ui.messages[ui.messages.size() - 2], "Illegal value");
    EXPECT_EQ(ui.last_message(), "Block out of range !");
    ui.strings = {"2"};
    hex_goto_block_command(hex);
    EXPECT_EQ(ui.last_message(), "Block out of range !");
    // The previous goto to offset 600 left the editor on part 2, and the refused block keeps it
    // there.
    EXPECT_EQ(hex.part_index, 2u);
    ui.strings = {"0"};
    hex_goto_block_command(hex);
    EXPECT_EQ(hex.part_index, 0u);
    // Block 0 starts at part 0; byte 88 is kept from offset 600 (part 2, byte 88) because part 0
    // reaches that far.
    EXPECT_EQ(cursor_byte(hex), 88); // kept: reachable in part 0
}

TEST_F(HexEditorTest, MarkersAndLastChangeAtByteZero) {
    const std::string path = make(test::counting_bytes(600));
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_go_marker(hex, 0);
    EXPECT_EQ(ui.last_message(), "First set marker 0 !");
    hex_set_marker(hex, 0);
    EXPECT_EQ(ui.last_message(), "Marker 0 set on Block 0  Part 1  Byte 0");
    hex_last_change(hex);
    EXPECT_EQ(ui.last_message(), "Nothing changed !");
    // The last change is byte 0 itself, which must count as set and not as "nothing changed".
    hex_type(hex, '7'); // byte 0 of part 0 changes
    ASSERT_EQ(write_part(hex, false), 0);
    // The flag is cleared by hand before the part moves that follow.
    hex.sector_modified = false;
    next_part(hex);
    next_part(hex);
    hex_go_marker(hex, 0);
    EXPECT_EQ(hex.part_index, 0u);
    EXPECT_EQ(cursor_byte(hex), 0);
    EXPECT_EQ(ui.last_message(), "Marker 0 on Block 0  Part 1  Byte 0");
    next_part(hex);
    // From part 1, hex_last_change returns to part 0 and to the changed byte.
    hex_last_change(hex);
    EXPECT_EQ(hex.part_index, 0u);
    EXPECT_EQ(cursor_byte(hex), 0);
}

// 5 << 30 is 5368709120 bytes. A sparse file gives an offset past 2^32 without using that much
// disk.
TEST_F(HexEditorTest, SparseFileBeyondFourGiB) {
    const std::string path = dir.file("sparse");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    const std::uint64_t size = 5ull << 30;
    if (::ftruncate(fd, off_t(size)) != 0) {
        ::close(fd);
        GTEST_SKIP() << "no sparse files here";
    }
    ASSERT_EQ(::pwrite(fd, "END!", 4, off_t(size - 4)), 4);
    ::close(fd);
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    EXPECT_EQ(hex.file_size, size + 1);
    // 0x13FFFFFFC is 5368709116, which is size − 4, the "E" of "END!".
    ui.strings = {"0x13FFFFFFC"};
    hex_goto_byte_command(hex);
    EXPECT_EQ(cursor_offset(hex), size - 4);
    EXPECT_EQ(hex.part[std::size_t(cursor_byte(hex))], 'E');
    hex_switch_field(hex);
    hex_type(hex, 'e');
    ASSERT_EQ(write_part(hex, true), 0);
    // The byte lands beyond 4 GiB, and nothing at the wrapped offset changed.
    char got[4] = {};
    const int check = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::pread(check, got, 4, off_t(size - 4)), 4);
    EXPECT_EQ(std::string(got, 4), "eND!");
    char low = 1;
    // (size − 4) masked to 32 bits is 0x3FFFFFFC; that byte must still read zero, so the offset
    // was not cut to 32 bits.
    ASSERT_EQ(::pread(check, &low, 1, off_t((size - 4) & 0xFFFFFFFFu)), 1);
    EXPECT_EQ(low, 0);
    ::close(check);
    // Typing moved the cursor to offset 5368709117 (0x13FFFFFFD). That is block 10485759 of 512
    // bytes, plus 509, which is part 2, byte 253.
    EXPECT_EQ(hex_status_line(hex).substr(0, 54),
              "Block: 10485759 Part: 2 Byte: 253(FD) - 5368709117(13F");
    hex_file_end(hex);
    // The end of a writable file is the extra position, offset size.
    EXPECT_EQ(cursor_offset(hex), size);
}

// A file deleted, replaced, cut short or written by another program while the editor shows
// it: a save asks the text editor's question first; no writes nothing and keeps the typed
// bytes; yes writes them over it (a file gone or replaced gets the held file's bytes, a file
// cut short never gets holes from held insertions: that save fails and keeps them).
TEST_F(HexEditorTest, AFileChangedOnDiskIsNotWrittenWithoutAQuestion) {
    const std::string bytes = test::counting_bytes(300);
    const std::string other(300, 'o');
    std::string typed = bytes;
    typed[0] = '\xA0';
    const std::string inserted = "\x41" + bytes;
    // Moves the modification time 10 seconds ahead, so a rewrite within the same second still
    // reads as a change.
    const auto later = [](const std::string& path) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        const timespec times[2] = {st.st_atim, {st.st_mtim.tv_sec + 10, st.st_mtim.tv_nsec}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
        bool held;        // insertions held as pieces (saved whole), else the part is saved
        std::string anew; // the file after answering yes; empty: the save fails
    };
    const auto write_other = [&](const std::string& path) {
        ko::testing::write_file(path, other);
        later(path);
    };
    // rename puts a different inode under the name, while write_other rewrites the same file in
    // place.
    const auto move_other = [&](const std::string& path) {
        ko::testing::write_file(path + ".new", other);
        ASSERT_EQ(::rename((path + ".new").c_str(), path.c_str()), 0);
    };
    const auto remove = [](const std::string& path) { ::unlink(path.c_str()); };
    // Cuts the file to 10 bytes, shorter than the part the editor shows.
    const auto cut = [](const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 10), 0); };
    const Case cases[] = {
        {"part, deleted", remove, false, typed},
        {"part, replaced", move_other, false, typed},
        // Cut to 10 bytes: the part's 256 bytes are written back to their place.
        {"part, cut short", cut, false, typed.substr(0, 256)},
        {"part, written", write_other, false, typed.substr(0, 256) + other.substr(256)},
        {"held, deleted", remove, true, inserted},
        {"held, replaced", move_other, true, inserted},
        {"held, cut short", cut, true, ""},
        {"held, written", write_other, true, "\x41" + other},
    };
    // Each case runs once with "No" and once with "Yes", each with its own editor, UI and file
    // name.
    for (const Case& c : cases) {
        for (const bool yes : {false, true}) {
            HexEditor fresh;
            QueueUi answers;
            const std::string path = dir.write(std::string("g_") + (yes ? "y" : "n"), bytes);
            ASSERT_TRUE(test::open_editor(fresh, answers, path)) << c.what;
            // In insert mode '4' '1' inserts 0x41 in front of byte 0 and holds the edit as pieces;
            // otherwise 'A' only sets byte 0's high nibble.
            if (c.held) {
                hex_toggle_insert(fresh);
                hex_type(fresh, '4');
                hex_type(fresh, '1');
            } else {
                hex_type(fresh, 'A');
            }
            c.change(path);
            // A missing file is read as empty, so "before" and "after" can be compared in the
            // deleted cases too.
            const std::string before =
                ::access(path.c_str(), F_OK) == 0 ? test::read_file(path) : "";
            answers.questions = {yes ? kHexYes : kHexNo};
            const bool saved = c.held ? hex_save_held(fresh) : write_part(fresh, true) == 0;
            // Every case asks exactly one question, whatever the answer.
            ASSERT_EQ(answers.asked.size(), 1u) << c.what;
            EXPECT_EQ(answers.asked[0], "Date/time of file has changed!\nOverwrite ?");
            const std::string after =
                ::access(path.c_str(), F_OK) == 0 ? test::read_file(path) : "";
            if (yes && !c.anew.empty()) {
                EXPECT_TRUE(saved) << c.what;
                EXPECT_EQ(after, c.anew) << c.what;
                // The editor now holds the file as written: the next save asks nothing.
                if (!c.held) {
                    // The cursor still sits on byte 0's low digit, so 'B' completes 0xAB; no new
                    // question means the editor took the written file as its new reference.
                    hex_type(fresh, 'B');
                    EXPECT_EQ(write_part(fresh, true), 0) << c.what;
                    EXPECT_EQ(static_cast<unsigned char>(test::read_file(path)[0]), 0xABu)
                        << c.what;
                    EXPECT_EQ(answers.asked.size(), 1u) << c.what;
                }
            } else {
                // On "No", or a save that fails, the file on disk is untouched and the typed edit
                // is still pending.
                EXPECT_FALSE(saved) << c.what;
                EXPECT_EQ(after, before) << c.what;
                if (c.held) {
                    EXPECT_TRUE(fresh.pieces.modified()) << c.what;
                } else {
                    EXPECT_TRUE(fresh.sector_modified) << c.what;
                    EXPECT_EQ(fresh.part[0], 0xA0) << c.what;
                }
            }
            // The fixture only closes its own editor, so each loop editor is closed here.
            hex_close(fresh);
            ::unlink(path.c_str());
        }
    }
}

// A file untouched since opening is saved without any question.
TEST_F(HexEditorTest, UnchangedFileIsWrittenWithoutAQuestion) {
    const std::string path = make("abc");
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_type(hex, 'F');
    EXPECT_EQ(write_part(hex, true), 0);
    EXPECT_TRUE(ui.asked.empty());
}

} // namespace
} // namespace ko::hex
