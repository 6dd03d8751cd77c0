// A file read and saved unchanged comes back byte for byte, for every reading setting that
// promises it.

#include <gtest/gtest.h>

#include <functional>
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
using Setup = std::function<void(ReadWriteSettings&)>;

struct Mode {
    const char* name;
    Setup setup;
};

const Mode kText{"Text", [](ReadWriteSettings&) {}};
const Mode kUnix{"Unix", [](ReadWriteSettings& s) { s.eol_string = "\n"; }};
const Mode kEscapes{"Escapes", [](ReadWriteSettings& s) { s.escape_display = 1; }};
const Mode kOem{"Oem", [](ReadWriteSettings& s) { s.oem_file = true; }};
const Mode kNoTabs{"NoTabs", [](ReadWriteSettings& s) {
                       s.keep_tabs = false;
                       s.interpret_tabs = false;
                   }};
const Mode kBinary{"Binary", [](ReadWriteSettings& s) { s = test::binary_settings(); }};
const Mode kBinaryUnix{"BinaryUnix", [](ReadWriteSettings& s) { s = test::binary_settings("\n"); }};
// The program's start: no line loses its trailing blanks.
const Mode kStart{"Start", [](ReadWriteSettings& s) { s.trim_trailing = false; }};
// A start without -m and -u: each file's line ends and UTF-8 are detected.
const Mode kDetect{"Detect", [](ReadWriteSettings& s) {
                       s.eol_string = "\n";
                       s.detect_line_ends = true;
                       s.detect_utf8 = true;
                   }};

std::string round_trip(const std::string& bytes, const ReadWriteSettings& settings) {
    TempDir dir;
    test::Loaded loaded = test::load_bytes(dir, bytes, settings);
    EXPECT_EQ(loaded.result.error, 0);
    VectorLines lines(loaded.lines);
    SaveResult saved = save_text(dir.file("out.txt"), lines, settings, loaded.flags);
    EXPECT_EQ(saved.error, 0) << saved.message;
    return test::read_file(dir.file("out.txt"));
}

struct Fixture {
    const char* name;
    std::string bytes;
    std::vector<Mode> modes;
};

class RoundTrip : public ::testing::TestWithParam<Fixture> {};

TEST_P(RoundTrip, ComesBackByteForByte) {
    const Fixture& f = GetParam();
    for (const Mode& mode : f.modes) {
        ReadWriteSettings settings;
        mode.setup(settings);
        EXPECT_EQ(round_trip(f.bytes, settings), f.bytes) << "mode " << mode.name;
    }
}

std::string all_upper_bytes() {
    std::string bytes;
    for (int b = 0x80; b <= 0xFF; ++b)
        bytes += static_cast<char>(b);
    return bytes + "\r\n";
}

const std::vector<Mode> kEveryMode{kText,   kUnix,   kEscapes,    kOem,
                                   kNoTabs, kBinary, kBinaryUnix, kDetect};

INSTANTIATE_TEST_SUITE_P(
    Fixtures, RoundTrip,
    ::testing::Values(
        Fixture{"DosLines", "abc\r\ndef\r\n", kEveryMode},
        Fixture{"NoFinalLineEnd", "abc\r\ndef", kEveryMode},
        Fixture{"UnixLines", "abc\ndef\n", kEveryMode}, Fixture{"EmptyFile", "", kEveryMode},
        Fixture{"EmptyLines", "\r\n\r\n\n\n", kEveryMode},
        Fixture{"LoneCrAndLf", "a\rb\nc\r", kEveryMode}, Fixture{"CrCrLf", "a\r\r\nb", kEveryMode},
        Fixture{
            "Tabs", "\tindent\r\nx \tY\r\n\t\t", {kText, kUnix, kEscapes, kOem, kNoTabs, kBinary}},
        Fixture{"ControlCharacters",
                "a\x07"
                "b\x1b[0m\x00\x01\x1f\x7f\r\n"s,
                kEveryMode},
        Fixture{"InnerCtrlZ",
                "a\x1a"
                "b\r\n",
                kEveryMode},
        Fixture{"BlanksOfUnendedLastLine", "a\r\ntail  ", kEveryMode},
        Fixture{"UpperHalf", all_upper_bytes(), kEveryMode},
        Fixture{"Utf16",
                "\xff\xfe"
                "a\0\t\0b\0\r\0\n\0\xe4\0"s,
                {kText, kEscapes, kOem}},
        Fixture{"Utf16Empty", "\xff\xfe"s, {kText}},
        // As the program starts: trailing blanks, Markdown's hard breaks and a final Ctrl-Z
        // come back as they were.
        Fixture{"StartKeepsBlanksAndCtrlZ", "a  \r\nb\t\r\n  \r\nc\r\n\x1a"s, {kStart}},
        Fixture{"BinaryKeepsEverything",
                "\xff\xfe"
                "a  \r\n\t\x1a"s,
                {kBinary, kBinaryUnix}}),
    [](const auto& info) { return std::string(info.param.name); });

// What the documented exceptions do instead of coming back unchanged.
struct Exception {
    const char* name;
    std::string bytes;
    Setup setup;
    std::string saved;
};

class RoundTripExceptions : public ::testing::TestWithParam<Exception> {};

TEST_P(RoundTripExceptions, ChangeTheFileAsDocumented) {
    const Exception& e = GetParam();
    ReadWriteSettings settings;
    e.setup(settings);
    EXPECT_EQ(round_trip(e.bytes, settings), e.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Exceptions, RoundTripExceptions,
    ::testing::Values(
        Exception{"TrailingBlanks", "a  \r\nb\t\r\n", [](ReadWriteSettings&) {}, "a\r\nb\r\n"},
        Exception{"TabsToBlanks", "\tX\r\n", [](ReadWriteSettings& s) { s.keep_tabs = false; },
                  "        X\r\n"},
        Exception{"EscapesDeleted",
                  "a\x07"
                  "b\r\n",
                  [](ReadWriteSettings& s) { s.delete_escapes = true; }, "ab\r\n"},
        Exception{"UnixFileReadAsDos", "a\nb\n",
                  [](ReadWriteSettings& s) { s.eol_translations[LF2CRLF] = true; }, "a\r\nb\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Random files, fixed seed: in binary mode every byte string comes back; in text modes the
// strings avoid only the documented exceptions (trailing blanks are kept by switching
// trimming off, a final Ctrl-Z and a leading UTF-16 header are left out).
TEST(RoundTripProperty, RandomFilesComeBack) {
    std::mt19937 random(20261212);
    const std::string alphabet = "ab \t\r\n\x1a\x1b\x01\x80\xc4\xff\x00"s;
    const std::vector<Mode> modes{kText,   kUnix,   kEscapes,    kOem,
                                  kNoTabs, kBinary, kBinaryUnix, kDetect};
    for (int round = 0; round < 60; ++round) {
        const std::size_t length = random() % (round < 50 ? 64 : 9000);
        std::string bytes;
        for (std::size_t i = 0; i < length; ++i)
            bytes += (random() % 3 == 0) ? static_cast<char>(random() % 256)
                                         : alphabet[random() % alphabet.size()];
        for (const Mode& mode : modes) {
            ReadWriteSettings settings;
            mode.setup(settings);
            std::string file = bytes;
            if (!settings.binary_mode) {
                settings.trim_trailing = false;
                if (file.size() >= 2 && file[0] == '\xff' && file[1] == '\xfe') file[0] = 'x';
                if (!file.empty() && file.back() == '\x1a') file.back() = 'z';
            }
            ASSERT_EQ(round_trip(file, settings), file)
                << "mode " << mode.name << ", round " << round;
        }
    }
}

// Files of several reads made of runs of every kind (long plain lines, lines longer than a
// read, TABs, CR, CR LF, control bytes, UTF-8 and broken UTF-8) come back in every text mode and
// as UTF-8 texts, which start again as bytes at a broken sequence.
TEST(RoundTripProperty, RandomRunsComeBack) {
    const Mode utf8_text{"Utf8Text", [](ReadWriteSettings& s) {
                             s.detect_line_ends = true;
                             s.detect_utf8 = s.utf8_texts = true;
                         }};
    const std::vector<Mode> modes{kText,   kUnix,       kEscapes, kOem,     kNoTabs,
                                  kBinary, kBinaryUnix, kDetect,  utf8_text};
    std::mt19937 random(20261215);
    for (int round = 0; round < 6; ++round) {
        const bool malformed = round % 2 == 0;
        std::string bytes = test::random_runs(random, 100000, malformed);
        // A UTF-8 text is read half a buffer first, then whole buffers.
        const std::size_t first = ReaderState::kBufferSize / 2;
        if (!malformed)
            bytes = test::with_characters_across(bytes, {first, first + ReaderState::kBufferSize});
        for (const Mode& mode : modes) {
            ReadWriteSettings settings;
            mode.setup(settings);
            std::string file = bytes;
            if (!settings.binary_mode) {
                settings.trim_trailing = false;
                if (!file.empty() && file.back() == '\x1a') file.back() = 'z';
            }
            ASSERT_EQ(round_trip(file, settings), file)
                << "mode " << mode.name << ", round " << round;
        }
    }
}

TEST(RoundTripProperty, RandomUtf16FilesComeBack) {
    std::mt19937 random(1212);
    for (int round = 0; round < 30; ++round) {
        std::string wide = "\xff\xfe";
        const std::size_t length = random() % 5000;
        for (std::size_t i = 0; i < length; ++i) {
            wide += static_cast<char>(random() % 256);
            wide += '\0';
        }
        if (wide.size() > 2 && wide[wide.size() - 2] == '\x1a') wide[wide.size() - 2] = 'z';
        ReadWriteSettings settings;
        settings.trim_trailing = false;
        ASSERT_EQ(round_trip(wide, settings), wide) << "round " << round;
    }
}

} // namespace
} // namespace ko::files
