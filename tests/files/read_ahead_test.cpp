#include "files/read_ahead.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "files_test_support.hpp"

namespace ko::files {
namespace {

using test::ScratchDir;

// Everything read ahead comes back in file order, chunk by chunk, from the descriptor's
// offset on; the end is given again when asked again.
TEST(ReadAhead, GivesTheFileInOrderThenItsEndAgain) {
    ScratchDir dir;
    std::string bytes;
    for (int i = 0; bytes.size() < 100000; ++i)
        bytes += std::to_string(i) + ",";
    test::write_file(dir.file("f"), bytes);
    const int fd = ::open(dir.file("f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 7, SEEK_SET), 7);
    std::string read;
    {
        ReadAhead ahead(fd, 4096);
        const unsigned char* chunk = nullptr;
        std::int64_t got;
        while ((got = ahead.next(chunk)) > 0) {
            EXPECT_LE(got, 4096);
            read.append(reinterpret_cast<const char*>(chunk), std::size_t(got));
        }
        EXPECT_EQ(got, 0);
        EXPECT_EQ(ahead.next(chunk), 0);
    }
    ::close(fd);
    EXPECT_EQ(read, bytes.substr(7));
}

// A read that fails comes in its place, with its errno, and stays.
TEST(ReadAhead, AReadErrorComesWithItsErrno) {
    ScratchDir dir;
    const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    {
        ReadAhead ahead(fd, 4096);
        const unsigned char* chunk = nullptr;
        errno = 0;
        EXPECT_EQ(ahead.next(chunk), -1);
        EXPECT_EQ(errno, EISDIR);
        errno = 0;
        EXPECT_EQ(ahead.next(chunk), -1);
        EXPECT_EQ(errno, EISDIR);
    }
    ::close(fd);
}

// Dropped half-way, it stops its thread without waiting for the rest of the file.
TEST(ReadAhead, StopsWhenDroppedHalfWay) {
    ScratchDir dir;
    test::write_file(dir.file("f"), std::string(1 << 20, 'x'));
    const int fd = ::open(dir.file("f").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    {
        ReadAhead ahead(fd, 1024);
        const unsigned char* chunk = nullptr;
        ASSERT_EQ(ahead.next(chunk), 1024);
        EXPECT_EQ(chunk[0], 'x');
    }
    EXPECT_LT(::lseek(fd, 0, SEEK_CUR), 1 << 20);
    ::close(fd);
}

} // namespace
} // namespace ko::files
