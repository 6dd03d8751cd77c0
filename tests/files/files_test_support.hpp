#pragma once
// Helpers of the file tests: a private scratch directory and exact-byte files.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files/file_reading.hpp"
#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "support/file_bytes.hpp"
#include "support/temp_dir.hpp"

namespace ko::files::test {

using ::ko::testing::read_file;
using ::ko::testing::TempDir;
using ::ko::testing::write_file;

struct Loaded {
    std::vector<std::string> lines;
    TextFlags flags;
    ReadFileResult result;
};

// Reads `bytes` as the file `name` of `dir` with `settings`.
inline Loaded load_bytes(const TempDir& dir, const std::string& bytes,
                         const ReadWriteSettings& settings, const std::string& name = "in.txt") {
    write_file(dir.file(name), bytes);
    VectorLines lines;
    Loaded loaded;
    loaded.result = read_text_file(dir.file(name), lines, settings, loaded.flags);
    loaded.lines = lines.lines();
    return loaded;
}

// The settings of option b: bytes as on disk.
inline ReadWriteSettings binary_settings(const char* eol = "\r\n") {
    ReadWriteSettings s;
    s.eol_string = eol;
    s.binary_mode = true;
    s.keep_tabs = false;
    s.interpret_tabs = false;
    s.trim_trailing = false;
    return s;
}

// A random text of at least `size` bytes made of runs of every kind the reader treats apart:
// plain runs short and long (some longer than a read, so that lines cross read boundaries),
// TABs among blanks, CR, LF and CR LF, control bytes, characters beyond ASCII in UTF-8 and, with
// `malformed`, broken UTF-8 sequences and bytes no UTF-8 text holds.
inline std::string random_runs(std::mt19937& random, std::size_t size, bool malformed) {
    static const char* const kRuns[] = {
        "\t",   "\t\t", " \t",      "  ",           "\r",           "\n",
        "\r\n", "\r\n", "\n",       "\r\r\n",       "\x01",         "\x1b",
        "\x7f", "\x1a", "\xc3\xa9", "\xe2\x82\xac", "\xe4\xb8\xad", "\xf0\x9f\x98\x80"};
    static const char* const kMalformed[] = {"\xc3",     "\xff",         "\xe4\xb8",
                                             "\xc0\xaf", "\xed\xa0\x80", "\x80"};
    static const char kPlain[] = "abcdefghijklmnopqrstuvwxyz ABCXYZ 0123456789.,;:-_=+()";
    std::string bytes;
    while (bytes.size() < size) {
        const unsigned kind = random() % 16;
        if (kind < 6) {
            // Plain runs, now and then a line longer than a read.
            const std::size_t length =
                random() % 50 == 0 ? 3000 + random() % 67000 : random() % 120;
            for (std::size_t i = 0; i < length; ++i)
                bytes += kPlain[random() % (sizeof(kPlain) - 1)];
        } else if (kind < 15 || !malformed) {
            bytes += kRuns[random() % std::size(kRuns)];
        } else {
            bytes += kMalformed[random() % std::size(kMalformed)];
        }
    }
    return bytes;
}

// `bytes` with a four-byte UTF-8 character put across each of the given places (read
// boundaries), where a character starts just before it so that well-formed text stays so.
inline std::string with_characters_across(std::string bytes, std::vector<std::size_t> places) {
    std::sort(places.rbegin(), places.rend()); // from the back: the places in front stay put
    for (const std::size_t place : places)
        for (std::size_t at = place - 1; at + 3 >= place && at < bytes.size(); --at)
            if ((static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80) {
                bytes.insert(at, "\xf0\x9f\x98\x80");
                break;
            }
    return bytes;
}

} // namespace ko::files::test
