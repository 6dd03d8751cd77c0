#pragma once
// Helpers of the file tests: a private scratch directory and exact-byte files.

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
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

} // namespace ko::files::test
