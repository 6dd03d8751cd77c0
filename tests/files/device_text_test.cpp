/*
 * Reads and writes text on drive "a:", which KO_DRIVE_A points at an image file of zero bytes,
 * checking what lands in the image and what reading the drive gives back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "files/file_reading.hpp"
#include "files/file_saving.hpp"
#include "files_test_support.hpp"

namespace ko::files {
namespace {

using test::TempDir;
using Lines = std::vector<std::string>;

// Drive A: stands for an image file of a 320 KB disk.
class DriveText : public ::testing::Test {
  protected:
    void SetUp() override {
        // 327680 bytes of zeros, which is 320 × 1024.
        test::write_file(m_dir.file("disk.img"), std::string(327680, '\0'));
        ::setenv("KO_DRIVE_A", m_dir.file("disk.img").c_str(), 1);
    }
    void TearDown() override { ::unsetenv("KO_DRIVE_A"); }
    TempDir m_dir;
};

TEST_F(DriveText, TextWrittenToTheDiskIsReadBack) {
    VectorLines lines(Lines{"hello", "disk"});
    TextFlags flags;
    flags.line_end_seen = false;
    SaveResult saved = save_text("a:", lines, ReadWriteSettings{}, flags);
    ASSERT_EQ(saved.error, 0) << saved.message;
    // "hello\r\n" and "disk" take 11 bytes; with line_end_seen false no line end follows "disk",
    // so byte 12 is still a zero of the image.
    EXPECT_EQ(test::read_file(m_dir.file("disk.img")).substr(0, 12),
              std::string("hello\r\ndisk\0", 12));

    VectorLines read;
    TextFlags read_flags;
    ReadWriteSettings binary = test::binary_settings();
    ReadFileResult result = read_text_file("a:", read, binary, read_flags);
    EXPECT_EQ(result.error, 0) << result.message;
    ASSERT_EQ(read.count(), 2);
    EXPECT_EQ(read.lines()[0], "hello");
    // Reading covers the whole image, so the zeros after the 11 written bytes have no line end and
    // all join the second line.
    EXPECT_EQ(read.lines()[1], "disk" + std::string(327680 - 11, '\0'));
    EXPECT_FALSE(read_flags.read_only);
}

TEST_F(DriveText, WritingPastTheDiskFails) {
    // 400 lines of 1000 bytes is 400000 bytes before line ends, more than the 327680 the image
    // holds, so the save fails with ENOSPC.
    VectorLines lines(Lines(400, std::string(1000, 'x')));
    SaveResult saved = save_text("a:", lines, ReadWriteSettings{}, TextFlags{});
    EXPECT_EQ(saved.error, ENOSPC);
    EXPECT_EQ(saved.message, "Error writing file \"a:\" (No space left on device)");
}

} // namespace
} // namespace ko::files
