#pragma once
// A scratch folder of files for the find-in-files tests; the walks started are waited for
// before it goes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/search/find_in_files.hpp"

namespace ko::engine::testing {

class FileTreeTest : public ::testing::Test {
  protected:
    std::filesystem::path root;

    void SetUp() override {
        char pattern[] = "/tmp/ko_lists_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
    }
    void TearDown() override {
        wait_for_find_in_files();
        std::error_code error;
        std::filesystem::remove_all(root, error);
    }
    // Writes `bytes` as the file `name` below the root (folders made as needed).
    std::string write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = root / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
};

} // namespace ko::engine::testing
