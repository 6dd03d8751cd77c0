// Learn files: 16-bit little-endian items without a header, and the files that are refused.

#include "files/learn_file.hpp"

#include <cerrno>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/file_messages.hpp"
#include "files_test_support.hpp"

namespace ko::files {
namespace {

using test::TempDir;
using test::write_file;

TEST(LearnFile, ItemsAreLittleEndianPairs) {
    // "abc" and ENTER (code 22), as recorded.
    const std::vector<std::int16_t> items{97, 98, 99, -22};
    const std::string bytes = encode_learn_items(items);
    EXPECT_EQ(bytes, std::string("a\0b\0c\0\xEA\xFF", 8));
    EXPECT_EQ(decode_learn_items(bytes), items);
    // The extremes of 16 bits come back as they were.
    const std::vector<std::int16_t> extremes{-32768, 32767, 0, 256, -1};
    EXPECT_EQ(decode_learn_items(encode_learn_items(extremes)), extremes);
}

// Batch mode tells a learn file from a command script by this shape.
TEST(LearnFile, ShapeOfALearnFileAgainstText) {
    // What the recorder writes: characters and commands, the largest code too.
    EXPECT_TRUE(has_learn_file_shape(encode_learn_items({97, 98, 99, -22})));
    EXPECT_TRUE(has_learn_file_shape(encode_learn_items({-3, -299, 255, 0})));
    struct Case {
        std::string bytes;
        const char* why;
    };
    const Case not_learn[] = {
        {"", "empty"},
        {std::string("a\0b", 3), "odd length"},
        {"REPLSTR\n", "a script line"},
        {"\"x\n!save\n", "typed text and a step"},
        {encode_learn_items({300}), "a mouse item, which is never recorded"},
        {encode_learn_items({-1000}), "no command has so large a code"},
    };
    for (const Case& c : not_learn)
        EXPECT_FALSE(has_learn_file_shape(c.bytes)) << c.why;
}

// A typed character beyond Windows-1252 is a pair of items that a file written before never
// holds: every plane comes back whole, and a half of a pair is no character.
TEST(LearnFile, ACharacterBeyondWindows1252TakesAPairOfItems) {
    for (const char32_t ch :
         {U'\u0100', U'\u03B1', U'\u65E5', U'\uFFFD', U'\U0001F600', U'\U0010FFFF'}) {
        const auto pair = learn_character_items(ch);
        const std::vector<std::int16_t> items{'a', pair[0], pair[1], -22};
        const std::vector<std::int16_t> read = decode_learn_items(encode_learn_items(items));
        EXPECT_EQ(learn_character_at(read, 1), static_cast<long>(ch))
            << std::hex << static_cast<long>(ch);
        EXPECT_EQ(learn_character_at(read, 0), -1);
        EXPECT_EQ(learn_character_at(read, 2), -1);
        EXPECT_TRUE(has_learn_file_shape(encode_learn_items(items)));
    }
    const auto pair = learn_character_items(U'\u03B1');
    EXPECT_EQ(learn_character_at({pair[0]}, 0), -1);      // cut off at the end
    EXPECT_EQ(learn_character_at({pair[0], 'x'}, 0), -1); // no second half
    EXPECT_FALSE(has_learn_file_shape(encode_learn_items({'a', pair[0]})));
    EXPECT_FALSE(has_learn_file_shape(encode_learn_items({pair[1], 'a'})));
    // Text that happens to hold the high bytes of a pair at its odd places is still text.
    EXPECT_FALSE(has_learn_file_shape(std::string("a\x0e"
                                                  "b\x41",
                                                  4)));
}

// Typing alone never fails: such a buffer played over a file would never end.
TEST(LearnFile, ItemsThatOnlyType) {
    struct Case {
        std::vector<std::int16_t> items;
        bool only_type;
    };
    const Case cases[] = {
        {{'a', 'b'}, true}, {{'a', 300}, true}, // a mouse result is skipped on playback
        {{'a', -3}, false}, {{-66}, false},     {{}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(learn_items_only_type(c.items), c.only_type) << c.items.size();
}

TEST(LearnFile, WriteAndReadBack) {
    TempDir dir;
    const std::vector<std::int16_t> items{120, -3, 300, -85};
    ASSERT_FALSE(write_learn_file(dir.file("m.lrn"), items).failed());
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("m.lrn").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const LearnFileRead read = read_learn_file(dir.file("m.lrn"));
    ASSERT_FALSE(read.failed()) << read.message;
    EXPECT_EQ(read.items, items);
    EXPECT_FALSE(read.odd_byte);
}

TEST(LearnFile, OddLengthLeavesOutTheLastByte) {
    TempDir dir;
    write_file(dir.file("odd"), std::string("x\0y\0z\0\x07", 7));
    const LearnFileRead read = read_learn_file(dir.file("odd"));
    ASSERT_FALSE(read.failed());
    EXPECT_EQ(read.items, (std::vector<std::int16_t>{120, 121, 122}));
    EXPECT_TRUE(read.odd_byte);
}

TEST(LearnFile, RefusedFilesSayWhy) {
    TempDir dir;
    write_file(dir.file("empty"), "");
    write_file(dir.file("one_byte"), "x");
    ASSERT_EQ(::mkdir(dir.file("dir").c_str(), 0700), 0);
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    {
        // A sparse file above the limit: refused without being read into memory.
        const int fd = ::open(dir.file("huge").c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxLearnFileBytes) + 2), 0);
        ::close(fd);
    }
    const struct {
        const char* name;
        int error;
        const char* says;
    } cases[] = {
        {"empty", ENODATA, "is empty"},    {"one_byte", ENODATA, "is empty"},
        {"dir", EISDIR, "Is a directory"}, {"fifo", kNotRegularError, "Not a regular file"},
        {"huge", EFBIG, "is too large"},   {"missing", ENOENT, "No such file or directory"},
    };
    for (const auto& c : cases) {
        const LearnFileRead read = read_learn_file(dir.file(c.name));
        EXPECT_EQ(read.error, c.error) << c.name;
        EXPECT_TRUE(read.items.empty()) << c.name;
        EXPECT_NE(read.message.find(c.says), std::string::npos) << c.name << ": " << read.message;
    }
}

// The name of a refused file keeps its start and its own name when the message is short of
// room; its middle goes.
TEST(LearnFile, RefusalShortensALongNameInTheMiddle) {
    TempDir dir;
    const std::string folder = dir.file(std::string(60, 'd'));
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string path = folder + "/own.lrn";
    write_file(path, "");
    const LearnFileRead read = read_learn_file(path);
    EXPECT_TRUE(read.failed());
    EXPECT_EQ(read.message.size(), std::string("Learn file \"\" is empty").size() + 56)
        << read.message;
    EXPECT_TRUE(read.message.ends_with("/own.lrn\" is empty")) << read.message;
    EXPECT_EQ(read.message.rfind("Learn file \"" + path.substr(0, 5), 0), 0u) << read.message;
}

TEST(LearnFile, WriteErrorIsReportedAndLeavesNoFile) {
    TempDir dir;
    const std::string in_missing_dir = dir.file("no/such/dir.lrn");
    const platform::Outcome missing = write_learn_file(in_missing_dir, {1, 2});
    EXPECT_EQ(missing.error, ENOENT);
    EXPECT_NE(missing.message.find("Error writing file"), std::string::npos) << missing.message;
    // A full device: the short write is an error, and no cut-off file stays behind.
    if (::access("/dev/full", W_OK) == 0) {
        const platform::Outcome full = write_learn_file("/dev/full", {1, 2, 3});
        EXPECT_EQ(full.error, ENOSPC);
        EXPECT_NE(full.message.find("No space left on device"), std::string::npos) << full.message;
    }
}

} // namespace
} // namespace ko::files
