/*
 * Tests the recent-files list that is kept in settings under kKeyRecent as string values File1,
 * File2 and so on, plus a FileCount dword. Most tests seed a MemorySettings with store, call
 * remember_recent_file, then read the list back with load_recent_files. MemorySettings counts
 * writes and batches, so a test can check that only changed entries are written. The last test
 * uses RegistrySettings over a registry file to check that the list outlives the objects that
 * wrote it.
 */
#include "frontend/qt/recent_files.hpp"

#include <gtest/gtest.h>

namespace ko::frontend {
namespace {

// Seeds the settings with one FileN entry per name and a FileCount that may differ from the number
// of names. It then zeroes the write counter, so later checks count only the writes made by the
// code under test.
void store(MemorySettings& s, const std::vector<std::string>& names, std::uint32_t count) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        s.write_string(kKeyRecent, "File" + std::to_string(i + 1), names[i]);
    }
    s.write_dword(kKeyRecent, "FileCount", count);
    s.writes = 0;
}

// Returns "/tmp/f1" up to "/tmp/fn", oldest last, in the order a stored list is read.
std::vector<std::string> numbered(int n) {
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i)
        names.push_back("/tmp/f" + std::to_string(i));
    return names;
}

TEST(RecentFiles, ItemTextsCarryTheirNumberAsMnemonic) {
    struct Case {
        int n;
        const char* name;
        const char* text;
    };
    // The mnemonic is the last digit of the number, with the digit before it or a space in front:
    // 12 gives "1&2" and 1 gives " &1". An '&' inside a name is doubled, so "/r&d/x" shows its
    // ampersand instead of making a second mnemonic.
    const Case cases[] = {
        {1, "/a/b.txt", " &1 /a/b.txt"},
        {9, "x", " &9 x"},
        {12, "/y", "1&2 /y"},
        {3, "/r&d/x", " &3 /r&&d/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(recent_item_text(c.n, c.name), c.text);
}

TEST(RecentFiles, ANewNameGoesFirstAndTheOldestDropsOut) {
    MemorySettings s;
    // A full list of 29 names: the new name at the top pushes /tmp/f29 off the end, so the last
    // kept entry is /tmp/f28.
    store(s, numbered(29), 29);
    remember_recent_file(s, "/tmp/new");
    const auto names = load_recent_files(s);
    ASSERT_EQ(names.size(), 29u);
    EXPECT_EQ(names[0], "/tmp/new");
    EXPECT_EQ(names[1], "/tmp/f1");
    EXPECT_EQ(names[28], "/tmp/f28");
}

TEST(RecentFiles, ReopeningTheThirdMovesItToTheTopAndWritesOnlyChanges) {
    MemorySettings s;
    store(s, numbered(5), 5);
    remember_recent_file(s, "/tmp/f3");
    EXPECT_EQ(load_recent_files(s),
              (std::vector<std::string>{"/tmp/f3", "/tmp/f1", "/tmp/f2", "/tmp/f4", "/tmp/f5"}));
    // Moving f3 to the top shifts f1 and f2 down one place. File1 to File3 get new values, while
    // File4, File5 and the count keep theirs.
    EXPECT_EQ(s.writes, 3); // File1..File3; File4, File5 and the count are unchanged
    EXPECT_EQ(s.batches, 1);
    // Opened again, nothing changes and nothing is written.
    remember_recent_file(s, "/tmp/f3");
    EXPECT_EQ(s.writes, 3);
    EXPECT_EQ(s.batches, 1);
}

TEST(RecentFiles, AStoredCountAbove29Shows29) {
    MemorySettings s;
    // Thirty-five names are stored, with a count of 40. The load is capped at 29 whatever the
    // count says.
    store(s, numbered(35), 40);
    EXPECT_EQ(load_recent_files(s).size(), 29u);
}

TEST(RecentFiles, NamesDifferingInCaseAreDifferentFiles) {
    MemorySettings s;
    store(s, {"/tmp/A.txt"}, 1);
    // The names are compared with case kept, so the lower-case name is added in front of the
    // upper-case one instead of replacing it, and the count grows to 2.
    remember_recent_file(s, "/tmp/a.txt");
    EXPECT_EQ(load_recent_files(s), (std::vector<std::string>{"/tmp/a.txt", "/tmp/A.txt"}));
    EXPECT_EQ(s.read_dword(kKeyRecent, "FileCount"), 2u);
}

TEST(RecentFiles, AnEmptyRegistryStartsTheList) {
    MemorySettings s;
    EXPECT_TRUE(load_recent_files(s).empty());
    remember_recent_file(s, "/x");
    EXPECT_EQ(load_recent_files(s), std::vector<std::string>{"/x"});
}

} // namespace
} // namespace ko::frontend

#include <QTemporaryDir>

#include "frontend/qt/registry_settings.hpp"
#include "platform/registry.hpp"

namespace ko::frontend {
namespace {

TEST(RecentFiles, SurviveBetweenRunsInTheRegistryFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string file = (dir.path() + "/registry").toStdString();
    {
        // The first Registry and its settings are destroyed when this block ends, so the next open
        // has only the file to read the two names from.
        platform::Registry first_run = platform::open_registry(file);
        RegistrySettings settings(first_run);
        remember_recent_file(settings, "/home/u/one.txt");
        remember_recent_file(settings, "/home/u/two.txt");
    }
    platform::Registry second_run = platform::open_registry(file);
    RegistrySettings settings(second_run);
    EXPECT_EQ(load_recent_files(settings),
              (std::vector<std::string>{"/home/u/two.txt", "/home/u/one.txt"}));
    remember_recent_file(settings, "/home/u/one.txt");
    // Opened while the second run's registry is still alive: the expected order shows that
    // re-remembering one.txt has already reached the file.
    platform::Registry third_run = platform::open_registry(file);
    RegistrySettings again(third_run);
    EXPECT_EQ(load_recent_files(again),
              (std::vector<std::string>{"/home/u/one.txt", "/home/u/two.txt"}));
}

} // namespace
} // namespace ko::frontend
