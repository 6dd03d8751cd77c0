#pragma once
// A scratch folder of files for the find-in-files tests; the walks started are waited for
// before it goes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/search/find_in_files.hpp"
#include "support/temp_dir.hpp"

namespace ko::engine::testing {

class FileTreeTest : public ::testing::Test {
  protected:
    // Removed after TearDown, once the walks are over.
    ::ko::testing::TempDir scratch;
    std::filesystem::path root;

    void SetUp() override { root = scratch.path(); }
    void TearDown() override { wait_for_find_in_files(); }
    // Writes `bytes` as the file `name` below the root (folders made as needed).
    std::string write(const std::string& name, const std::string& bytes) {
        const std::filesystem::path path = root / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
};

} // namespace ko::engine::testing
