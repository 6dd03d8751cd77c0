/*
 * Makes a fresh private directory with mkdtemp for one test, gives paths to files in it and writes
 * files there, and deletes it with all it holds when the object goes out of scope.
 */
#pragma once
// A directory of the tests' own under the system's temporary directory, removed afterwards
// (even when a test took its permissions away).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace ko::testing {

class TempDir {
  public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ko_test_XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, NUL-terminated
        // copy of the pattern rather than the string's const buffer.
        const char* made = mkdtemp(buffer.data());
        EXPECT_NE(made, nullptr);
        // A failed mkdtemp marks the test failed but lets it go on, with a path that does not
        // exist.
        m_path = made ? made : "/nonexistent";
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        // Giving the owner all rights back first lets remove_all enter and empty a directory a
        // test locked; errors go into `ignored` so the destructor never throws.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }
    std::string write(const std::string& name, const std::string& text) const {
        std::string full = file(name);
        std::ofstream out(full, std::ios::binary);
        out << text;
        return full;
    }

  private:
    std::string m_path;
};

} // namespace ko::testing
