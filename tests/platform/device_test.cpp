/*
 * Exercises the device layer that opens "a:", "b:" and the /dev/fd forms as floppy disk images,
 * found through the KO_DRIVE_A and KO_DRIVE_B environment variables, and any other name as an
 * ordinary file. Each test writes an image filled by pattern_byte into a temporary directory and
 * points a drive variable at it. It then calls dev_open, dev_seek, dev_read, dev_write and
 * dev_close and checks counts, positions, errno and the image bytes. A drive opens only once, so
 * every handle is closed before its drive is opened again, and TearDown clears both variables
 * between tests.
 */
#include "platform/device.hpp"
#include "platform/device_names.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace ko::platform {
namespace {

namespace fs = std::filesystem;

// Byte at `offset` of a test disk: differs from sector to sector, so a transfer from the
// wrong place shows.
unsigned char pattern_byte(std::uint64_t offset) {
    // offset >> 9 is the 512-byte sector index, so byte 1 of sector 0 is 1 while byte 1 of sector
    // 1 (offset 513) is 0x201 ^ 0x1F, whose low byte is 0x1E.
    return static_cast<unsigned char>(offset ^ ((offset >> 9) * 31));
}

// Gives the bytes an image holds from offset `from` on, so a read at position p is compared with
// pattern(p, n).
std::vector<unsigned char> pattern(std::uint64_t from, std::size_t count) {
    std::vector<unsigned char> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = pattern_byte(from + i);
    return bytes;
}

std::vector<unsigned char> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A temporary directory holding disk images, with "a:" and "b:" pointed at them.
class DeviceTest : public ::testing::Test {
  protected:
    void SetUp() override { dir = scratch.path(); }
    void TearDown() override {
        ::unsetenv("KO_DRIVE_A");
        ::unsetenv("KO_DRIVE_B");
    }
    // Rewrites any existing file of that name, so tests that reuse one name start each case from a
    // fresh image; the stream closes on return, so the bytes are on disk before the caller opens
    // them.
    fs::path make_image(const std::string& name, std::uint64_t size) {
        fs::path path = dir / name;
        std::vector<unsigned char> bytes = pattern(0, size);
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    void use_as_drive_a(const fs::path& path) { ::setenv("KO_DRIVE_A", path.c_str(), 1); }

    ::ko::testing::TempDir scratch;
    fs::path dir;
};

TEST_F(DeviceTest, OpensTheFiveFormatsWithTheirSizes) {
    struct Case {
        const char* name;
        const char* env;
        std::uint64_t size;
        int code;
    };
    // The sizes are cylinders × 2 heads × sectors per track × 512, e.g. 40 × 2 × 8 × 512 = 327680
    // for plain "a:"; in the expected codes the low digit is the format's index and 0x4000 or
    // 0x2000 goes with drive A or B.
    const Case cases[] = {
        {"a:", "KO_DRIVE_A", 327680, 0x4000},
        {"a: 360=y", "KO_DRIVE_A", 368640, 0x4001},
        {"A:~1.2=Y", "KO_DRIVE_A", 1228800, 0x4002},
        {"/dev/fd0135ds9", "KO_DRIVE_A", 737280, 0x4003},
        {"b: 1.4=y", "KO_DRIVE_B", 1474560, 0x2004},
        {"/dev/rfd1135ds18", "KO_DRIVE_B", 1474560, 0x2004},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path image = make_image("disk.img", c.size);
        ::setenv(c.env, image.c_str(), 1);
        DevHandle h = dev_open(c.name, O_RDONLY);
        ASSERT_TRUE(is_device(h)) << error_text(errno);
        EXPECT_EQ(device_code(h), c.code);
        EXPECT_EQ(file_length(h), c.size);
        EXPECT_EQ(dev_seek(h, 0, SEEK_CUR), 0); // file_length keeps the position
        std::vector<unsigned char> all(c.size);
        EXPECT_EQ(dev_read(h, all.data(), all.size()), std::int64_t(c.size));
        EXPECT_EQ(all, pattern(0, c.size));
        EXPECT_EQ(dev_seek(h, 0, SEEK_END), std::int64_t(c.size));
        EXPECT_EQ(dev_close(h), 0);
        // After dev_close the same handle object no longer counts as open.
        EXPECT_FALSE(is_open(h));
    }
}

// The plain "a:" format has tracks of 4096 bytes, so the cases start, end or cross sector and
// track boundaries, and the last one reads the whole disk in one call.
TEST_F(DeviceTest, ReadsPiecesAcrossSectorsAndTracks) {
    use_as_drive_a(make_image("320.img", 327680));
    DevHandle h = dev_open("a:", O_RDONLY);
    ASSERT_TRUE(is_device(h));
    struct Case {
        std::int64_t position;
        std::size_t count;
    };
    const Case cases[] = {
        {500, 300},   // 12 bytes of sector 0, then 288 of sector 1
        {3000, 5000}, // unaligned start, then whole sectors over the end of track 0
        {4096, 1024}, // aligned, starting the second track
        {511, 1},     {0, 327680},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        ASSERT_EQ(dev_seek(h, c.position, SEEK_SET), c.position);
        std::vector<unsigned char> got(c.count);
        ASSERT_EQ(dev_read(h, got.data(), got.size()), std::int64_t(c.count));
        EXPECT_EQ(got, pattern(std::uint64_t(c.position), c.count));
        EXPECT_EQ(dev_seek(h, 0, SEEK_CUR), c.position + std::int64_t(c.count));
    }
    EXPECT_EQ(dev_close(h), 0);
}

// Each case opens with O_CREAT and O_TRUNC, yet the image must keep its full 327680 bytes, so
// these flags do not truncate a drive image; in the last case 4000 to 6000 splits into 96 bytes of
// one sector, three whole sectors and 368 bytes of the next.
TEST_F(DeviceTest, WritesReplaceOnlyTheirBytes) {
    struct Case {
        std::int64_t position;
        std::size_t count;
    };
    const Case cases[] = {
        {256, 256},   // second half of sector 0: read, patched, written back
        {100, 700},   // across a sector boundary
        {3584, 1536}, // whole sectors over the end of the first track
        {4000, 2000}, // a partial sector, whole sectors, a partial sector
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        fs::path image = make_image("320.img", 327680);
        use_as_drive_a(image);
        DevHandle h = dev_open("a:", O_WRONLY | O_CREAT | O_TRUNC);
        ASSERT_TRUE(is_device(h));
        std::vector<unsigned char> data(c.count, 0xA5);
        ASSERT_EQ(dev_seek(h, c.position, SEEK_SET), c.position);
        ASSERT_EQ(dev_write(h, data.data(), data.size()), std::int64_t(c.count));
        ASSERT_EQ(dev_close(h), 0);

        std::vector<unsigned char> expected = pattern(0, 327680);
        std::fill_n(expected.begin() + c.position, c.count, 0xA5);
        EXPECT_EQ(file_bytes(image), expected); // neither truncated nor grown
    }
}

// On a disk of 737280 bytes a read past the end returns the bytes left and sets EIO, and a read at
// the end returns 0 with EIO; a write past the end returns the bytes it fitted with ENOSPC, but at
// the end it returns -1.
TEST_F(DeviceTest, TransfersEndShortAtTheEndOfTheDisk) {
    fs::path image = make_image("720.img", 737280);
    use_as_drive_a(image);
    DevHandle h = dev_open("a: 720=y", O_RDWR);
    ASSERT_TRUE(is_device(h));
    std::vector<unsigned char> buffer(300, 0x11);

    ASSERT_EQ(dev_seek(h, -100, SEEK_END), 737180);
    EXPECT_EQ(dev_read(h, buffer.data(), 300), 100);
    EXPECT_EQ(errno, EIO);
    EXPECT_EQ(dev_read(h, buffer.data(), 300), 0);
    EXPECT_EQ(errno, EIO);

    std::vector<unsigned char> sectors(1024);
    ASSERT_EQ(dev_seek(h, -512, SEEK_END), 736768); // the last sector, read whole
    EXPECT_EQ(dev_read(h, sectors.data(), 1024), 512);
    EXPECT_EQ(errno, EIO);

    ASSERT_EQ(dev_seek(h, -100, SEEK_END), 737180);
    EXPECT_EQ(dev_write(h, buffer.data(), 300), 100);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(dev_write(h, buffer.data(), 300), -1);
    EXPECT_EQ(errno, ENOSPC);
    ASSERT_EQ(dev_seek(h, -512, SEEK_END), 736768);
    EXPECT_EQ(dev_write(h, sectors.data(), 1024), 512);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(dev_close(h), 0);
    EXPECT_EQ(fs::file_size(image), 737280u);
}

TEST_F(DeviceTest, SeeksWithEveryOrigin) {
    use_as_drive_a(make_image("320.img", 327680));
    DevHandle h = dev_open("a:", O_RDWR);
    ASSERT_TRUE(is_device(h));
    struct Case {
        std::int64_t offset;
        int origin;
        std::int64_t result; // -1: refused with EINVAL, position kept
        std::int64_t position_after;
    };
    // After the seek to the end the position is 327680; the refused cases, a negative absolute
    // offset, a step back past the start and an unknown origin, all leave it there.
    const Case cases[] = {
        {10, SEEK_SET, 10, 10},
        {5, SEEK_CUR, 15, 15},
        {-1, SEEK_CUR, 14, 14}, // the look-ahead of the text reader steps back one byte
        {-512, SEEK_END, 327168, 327168},
        {0, SEEK_END, 327680, 327680},
        {-1, SEEK_SET, -1, 327680},
        {-400000, SEEK_CUR, -1, 327680},
        {0, 99, -1, 327680},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // errno is cleared so an EINVAL left by an earlier case cannot satisfy the check.
        errno = 0;
        EXPECT_EQ(dev_seek(h, c.offset, c.origin), c.result);
        if (c.result < 0) {
            EXPECT_EQ(errno, EINVAL);
        }
        EXPECT_EQ(dev_seek(h, 0, SEEK_CUR), c.position_after);
    }
    EXPECT_EQ(dev_close(h), 0);
}

TEST_F(DeviceTest, RefusesWhatIsNoSuitableDisk) {
    make_image("short.img", 1000);
    make_image("144.img", 1474560);
    fs::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    struct Case {
        const char* image; // inside the test directory, or absolute
        const char* name;
        int error;
    };
    // A too-small image (1000 bytes) and a too-large one (1.44 MB under plain "a:") are both
    // refused with EMEDIUMTYPE; a directory gives EISDIR, while a named pipe and /dev/null give
    // ENODEV.
    const Case cases[] = {
        {"missing.img", "a:", ENOENT},  {"short.img", "a:", EMEDIUMTYPE},
        {"144.img", "a:", EMEDIUMTYPE}, // plain "a:" means the 320 KB format
        {"144.img", "a: 1.44", ENOENT}, // no format of the table: a file name, and no such file
        {"folder", "a:", EISDIR},       {"pipe", "a:", ENODEV},
        {"/dev/null", "a:", ENODEV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.image) + " " + c.name);
        use_as_drive_a(c.image[0] == '/' ? fs::path(c.image) : dir / c.image);
        errno = 0;
        DevHandle h = dev_open(c.name, O_RDWR);
        EXPECT_FALSE(is_open(h));
        EXPECT_EQ(errno, c.error) << error_text(errno);
    }
}

TEST_F(DeviceTest, DriveOpensOnlyOnce) {
    use_as_drive_a(make_image("320.img", 327680));
    DevHandle first = dev_open("a:", O_RDWR);
    ASSERT_TRUE(is_device(first));
    // The drive stays busy whatever name reaches it, and even for a read-only open; once the first
    // handle is closed it opens again.
    for (const char* name : {"a:", "/dev/fd0", "A: 320=y"}) {
        SCOPED_TRACE(name);
        DevHandle second = dev_open(name, O_RDONLY);
        EXPECT_FALSE(is_open(second));
        EXPECT_EQ(errno, EBUSY);
        EXPECT_EQ(error_text(errno), "Device or resource busy");
    }
    EXPECT_EQ(dev_close(first), 0);
    DevHandle again = dev_open("a:", O_RDWR);
    EXPECT_TRUE(is_device(again));
    EXPECT_EQ(dev_close(again), 0);
}

// Runs `check` in a child process without root rights (root may write any file); the
// child's exit status is what `check` returned.
template <typename Check> int run_unprivileged(Check check) {
    // In the child the group is dropped before the user, since a process that has given up root
    // can no longer change its group; 65534 is used for both, and exit code 100 marks a failed
    // drop.
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(100);
        ::_exit(check());
    }
    int status = 0;
    // A failed fork, a failed wait or a child that did not exit normally gives -1, which never
    // equals the 0 a passing check returns.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The image is made read-only and the directory opened to others so the unprivileged child can
// reach the file but not write it; each step in the child returns its own code from 1 to 5, so a
// failing result names the step.
TEST_F(DeviceTest, ProtectedImageIsReadOnly) {
    fs::path image = make_image("ro.img", 368640);
    ASSERT_EQ(::chmod(image.c_str(), 0444), 0);
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    use_as_drive_a(image);
    int result = run_unprivileged([] {
        DevHandle rw = dev_open("a: 360=y", O_RDWR);
        if (is_open(rw) || errno != EACCES) return 1;
        DevHandle h = dev_open("a: 360=y", O_RDONLY);
        if (!is_device(h) || !h.read_only) return 2;
        unsigned char byte = 0;
        if (dev_read(h, &byte, 1) != 1 || byte != pattern_byte(0)) return 3;
        if (dev_write(h, &byte, 1) != -1 || errno != EACCES) return 4;
        if (dev_close(h) != 0) return 5;
        return 0;
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(file_bytes(image), pattern(0, 368640));
}

TEST_F(DeviceTest, OtherNamesAreOrdinaryFiles) {
    fs::path cwd = fs::current_path();
    // The working directory is switched so the relative name "x:" is created in the test
    // directory, and restored before the first ASSERT so a failure cannot leave it changed.
    fs::current_path(dir);
    // "x:" is a legal file name here, not a drive.
    DevHandle h = dev_open("x:", O_RDWR | O_CREAT | O_TRUNC, 0600);
    fs::current_path(cwd);
    ASSERT_EQ(h.kind, HandleKind::file);
    EXPECT_EQ(device_code(h), 0);
    EXPECT_EQ(dev_write(h, "hello world", 11), 11);
    EXPECT_EQ(dev_seek(h, 6, SEEK_SET), 6);
    EXPECT_EQ(file_length(h), 11u);
    char got[8] = {};
    EXPECT_EQ(dev_read(h, got, sizeof got), 5); // from position 6: file_length kept it
    EXPECT_EQ(std::string(got, 5), "world");
    EXPECT_EQ(dev_close(h), 0);

    DevHandle missing = dev_open((dir / "none").c_str(), O_RDONLY);
    EXPECT_FALSE(is_open(missing));
    EXPECT_EQ(error_text(errno), "No such file or directory");
}

TEST_F(DeviceTest, ClosedHandleRefusesEverything) {
    // A default-constructed handle is closed: each call returns -1 and file_length returns 0.
    DevHandle h;
    char byte = 0;
    EXPECT_EQ(dev_read(h, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(dev_write(h, &byte, 1), -1);
    EXPECT_EQ(errno, EBADF);
    EXPECT_EQ(dev_seek(h, 0, SEEK_SET), -1);
    EXPECT_EQ(dev_close(h), -1);
    EXPECT_EQ(file_length(h), 0u);
}

} // namespace
} // namespace ko::platform
