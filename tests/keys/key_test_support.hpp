#pragma once
// Helpers for the key tests: byte input, tables from text, temporary files.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "keys/key_file.hpp"
#include "keys/key_reader.hpp"
#include "keys/key_source.hpp"
#include "keys/terminal_table.hpp"
#include "support/temp_dir.hpp"

namespace ko::keys::test {

// Bytes typed on a terminal, all there at once, then the end of input: a key source over a
// string, as a terminal's bytes reach the key reader. As with a terminal, the end is known
// only once a read found no more bytes.
class ByteSource final : public KeySource {
  public:
    explicit ByteSource(std::string bytes) : m_bytes(std::move(bytes)) {}
    RawRead read_first(int, bool) override { return next(); }
    RawRead read_next() override {
        if (m_next >= m_bytes.size()) {
            m_ended = true;
            return {RawRead::key_end, 0, false};
        }
        return next();
    }
    bool key_waiting() override { return m_next < m_bytes.size(); }
    bool discard_waiting_keys() override {
        if (m_next >= m_bytes.size()) return false;
        const auto last = static_cast<unsigned char>(m_bytes.back());
        m_next = m_bytes.size();
        return last == 3 || last == 27;
    }
    bool wait_for_key() override { return m_next < m_bytes.size(); }
    bool ended() const override { return m_ended; }

  private:
    RawRead next() {
        if (m_next >= m_bytes.size()) {
            m_ended = true;
            return {};
        }
        const auto byte = static_cast<unsigned char>(m_bytes[m_next++]);
        return {RawRead::byte, byte == 0 ? 255 : byte, false};
    }
    std::string m_bytes;
    std::size_t m_next = 0;
    bool m_ended = false;
};

class PipeInput {
  public:
    explicit PipeInput(const std::string& bytes) : m_source(bytes) {}
    ByteSource& source() { return m_source; }

  private:
    ByteSource m_source;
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
    const platform::Outcome r = parse_terminal_file(content, name, parsed);
    EXPECT_EQ(r.error, 0) << r.message;
    return parsed.table;
}

inline std::vector<KeyDefinition> definitions(const std::string& content) {
    std::vector<KeyDefinition> defs;
    const platform::Outcome r = parse_key_file(content, "test.key", defs, nullptr);
    EXPECT_EQ(r.error, 0) << r.message;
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

using ::ko::testing::TempDir;

} // namespace ko::keys::test
