#pragma once
// Helpers for the key tests: byte input through a pipe, tables from text, temporary files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "keys/console_input.hpp"
#include "keys/key_file.hpp"
#include "keys/key_reader.hpp"
#include "keys/terminal_table.hpp"

namespace ko::keys::test {

// Bytes typed on a "terminal": a pipe whose write end is closed, so the reader sees the
// bytes and then the end of input.
class PipeInput {
  public:
    explicit PipeInput(const std::string& bytes) {
        EXPECT_EQ(::pipe(m_fds), 0);
        if (!bytes.empty()) {
            EXPECT_EQ(::write(m_fds[1], bytes.data(), bytes.size()),
                      static_cast<ssize_t>(bytes.size()));
        }
        ::close(m_fds[1]);
        m_source = std::make_unique<ConsoleKeySource>(m_fds[0], 50);
    }
    ~PipeInput() { ::close(m_fds[0]); }
    ConsoleKeySource& source() { return *m_source; }

  private:
    int m_fds[2] = {-1, -1};
    std::unique_ptr<ConsoleKeySource> m_source;
};

inline std::string data_dir() {
    const char* d = std::getenv("KO_TEST_DATA");
    if (d && *d) return d;
    // Run by hand: the data folder of the source tree.
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
}

inline std::string read_text(const std::string& path) {
    std::string content;
    EXPECT_TRUE(read_whole_file(path, content, nullptr)) << path;
    return content;
}

inline TerminalTable terminal_section(const std::string& content, const std::string& name) {
    TerminalParse parsed;
    const LoadResult r = parse_terminal_file(content, name, parsed);
    EXPECT_EQ(r.status, 0) << r.message;
    return parsed.table;
}

inline std::vector<KeyDefinition> definitions(const std::string& content) {
    std::vector<KeyDefinition> defs;
    const LoadResult r = parse_key_file(content, "test.key", defs, nullptr);
    EXPECT_EQ(r.status, 0) << r.message;
    return defs;
}

// A reader over given tables with its beeps and messages counted.
struct ReaderFixture {
    KeyTables tables;
    KeyReader reader;
    static inline int beeps = 0;
    static inline std::vector<std::string> messages;
    ReaderFixture() {
        beeps = 0;
        messages.clear();
        reader.tables = &tables;
        reader.beep = [] { ++beeps; };
        reader.show_message = [](const char* text) { messages.emplace_back(text); };
        reader.restore_cursor = nullptr;
    }
};

// A directory of its own under the system's temporary directory, removed afterwards.
class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ko_keys_XXXXXX").string();
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
        EXPECT_FALSE(m_path.empty());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    std::string path() const { return m_path + "/"; }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream out(path() + name, std::ios::binary);
        out << content;
    }

  private:
    std::string m_path;
};

} // namespace ko::keys::test
