// Hex blocks: marking, copying over the file, saving and appending to files (the file being
// edited among them), and reading a file over the current one.

#include "hex/hex_blocks.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "hex/hex_cursor.hpp"
#include "hex/hex_goto.hpp"
#include "hex_test_support.hpp"

namespace ko::hex {
namespace {

using test::QueueUi;

struct HexBlocksTest : ::testing::Test {
    ko::testing::TempDir dir;
    ko::testing::TempDir temp; // TMP: the temporary files must never stay behind
    QueueUi ui;
    HexEditor hex;
    std::string saved_tmp;
    HexBlocksTest() {
        if (const char* t = std::getenv("TMP")) saved_tmp = t;
        ::setenv("TMP", temp.path().c_str(), 1);
    }
    ~HexBlocksTest() override {
        hex_close(hex);
        if (saved_tmp.empty())
            ::unsetenv("TMP");
        else
            ::setenv("TMP", saved_tmp.c_str(), 1);
    }
    bool temp_is_empty() const { return std::filesystem::is_empty(temp.path()); }
    void go_to(std::uint64_t offset) { ASSERT_TRUE(goto_byte(hex, offset)); }
    // Marks bytes [from, to) with the cursor on the high digit.
    void mark(std::uint64_t from, std::uint64_t to) {
        go_to(from);
        hex_block_begin(hex);
        go_to(to);
        hex_block_end(hex);
    }
};

TEST_F(HexBlocksTest, BlockEndOnTheLowDigitTakesItsByte) {
    const std::string path = dir.write("f", test::counting_bytes(64));
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    mark(10, 20);
    EXPECT_EQ(hex_block_range(hex).offset, 10u);
    EXPECT_EQ(hex_block_range(hex).count, 10u);
    EXPECT_TRUE(in_block(hex, 0, 19));
    EXPECT_FALSE(in_block(hex, 0, 20));
    hex_right(hex); // low digit of byte 20
    hex_block_end(hex);
    EXPECT_EQ(hex_block_range(hex).count, 11u);
    EXPECT_TRUE(in_block(hex, 0, 20));
    hex_block_unset(hex);
    EXPECT_FALSE(hex_block_marked(hex));
}

TEST_F(HexBlocksTest, CopyBlockWritesOverTheFileAtTheCursor) {
    const std::string bytes = test::counting_bytes(600);
    const std::string path = dir.write("f", bytes);
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    mark(0, 16);
    go_to(300);
    hex_copy_block(hex);
    std::string expected = bytes;
    expected.replace(300, 16, bytes.substr(0, 16));
    EXPECT_EQ(test::read_file(path), expected);
    // The copy is the new block, and the shown part was read again from the file.
    EXPECT_EQ(hex_block_range(hex).offset, 300u);
    EXPECT_EQ(hex_block_range(hex).count, 16u);
    EXPECT_EQ(hex.part[300 - 256], 0);
    EXPECT_TRUE(temp_is_empty());

    // A block that reaches past the end of the file grows it.
    mark(500, 600);
    go_to(590);
    hex_copy_block(hex);
    const std::string after = test::read_file(path);
    ASSERT_EQ(after.size(), 690u);
    EXPECT_EQ(after.substr(590), expected.substr(500, 100));
    EXPECT_EQ(hex.file_size, 691u);
    EXPECT_TRUE(temp_is_empty());
}

TEST_F(HexBlocksTest, SaveAndAppendBlock) {
    const std::string bytes = test::counting_bytes(300);
    const std::string path = dir.write("f", bytes);
    const std::string target = dir.file("out");
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    hex_save_block(hex, false);
    EXPECT_EQ(ui.last_message(), "First mark a block !");
    mark(250, 270);
    ui.strings = {target};
    hex_save_block(hex, false);
    EXPECT_EQ(test::read_file(target), bytes.substr(250, 20));
    ui.strings = {target};
    hex_save_block(hex, true);
    EXPECT_EQ(test::read_file(target), bytes.substr(250, 20) + bytes.substr(250, 20));
    // An existing file is overwritten only after Yes.
    ui.strings = {target};
    ui.questions = {kHexNo};
    hex_save_block(hex, false);
    EXPECT_EQ(test::read_file(target).size(), 40u);
    EXPECT_EQ(ui.asked.back(), "File already exists!\nOverwrite ?");
    ui.strings = {dir.file("missing/x")};
    hex_save_block(hex, false);
    EXPECT_EQ(ui.last_message(), "Unable to open file");
}

TEST_F(HexBlocksTest, SaveBlockOntoTheFileBeingEdited) {
    const std::string bytes = test::counting_bytes(300);
    const std::string path = dir.write("f", bytes);
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    mark(100, 150);
    ui.strings = {path};
    ui.questions = {kHexYes};
    hex_save_block(hex, false);
    // The file holds the block it was asked to hold, not the ruin of a truncated source.
    EXPECT_EQ(test::read_file(path), bytes.substr(100, 50));
    EXPECT_EQ(hex.file_size, 51u);
    EXPECT_EQ(hex.valid, 50);
    EXPECT_TRUE(temp_is_empty());

    mark(0, 10);
    ui.strings = {path};
    hex_save_block(hex, true);
    EXPECT_EQ(test::read_file(path), bytes.substr(100, 50) + bytes.substr(100, 10));
    EXPECT_TRUE(temp_is_empty());
}

TEST_F(HexBlocksTest, ReadFileOverTheCurrentOne) {
    const std::string bytes = test::counting_bytes(100);
    const std::string path = dir.write("f", bytes);
    const std::string source = dir.write("src", "HELLO");
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    go_to(98);
    ui.strings = {source};
    hex_read_file(hex);
    EXPECT_EQ(ui.last_message(), "File \"" + source + "\" inserted");
    EXPECT_EQ(test::read_file(path), bytes.substr(0, 98) + "HELLO");
    EXPECT_EQ(hex_block_range(hex).offset, 98u);
    EXPECT_EQ(hex_block_range(hex).count, 5u);
    EXPECT_EQ(hex.valid, 103);
    EXPECT_EQ(hex.last_change.byte, 102);

    ui.strings = {dir.file("nothing")};
    hex_read_file(hex);
    EXPECT_NE(ui.last_message().find("No such file"), std::string::npos);
}

TEST_F(HexBlocksTest, ReadFileFromItselfCopiesItsLengthOnce) {
    const std::string bytes = test::counting_bytes(3000);
    const std::string path = dir.write("f", bytes);
    ASSERT_TRUE(test::open_editor(hex, ui, path));
    go_to(1000);
    ui.strings = {path};
    hex_read_file(hex);
    // The whole file, once, from byte 1000: it never reads back what it just wrote.
    const std::string after = test::read_file(path);
    ASSERT_EQ(after.size(), 4000u);
    EXPECT_EQ(after.substr(0, 1000), bytes.substr(0, 1000));
    EXPECT_EQ(after.substr(1000), bytes);
    EXPECT_TRUE(temp_is_empty());
}

} // namespace
} // namespace ko::hex
