/*
 * Tests the settings store: how its path is formed, when it is used, and how global settings and
 * per-file places survive from one run to the next. A run reads the global settings in phase 1 and
 * fills in the places of the named files in phase 2. It looks up other files as they are opened,
 * and at the end writes a single store that merges its own files into the records already there.
 * Raw byte helpers damage, duplicate or inflate the store by hand. The tests then check that
 * readers and writers still agree, including under locks, odd file types, symbolic links and
 * concurrent processes.
 */
#include "files/settings_store.hpp"
#include "support/temp_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace ko::files {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const std::string& path) {
    // Opening at the end makes tellg the file size, so the vector is sized before reading; a file
    // that cannot be opened yields an empty vector, just like an empty file.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void write_bytes(const std::string& path, const Bytes& bytes) {
    // Truncates first, so a shorter image fully replaces a longer store.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

FilePositions window_at(std::int32_t line) {
    FilePositions p;
    p.state = {line - 3, 3, 4, 6, 0};
    for (int i = 0; i < kMarkerCount; ++i) {
        p.markers[static_cast<std::size_t>(i)] = {line + 10 * i, i + 2, 0};
    }
    p.block_begin = {line, 5, 0};
    p.block_end = {line + 2, -1, 0};
    p.last_change = {line + 1, 1, 0};
    return p;
}

// What the engine and the readers hand over for one opened, read file.
void open_file(const std::string& store, FileList& list, const std::string& name,
               const FilePositions& window) {
    // Any stored place is looked up first, and the window stored below then overrides it, so the
    // next write records this window; reopening /b with window_at(500) later yields top 497.
    enter_name_with_settings(store, list, name, FilePositions{});
    mark_on_disk(list, name);
    store_current_position(list, window, false);
}

class SettingsStoreTest : public ::testing::Test {
  protected:
    // The store path is only formed here; no test expects ko.cfg to exist before its first write.
    void SetUp() override {
        dir = scratch.path();
        store = dir + "/ko.cfg";
    }
    std::vector<std::string> files_in_dir() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(dir)) {
            names.push_back(item.path().filename().string());
        }
        // Sorted, so comparisons do not depend on the order in which the directory is listed.
        std::sort(names.begin(), names.end());
        return names;
    }
    ::ko::testing::TempDir scratch;
    std::string dir;
    std::string store;
};

TEST(SettingsStorePath, JoinsTheDirectoryWithOneSlash) {
    struct Case {
        const char* ko_cfg;
        const char* path;
    } cases[] = {
        {nullptr, "./ko.cfg"},          {"", "./ko.cfg"}, {"/etc/ko", "/etc/ko/ko.cfg"},
        {"/etc/ko/", "/etc/ko/ko.cfg"}, {"/", "/ko.cfg"}, {"conf", "conf/ko.cfg"},
    };
    for (const Case& c : cases) {
        // The streamed input names the failing case, printing "(null)" for the null pointer.
        EXPECT_EQ(settings_store_path(c.ko_cfg), c.path) << (c.ko_cfg ? c.ko_cfg : "(null)");
    }
}

TEST(SettingsStorePath, IsUsedWhenEditingOrWithVPlusButNeverInHexMode) {
    struct Case {
        bool edit_allowed, view_with_store, hex, used;
    } cases[] = {
        {true, false, false, true}, {false, false, false, false}, {false, true, false, true},
        {true, false, true, false}, {false, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settings_store_used(c.edit_allowed, c.view_with_store, c.hex), c.used)
            << c.edit_allowed << c.view_with_store << c.hex;
    }
}

TEST_F(SettingsStoreTest, KoCfgNamesTheDirectory) {
    // The caller's KO_CFG is saved and restored straight after the call, before any expectation
    // that could fail, so later tests see the environment unchanged.
    const char* old = std::getenv("KO_CFG");
    const std::string saved = old ? old : "";
    ASSERT_EQ(::setenv("KO_CFG", dir.c_str(), 1), 0);
    const std::string path = settings_store_path_from_environment();
    if (old) {
        ::setenv("KO_CFG", saved.c_str(), 1);
    } else {
        ::unsetenv("KO_CFG");
    }
    EXPECT_EQ(path, dir + "/ko.cfg");
    EXPECT_EQ(write_settings_store(path, StoreSettings{}, FileList{}, 0), StoreStatus::ok);
    // Only ko.cfg may remain: no temporary file from the write is left in the directory.
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"ko.cfg"});
}

TEST_F(SettingsStoreTest, AFileComesBackInALaterRun) {
    {
        FileList list;
        StoreSettings settings;
        settings.tab_spacing = 3;
        settings.search_text = "needle";
        settings.learn_items = {104, 105, -22};
        settings.history = {"needle", "hay"};
        open_file(store, list, "/w/a.txt", window_at(100));
        open_file(store, list, "/w/b.txt", window_at(200));
        // Entries are kept most recent first, so entries[0] here is /w/b.txt, as the phase 1 check
        // below confirms.
        settings.current_name = list.entries[0].name;
        ASSERT_EQ(write_settings_store(store, settings, list, 1000), StoreStatus::ok);
    }
    // The next run: phase 1, the command line names a.txt, phase 2.
    StoreSettings settings;
    ASSERT_EQ(read_settings_phase1(store, settings), StoreStatus::ok);
    EXPECT_EQ(settings.tab_spacing, 3);
    EXPECT_EQ(settings.search_text, "needle");
    EXPECT_EQ(settings.learn_items, (std::vector<std::int16_t>{104, 105, -22}));
    EXPECT_EQ(settings.history, (std::vector<std::string>{"needle", "hay"}));
    EXPECT_EQ(settings.current_name, "/w/b.txt");

    FileList list;
    // Phase 2 only fills in entries that already exist, as names from the command line do.
    enter_name(list, "/w/a.txt", FilePositions{}, false);
    FilePositions before_window;
    before_window.last_change = {7, 7, 0};
    enter_name(list, "/w/new.txt", before_window, false);
    ASSERT_EQ(read_settings_phase2(store, list), StoreStatus::ok);
    const FilePositions& a = find_entry(list, "/w/a.txt")->positions;
    FilePositions want = window_at(100);
    // The restored window matches what was written except last_change, which comes back empty.
    want.last_change = {};
    EXPECT_EQ(a, want);
    EXPECT_EQ(a.state.flags, 0); // bits of the last run are not carried over
    // A name with no record keeps the positions it was entered with.
    EXPECT_EQ(find_entry(list, "/w/new.txt")->positions, before_window);

    // b.txt was not named, but opening it brings back its place.
    EXPECT_TRUE(enter_name_with_settings(store, list, "/w/b.txt", FilePositions{}));
    const FilePositions& b = list.entries[0].positions;
    EXPECT_EQ(b.state.top, 197);
    EXPECT_EQ(b.markers[9], (Position{290, 11, 0}));
    EXPECT_EQ(b.block_end, (Position{202, -1, 0}));
    // Opening through the store marks the entry as opened, unlike phase 2 above.
    EXPECT_EQ(b.state.flags, kStateOpened);
    // A name with no record returns false; the front entry still reads kStateOpened.
    EXPECT_FALSE(enter_name_with_settings(store, list, "/w/none.txt", FilePositions{}));
    EXPECT_EQ(list.entries[0].positions.state.flags, kStateOpened);
}

TEST_F(SettingsStoreTest, UpdatesOnlyTheFilesOfThisRun) {
    FileList first;
    open_file(store, first, "/a", window_at(10));
    open_file(store, first, "/b", window_at(20));
    open_file(store, first, "/c", window_at(30));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, first, 100), StoreStatus::ok);

    FileList second;
    // An entry that is never opened contributes nothing, so /c's old record is kept with time 100
    // and top 27.
    enter_name(second, "/c", FilePositions{}, false); // named, never opened
    open_file(store, second, "/b", window_at(500));
    // The time passed to each write is stored per record and is only renewed for files this run
    // opened.
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, second, 200), StoreStatus::ok);

    // New records follow the list, most recent first: /c, /b, /a.
    const ParsedStore parsed = parse_settings_store(read_bytes(store), StoreSettings{});
    ASSERT_EQ(parsed.records.size(), 3u);
    EXPECT_EQ(parsed.records[0].name, "/c");
    EXPECT_EQ(parsed.records[0].written, 100u);
    EXPECT_EQ(parsed.records[0].positions.state.top, 27);
    EXPECT_EQ(parsed.records[1].name, "/b");
    EXPECT_EQ(parsed.records[1].written, 200u);
    EXPECT_EQ(parsed.records[1].positions.state.top, 497);
    EXPECT_EQ(parsed.records[2].name, "/a");
    EXPECT_EQ(parsed.records[2].written, 100u);
    EXPECT_EQ(parsed.records[2].positions.state.top, 7);
}

// One damaged record: the records behind it still come back, the reader says the store was
// damaged, and the next write keeps the good records and drops only the damage.
TEST_F(SettingsStoreTest, ADamagedRecordCostsNoOtherRecord) {
    FileList first;
    open_file(store, first, "/a", window_at(10));
    open_file(store, first, "/b", window_at(20));
    open_file(store, first, "/c", window_at(30));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, first, 100), StoreStatus::ok);
    Bytes bytes = read_bytes(store);
    // Records /c, /b, /a from offset 803, each 1 + 131 + 2 bytes: spoil the name length of /b.
    const std::size_t second = 803 + 134;
    // Each record begins with a byte of 1; the two bytes at record offset 130 and 131 hold the
    // name length, low byte first, so 0xFFFF claims far more bytes than remain.
    ASSERT_EQ(bytes[second], 1);
    bytes[second + 1 + 129] = 0xFF;
    bytes[second + 1 + 130] = 0xFF;
    write_bytes(store, bytes);

    StoreSettings settings;
    bool damaged = false;
    // The read still succeeds, and the damage is reported only through the optional flag.
    EXPECT_EQ(read_settings_phase1(store, settings, &damaged), StoreStatus::ok);
    EXPECT_TRUE(damaged);
    FileList second_run;
    enter_name(second_run, "/a", FilePositions{}, false);
    enter_name(second_run, "/c", FilePositions{}, false);
    ASSERT_EQ(read_settings_phase2(store, second_run), StoreStatus::ok);
    // /a lies behind the damaged /b record and is still found, with top 10 - 3.
    EXPECT_EQ(find_entry(second_run, "/a")->positions.state.top, 7);
    EXPECT_EQ(find_entry(second_run, "/c")->positions.state.top, 27);

    // Even with an empty list, the write rewrites the store from the readable records, which
    // removes the damaged one.
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, FileList{}, 200), StoreStatus::ok);
    EXPECT_EQ(read_settings_phase1(store, settings, &damaged), StoreStatus::ok);
    EXPECT_FALSE(damaged);
    const ParsedStore parsed = parse_settings_store(read_bytes(store), StoreSettings{});
    ASSERT_EQ(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.records[0].name, "/c");
    EXPECT_EQ(parsed.records[1].name, "/a");
}

TEST_F(SettingsStoreTest, FilesNeverOpenedOrNeverOnDiskGetNoRecord) {
    FileList list;
    enter_name(list, "/named/only", window_at(10), false);
    mark_on_disk(list, "/named/only");
    enter_name_with_settings(store, list, "/not/existing", FilePositions{});
    store_current_position(list, window_at(40), false);
    open_file(store, list, "/real", window_at(50));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::ok);
    const ParsedStore parsed = parse_settings_store(read_bytes(store), StoreSettings{});
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0].name, "/real");
}

TEST_F(SettingsStoreTest, TheFirstRecordOfANameCounts) {
    FileList list;
    open_file(store, list, "/a", window_at(10));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::ok);
    Bytes bytes = read_bytes(store);
    // Header of 803 bytes, then one record: 1 byte, 131 bytes of fixed fields, and the 2-byte name
    // "/a".
    ASSERT_EQ(bytes.size(), 803u + 1 + 131 + 2);
    // A second record of the same name, as a store written elsewhere might hold.
    Bytes second(bytes.begin() + 803, bytes.end());
    // Record offset 1 holds top; 99 makes the duplicate tell-tale.
    second[1] = 99; // top
    bytes.insert(bytes.end(), second.begin(), second.end());
    // Offsets 275 and up hold where the records end, low byte first; 937 + 134 = 1071 fits in the
    // two low bytes, and the upper bytes are still zero.
    bytes[275] = static_cast<std::uint8_t>(bytes.size());
    bytes[276] = static_cast<std::uint8_t>(bytes.size() >> 8);
    write_bytes(store, bytes);

    FileList later;
    enter_name(later, "/a", FilePositions{}, false);
    ASSERT_EQ(read_settings_phase2(store, later), StoreStatus::ok);
    // Phase 2 and the single-file read both stop at the first record, so the top of 99 is never
    // seen.
    EXPECT_EQ(later.entries[0].positions.state.top, 7);
    FileEntry entry;
    entry.name = "/a";
    ASSERT_EQ(read_file_settings(store, entry), StoreStatus::ok);
    EXPECT_EQ(entry.positions.state.top, 7);
    // Writing updates that first record; the second, which no reader ever reaches, goes.
    open_file(store, later, "/a", window_at(50));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, later, 0), StoreStatus::ok);
    const ParsedStore parsed = parse_settings_store(read_bytes(store), StoreSettings{});
    ASSERT_EQ(parsed.records.size(), 1u);
    // window_at(50) gives top 47, written over the first record.
    EXPECT_EQ(parsed.records[0].positions.state.top, 47);
}

TEST_F(SettingsStoreTest, RewritingCompactsAndKeepsEveryRecordOfAHugeStore) {
    // Distinct 256-byte names, duplicates of some of them between, and the learn items and
    // history behind: well over 64 MiB in all.
    FileList list;
    open_file(store, list, "/seed", window_at(10));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::ok);
    const Bytes seed = read_bytes(store);
    const Bytes record(seed.begin() + 803, seed.end());
    // 5 bytes for the name "/seed".
    ASSERT_EQ(record.size(), 1u + 131 + 5);
    // Enough 388-byte records of 256-byte names to exceed 66 MiB on their own, so the store passes
    // 64 MiB before duplicates and sections are added.
    const std::size_t distinct = (66u << 20) / (1 + 131 + 256) + 1;
    Bytes bytes(seed.begin(), seed.begin() + 803);
    // Room for one duplicate per hundred names, plus a few bytes for the trailing sections.
    bytes.reserve(803 + (distinct + distinct / 100) * (1 + 131 + 256) + 64);
    auto append = [&](std::size_t number, std::uint8_t top) {
        std::string name = "/" + std::to_string(number) + "/";
        name.resize(256, 'n');
        const std::size_t at = bytes.size();
        bytes.insert(bytes.end(), record.begin(), record.begin() + 1 + 131);
        // The fixed part is copied from the seed, then top and the name length are patched; the
        // 256-byte name follows.
        bytes[at + 1] = top;
        bytes[at + 1 + 129] = 0;
        bytes[at + 1 + 130] = 1; // name length 256
        bytes.insert(bytes.end(), name.begin(), name.end());
    };
    for (std::size_t i = 0; i < distinct; ++i) {
        append(i, 7);
        if (i % 100 == 0) append(i, 99); // never read: the first record of a name counts
    }
    const std::size_t records_end = bytes.size();
    // All four bytes of the records end are set, since the offset here is far beyond 16 bits.
    for (int i = 0; i < 4; ++i)
        bytes[275 + i] = static_cast<std::uint8_t>(records_end >> (8 * i));
    // Offset 279 holds the learn item count; the trailing section bytes are what phase 1 must read
    // back as the single learn item 42.
    bytes[279] = 1; // one learn item
    const std::uint8_t sections[] = {2, 42, 0, 3, 3, 0, 'a', 'b', 'c'};
    bytes.insert(bytes.end(), std::begin(sections), std::end(sections));
    ASSERT_GT(bytes.size(), std::size_t{64} << 20);
    write_bytes(store, bytes);
    // The image is freed before the store is read back, so two copies of it are never held at
    // once.
    bytes.clear();
    bytes.shrink_to_fit();

    std::string last = "/" + std::to_string(distinct - 1) + "/";
    last.resize(256, 'n');
    FileList later;
    // The last distinct name lies at the end of the records, so the lookup has to get past every
    // earlier record.
    open_file(store, later, last, window_at(30));
    ASSERT_EQ(later.entries[0].name, last);
    StoreSettings settings;
    ASSERT_EQ(read_settings_phase1(store, settings), StoreStatus::ok);
    EXPECT_EQ(settings.learn_items, std::vector<std::int16_t>{42});
    settings.history = {"abc"};
    ASSERT_EQ(write_settings_store(store, settings, later, 0), StoreStatus::ok);

    const ParsedStore parsed = parse_settings_store(read_bytes(store), StoreSettings{});
    // Each of the duplicates inserted every hundred names is dropped, leaving one record per
    // distinct name.
    ASSERT_EQ(parsed.records.size(), distinct);
    EXPECT_EQ(parsed.records.back().name, last);
    // The reopened file moves to the end in this case, with window_at(30) giving top 27.
    EXPECT_EQ(parsed.records.back().positions.state.top, 27);
    for (const StoreRecord& r : parsed.records) {
        if (r.name != last) {
            // Any surviving top of 99 would mean a duplicate replaced the first record of its
            // name.
            ASSERT_EQ(r.positions.state.top, 7) << r.name;
        }
    }
    EXPECT_EQ(parsed.settings.learn_items, std::vector<std::int16_t>{42});
    EXPECT_EQ(parsed.settings.history, std::vector<std::string>{"abc"});
}

TEST_F(SettingsStoreTest, AMissingStoreIsIgnored) {
    StoreSettings settings;
    settings.search_text = "kept";
    // A missing store leaves settings untouched rather than resetting them.
    EXPECT_EQ(read_settings_phase1(store, settings), StoreStatus::absent);
    EXPECT_EQ(settings.search_text, "kept");
    FileList list;
    enter_name(list, "/a", window_at(10), false);
    EXPECT_EQ(read_settings_phase2(store, list), StoreStatus::absent);
    EXPECT_EQ(list.entries[0].positions, window_at(10));
    EXPECT_EQ(read_file_settings(store, list.entries[0]), StoreStatus::absent);
    EXPECT_EQ(read_settings_phase1("", settings), StoreStatus::absent);
    // Reading never creates the store.
    EXPECT_TRUE(files_in_dir().empty());
}

TEST_F(SettingsStoreTest, AShortStoreIsReplacedByAFreshOne) {
    // One byte short of the 803-byte header, so the content is treated as no store at all.
    write_bytes(store, Bytes(802, 0x0A));
    StoreSettings settings;
    EXPECT_EQ(read_settings_phase1(store, settings), StoreStatus::absent);
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, FileList{}, 0), StoreStatus::ok);
    const Bytes bytes = read_bytes(store);
    // A fresh store is a bare header whose records end equals its own size, 803.
    ASSERT_EQ(bytes.size(), 803u);
    EXPECT_EQ(bytes[0], 0x0A);
    EXPECT_EQ(bytes[1], 0x4D);
    EXPECT_EQ(bytes[268], 1);
    EXPECT_EQ(bytes[270], 1);
    EXPECT_EQ(bytes[275] | (bytes[276] << 8), 803);
}

TEST_F(SettingsStoreTest, GarbageIsReplacedAndADamagedTailDropped) {
    FileList list;
    open_file(store, list, "/a", window_at(10));
    open_file(store, list, "/b", window_at(20));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::ok);
    Bytes bytes = read_bytes(store);
    // Points at the name length of the second record, /a, since /b was opened last and comes
    // first.
    const std::size_t second_length = 803 + (1 + 131 + 2) + 1 + 129;
    bytes[second_length] = 0xFF; // name length 0x??FF > 256
    bytes[second_length + 1] = 0xFF;
    write_bytes(store, bytes);

    FileList later;
    enter_name(later, "/a", FilePositions{}, false);
    enter_name(later, "/b", FilePositions{}, false);
    ASSERT_EQ(read_settings_phase2(store, later), StoreStatus::ok);
    // The readable /b record still comes back.
    EXPECT_EQ(find_entry(later, "/b")->positions.state.top, 20 - 3); // first record: /b
    EXPECT_EQ(find_entry(later, "/a")->positions, FilePositions{});  // behind the damage
    FileList none;
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, none, 0), StoreStatus::ok);
    // The damaged /a record is dropped and /b is kept.
    EXPECT_EQ(parse_settings_store(read_bytes(store), StoreSettings{}).records.size(), 1u);

    Bytes garbage(5000);
    for (std::size_t i = 0; i < garbage.size(); ++i) {
        // A repeating byte pattern; the write must discard it rather than merge it.
        garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
    }
    write_bytes(store, garbage);
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::ok);
    const ParsedStore parsed = parse_settings_store(read_bytes(store), StoreSettings{});
    ASSERT_TRUE(parsed.header_valid);
    // The result holds only this run's two records.
    EXPECT_EQ(parsed.records.size(), 2u);
}

TEST_F(SettingsStoreTest, ReadsAReadOnlyStore) {
    FileList list;
    open_file(store, list, "/a", window_at(10));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::ok);
    ASSERT_EQ(::chmod(store.c_str(), 0444), 0);
    FileEntry entry;
    entry.name = "/a";
    EXPECT_EQ(read_file_settings(store, entry), StoreStatus::ok);
    EXPECT_EQ(entry.positions.state.top, 7);
    // Root bypasses file permissions, so the failing write can only be checked for other users.
    if (::geteuid() != 0) {
        // A store the user may not write is left as it is.
        const Bytes before = read_bytes(store);
        open_file(store, list, "/b", window_at(30));
        EXPECT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::failed);
        // A failed write must not alter the store.
        EXPECT_EQ(read_bytes(store), before);
    }
}

TEST_F(SettingsStoreTest, OnlyRegularFilesAreStores) {
    // A directory at the store path is neither read nor replaced.
    fs::create_directory(store);
    StoreSettings settings;
    EXPECT_EQ(read_settings_phase1(store, settings), StoreStatus::absent);
    EXPECT_EQ(write_settings_store(store, settings, FileList{}, 0), StoreStatus::failed);
    fs::remove(store);
    ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
    // A FIFO must neither hang the reader nor be taken for a store.
    EXPECT_EQ(read_settings_phase1(store, settings), StoreStatus::absent);
    EXPECT_EQ(write_settings_store(store, settings, FileList{}, 0), StoreStatus::failed);
    // Nothing besides the FIFO itself is left in the directory.
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"ko.cfg"});
}

TEST_F(SettingsStoreTest, AStoreInAMissingDirectoryFailsWithoutTrace) {
    FileList list;
    open_file(store, list, "/a", window_at(10));
    EXPECT_EQ(write_settings_store(dir + "/missing/ko.cfg", StoreSettings{}, list, 0),
              StoreStatus::failed);
    // An empty path is a failure too, not the current directory.
    EXPECT_EQ(write_settings_store("", StoreSettings{}, list, 0), StoreStatus::failed);
    // The lookup in open_file and both failed writes leave nothing in the directory.
    EXPECT_TRUE(files_in_dir().empty());
}

TEST_F(SettingsStoreTest, KeepsTheModeAndWritesThroughASymbolicLink) {
    write_bytes(dir + "/real.cfg", {});
    ASSERT_EQ(::chmod((dir + "/real.cfg").c_str(), 0640), 0);
    // A two-link chain, one relative and one absolute; the relative target resolves against the
    // link's own directory.
    fs::create_symlink("real.cfg", dir + "/middle.cfg");
    fs::create_symlink(dir + "/middle.cfg", store);
    FileList list;
    open_file(store, list, "/a", window_at(10));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::ok);
    // Both links survive, so the write replaced the content of real.cfg and not the link at
    // ko.cfg.
    EXPECT_TRUE(fs::is_symlink(store));
    EXPECT_TRUE(fs::is_symlink(dir + "/middle.cfg"));
    struct stat status {};
    ASSERT_EQ(::stat((dir + "/real.cfg").c_str(), &status), 0);
    // The mode of the target is kept rather than taken from the umask.
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(parse_settings_store(read_bytes(store), StoreSettings{}).records.size(), 1u);
    EXPECT_EQ(files_in_dir(), (std::vector<std::string>{"ko.cfg", "middle.cfg", "real.cfg"}));
}

TEST_F(SettingsStoreTest, ALockHeldTooLongLeavesTheStoreAsItWas) {
    FileList list;
    open_file(store, list, "/a", window_at(10));
    ASSERT_EQ(write_settings_store(store, StoreSettings{}, list, 0), StoreStatus::ok);
    const Bytes before = read_bytes(store);
    const int holder = ::open(store.c_str(), O_RDONLY);
    ASSERT_GE(holder, 0);
    // An exclusive flock on the store itself, held through a separate descriptor.
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    open_file(store, list, "/b", window_at(20));
    // With the lock held, the call given 30 as its last argument fails instead of waiting
    // indefinitely.
    EXPECT_EQ(write_settings_store(store, StoreSettings{}, list, 0, 30), StoreStatus::failed);
    EXPECT_EQ(read_bytes(store), before);
    ::close(holder);
    EXPECT_EQ(write_settings_store(store, StoreSettings{}, list, 0, 30), StoreStatus::ok);
    // /a was already stored; /b is now added.
    EXPECT_EQ(parse_settings_store(read_bytes(store), StoreSettings{}).records.size(), 2u);
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"ko.cfg"});
}

// Several editors ending at the same time: each one's records survive, and no temporary file
// is left behind.
TEST_F(SettingsStoreTest, ConcurrentWritersKeepEveryRecord) {
    constexpr int kWriters = 6;
    constexpr int kRounds = 15;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // Each child's list grows round by round, so every write carries all of its files so far,
        // and records from other children must survive through the merge with what is already in
        // the store.
        if (pid == 0) {
            FileList list;
            int failures = 0;
            for (int round = 0; round < kRounds; ++round) {
                open_file(store, list,
                          "/writer" + std::to_string(w) + "/file" + std::to_string(round),
                          window_at(10 + round));
                StoreSettings settings;
                settings.history = {"w" + std::to_string(w)};
                failures +=
                    write_settings_store(store, settings, list,
                                         static_cast<std::uint32_t>(round)) == StoreStatus::ok
                        ? 0
                        : 1;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const ParsedStore parsed = parse_settings_store(read_bytes(store), StoreSettings{});
    ASSERT_TRUE(parsed.header_valid);
    // Each name is unique to a writer and round, so any lost or doubled write changes this count.
    EXPECT_EQ(parsed.records.size(), static_cast<std::size_t>(kWriters * kRounds));
    for (int w = 0; w < kWriters; ++w) {
        for (int round = 0; round < kRounds; ++round) {
            const std::string name =
                "/writer" + std::to_string(w) + "/file" + std::to_string(round);
            const auto found = std::count_if(parsed.records.begin(), parsed.records.end(),
                                             [&](const StoreRecord& r) { return r.name == name; });
            EXPECT_EQ(found, 1) << name;
        }
    }
    // No writer left a temporary file, even when writes overlapped.
    EXPECT_EQ(files_in_dir(), std::vector<std::string>{"ko.cfg"});
}

} // namespace
} // namespace ko::files
