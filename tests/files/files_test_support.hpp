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

namespace ko::files::test {

class ScratchDir {
  public:
    ScratchDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ko_files_XXXXXX").string();
        m_path = ::mkdtemp(pattern.data());
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    const std::string& path() const { return m_path; }

  private:
    std::string m_path;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Loaded {
    std::vector<std::string> lines;
    TextFlags flags;
    ReadFileResult result;
};

// Reads `bytes` as the file `name` of `dir` with `settings`.
inline Loaded load_bytes(const ScratchDir& dir, const std::string& bytes,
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
