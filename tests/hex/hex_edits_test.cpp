#include "hex/hex_edits.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "hex/byte_scan.hpp"
#include "hex/held_save.hpp"
#include "hex/hex_cursor.hpp"
#include "hex/hex_test_support.hpp"

namespace ko::hex {
namespace {

using test::QueueUi;
using test::read_file;

struct HexEdits : ::testing::Test {
    ko::testing::TempDir dir;
    QueueUi ui;
    HexEditor hex;
    void TearDown() override { hex_close(hex); }
    void type(const std::string& keys) {
        for (const char c : keys)
            hex_type(hex, static_cast<unsigned char>(c));
    }
};

struct stat stat_of(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st;
}

// Where the size cannot change, insert mode and deletion are refused with the reason, and
// nothing is held or written.
TEST_F(HexEdits, RefusesToChangeTheSizeOfADriveOrATextsCopy) {
    const std::string image = dir.write("floppy.img", std::string(1474560, '\xF6'));
    ::setenv("KO_DRIVE_A", image.c_str(), 1);
    platform::DevHandle drive = platform::dev_open("a: 1.4=y", O_RDWR);
    ::unsetenv("KO_DRIVE_A");
    ASSERT_TRUE(platform::is_device(drive));
    const std::string copy = dir.write("copy", "text");
    struct Case {
        const char* name;
        platform::DevHandle handle;
        bool held_as_text;
        const char* message;
    };
    const Case cases[] = {
        {"drive", drive, false, kFixedSizeMessage},
        {"text's copy", platform::dev_open(copy.c_str(), O_RDWR), true, kTextCopyMessage},
    };
    for (const Case& c : cases) {
        QueueUi case_ui;
        HexEditor editor;
        hex_open(editor, c.handle, c.name, case_ui, true, c.held_as_text);
        ASSERT_TRUE(hex_start(editor, 0)) << c.name;
        hex_toggle_insert(editor);
        EXPECT_FALSE(editor.insert_mode) << c.name;
        EXPECT_EQ(case_ui.last_message(), c.message) << c.name;
        hex_delete_byte(editor, false);
        EXPECT_EQ(case_ui.last_message(), c.message) << c.name;
        EXPECT_FALSE(editor.pieces_held) << c.name;
        EXPECT_EQ(case_ui.beeps, 2) << c.name;
        hex_close(editor);
    }
    EXPECT_EQ(read_file(image), std::string(1474560, '\xF6'));
    EXPECT_EQ(read_file(copy), "text");
}

// A value written over the shown part is one undo step; one that reaches into the next part
// makes a file of its own hold its edits as pieces, and is refused by a drive or a text's copy.
TEST_F(HexEdits, AValueIsOneStepAndReachesIntoTheNextPartOnlyInAFileOfItsOwn) {
    const std::string image = dir.write("floppy.img", std::string(1474560, '\xF6'));
    ::setenv("KO_DRIVE_A", image.c_str(), 1);
    platform::DevHandle drive = platform::dev_open("a: 1.4=y", O_RDWR);
    ::unsetenv("KO_DRIVE_A");
    ASSERT_TRUE(platform::is_device(drive));
    const std::string own = dir.write("own", test::counting_bytes(300));
    const std::string copy = dir.write("copy", test::counting_bytes(300));
    const struct {
        const char* name;
        platform::DevHandle handle;
        bool held_as_text;
        bool across; // the value at 254 may reach into the next part
    } cases[] = {
        {"file", platform::dev_open(own.c_str(), O_RDWR), false, true},
        {"drive", drive, false, false},
        {"text's copy", platform::dev_open(copy.c_str(), O_RDWR), true, false},
    };
    for (const auto& c : cases) {
        QueueUi case_ui;
        HexEditor editor;
        hex_open(editor, c.handle, c.name, case_ui, true, c.held_as_text);
        ASSERT_TRUE(hex_start(editor, 0)) << c.name;
        const auto bytes_at = [&editor](std::uint64_t offset) {
            std::string got(4, '\0');
            hex_byte_source(editor).read(std::int64_t(offset),
                                         reinterpret_cast<unsigned char*>(got.data()), 4);
            return got;
        };
        const std::string before = bytes_at(254);
        const std::string within(editor.part.begin() + 16, editor.part.begin() + 20);
        // Within the part: the four bytes go back with one undo.
        ASSERT_TRUE(hex_overwrite_bytes(editor, 16, "WXYZ")) << c.name;
        EXPECT_EQ(std::string(editor.part.begin() + 16, editor.part.begin() + 20), "WXYZ");
        hex_undo(editor);
        EXPECT_EQ(std::string(editor.part.begin() + 16, editor.part.begin() + 20), within)
            << c.name;
        EXPECT_TRUE(editor.typed.empty()) << c.name;
        // Across the part's end.
        EXPECT_EQ(hex_overwrite_bytes(editor, 254, "ABCD"), c.across) << c.name;
        EXPECT_EQ(editor.pieces_held, c.across) << c.name;
        if (c.across) {
            EXPECT_EQ(bytes_at(254), "ABCD");
            hex_undo(editor);
            EXPECT_EQ(bytes_at(254), before);
        } else {
            EXPECT_EQ(case_ui.last_message(), kPartEndMessage) << c.name;
            EXPECT_EQ(bytes_at(254), before) << c.name;
        }
        hex_close(editor);
    }
    EXPECT_EQ(read_file(own), test::counting_bytes(300));
    EXPECT_EQ(read_file(copy), test::counting_bytes(300));
    EXPECT_EQ(read_file(image), std::string(1474560, '\xF6'));
}

// Only replaced bytes: written where they lie, the file keeps its inode. Moved bytes: a new
// file takes the name, with the old one's mode.
TEST_F(HexEdits, SavesOverwritesInPlaceAndInsertionsThroughANewFile) {
    const std::string path = dir.write("f", "Hello world");
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const ino_t inode = stat_of(path).st_ino;
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_toggle_insert(hex);
    type("4A");
    hex_toggle_insert(hex);
    hex_delete_byte(hex, false); // "J" took the place of "H"
    ASSERT_TRUE(hex.pieces_held);
    ASSERT_TRUE(hex_save_held(hex));
    EXPECT_EQ(read_file(path), "Jello world");
    EXPECT_EQ(stat_of(path).st_ino, inode);

    hex_toggle_insert(hex);
    type("21");
    ASSERT_TRUE(hex_save_held(hex));
    EXPECT_EQ(read_file(path), "J!ello world");
    EXPECT_NE(stat_of(path).st_ino, inode);
    EXPECT_EQ(stat_of(path).st_mode & 07777, 0640u);
    EXPECT_EQ(ui.last_message(), "File saved");
    // The editor goes on with the new file: a further edit and save build on it.
    hex_delete_byte(hex, true);
    ASSERT_TRUE(hex_save_held(hex));
    EXPECT_EQ(read_file(path), "Jello world");
}

// In overwrite mode an undo takes back the bytes typed over the part, one by one, and the
// part is as on disk again once all are; a redo types them again. Typing after an undo
// drops what could be done again.
TEST_F(HexEdits, OverwriteModeUndoesAndRedoesTypedBytesInThePart) {
    const std::string path = dir.write("f", "abc");
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_part_end(hex); // the position after the last byte: typing there appends
    clamp_cursor(hex);
    type("7A");
    type("4");
    ASSERT_EQ(std::string(hex.part.begin(), hex.part.begin() + hex.valid), "abcz@");
    EXPECT_EQ(hex.file_size, 6u); // five bytes and the extra position
    hex_undo(hex);                // the "4", appended after the "z"
    hex_undo(hex);                // the "A"
    hex_undo(hex);                // the "7": the appended byte goes
    EXPECT_EQ(hex.valid, 3);
    EXPECT_EQ(hex.file_size, 4u);
    EXPECT_FALSE(hex.sector_modified);
    EXPECT_EQ(cursor_offset(hex), 3u);
    hex_undo(hex);
    EXPECT_EQ(ui.last_message(), "Nothing to undo");
    hex_redo(hex);
    hex_redo(hex);
    EXPECT_EQ(std::string(hex.part.begin(), hex.part.begin() + hex.valid), "abcz");
    EXPECT_TRUE(hex.sector_modified);
    type("1"); // over the high digit of the "z", where the redo left the cursor
    hex_redo(hex);
    EXPECT_EQ(ui.last_message(), "Nothing to redo");
    EXPECT_FALSE(hex.pieces_held);
    ASSERT_EQ(write_part(hex, true), 0);
    EXPECT_EQ(read_file(path), "abc\x1A");
}

// A save that cannot write its temporary file keeps every edit and leaves the original
// alone; once the directory is back, the same edits are saved.
TEST_F(HexEdits, AFailedSaveKeepsTheEditsAndTheOriginal) {
    const std::string sub = dir.file("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
    const std::string path = sub + "/f";
    {
        FILE* f = std::fopen(path.c_str(), "w");
        std::fputs("abcdef", f);
        std::fclose(f);
    }
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_toggle_insert(hex);
    type("30");
    const std::string moved = dir.file("moved");
    ASSERT_EQ(::rename(sub.c_str(), moved.c_str()), 0);
    // The name leads to no file now: the user is asked first, and says to write all the same.
    ui.questions = {kHexYes};
    EXPECT_FALSE(hex_save_held(hex));
    EXPECT_EQ(ui.asked, std::vector<std::string>{"Date/time of file has changed!\nOverwrite ?"});
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_TRUE(hex.pieces_held);
    EXPECT_TRUE(hex.pieces.modified());
    EXPECT_EQ(read_file(moved + "/f"), "abcdef");
    ASSERT_EQ(::rename(moved.c_str(), sub.c_str()), 0);
    EXPECT_TRUE(hex_save_held(hex));
    EXPECT_EQ(read_file(path), "0abcdef");
}

// The search reads through the pieces: a pattern half typed, half from the file is found.
TEST_F(HexEdits, SearchFindsAPatternAcrossAPieceEnd) {
    std::string bytes = test::counting_bytes(1000);
    const std::string path = dir.write("f", bytes);
    ASSERT_TRUE(test::open_editor(hex, ui, path, true, 600));
    hex_toggle_insert(hex);
    type("EEFF");
    const std::string pattern = "\xEE\xFF\x58\x59"; // bytes 600, 601 of the file follow
    ByteScanner scanner(hex_byte_source(hex), pattern, std::nullopt, 7);
    const ScanResult hit = scanner.find(0, nullptr);
    ASSERT_EQ(hit.outcome, ScanOutcome::found);
    EXPECT_EQ(hit.offset, 600);
    EXPECT_EQ(hex.file_size, 1002u + 1u); // the extra position after the end
}

// The pieces are written with the file's holes left as holes.
TEST_F(HexEdits, WritesPiecesKeepingHoles) {
    const std::string path = dir.file("sparse");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::uint64_t size = std::uint64_t{8} << 20;
    ASSERT_EQ(::pwrite(fd, "tail", 4, off_t(size - 4)), 4);
    PieceTable table;
    table.reset(size);
    table.insert(0, "head");
    table.erase(size + 2, 1); // the "i" of "tail", four bytes further on now
    const std::string out_path = dir.file("out");
    const int out = ::open(out_path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_EQ(write_pieces(table, fd, out), 0);
    ::close(out);
    ::close(fd);
    const std::string got = read_file(out_path);
    ASSERT_EQ(got.size(), size + 3);
    EXPECT_EQ(got.substr(0, 4), "head");
    EXPECT_EQ(got.substr(got.size() - 3), "tal");
    EXPECT_EQ(got.find_first_not_of('\0', 4), got.size() - 3);
    EXPECT_LT(stat_of(out_path).st_blocks * 512, 1 << 20);
}

} // namespace
} // namespace ko::hex
