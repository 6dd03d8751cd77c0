/*
 * Checks the byte layout of the settings store by building stores with build_settings_store and
 * reading them back with parse_settings_store. Expected stores are put together by hand with small
 * little-endian writers, so the layout is checked apart from the code under test: an 803-byte
 * header, then tagged file records up to the offset the header names, then a learn section and
 * history entries. Further tables cut, damage and randomly mutate a reference store to pin down
 * which parts a reader keeps. They also check that a writer turns whatever it found into a store
 * that parses to its last byte.
 */
#include "files/settings_store_format.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace ko::files {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Little-endian writers for hand-built expected stores; independent of the code under test.
void le(Bytes& b, std::size_t at, std::uint64_t value, int size) {
    // Writes the low `size` bytes of `value` at `at`, least significant first; nothing is resized,
    // so the buffer must already reach at + size. For example 0x01020304 with size 4 gives 04 03
    // 02 01.
    for (int i = 0; i < size; ++i) {
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}
void text(Bytes& b, std::size_t at, const std::string& s) {
    // Copies the characters without a terminator; callers rely on the zero-filled buffer to end
    // the string.
    std::memcpy(b.data() + at, s.data(), s.size());
}
void append_le(Bytes& b, std::uint64_t value, int size) {
    // Grows the buffer first so that le() writes into the new tail.
    b.resize(b.size() + static_cast<std::size_t>(size));
    le(b, b.size() - static_cast<std::size_t>(size), value, size);
}

// Every position is derived from `line`, so records for different lines differ in each field:
// marker i gets line + i and column i + 1, the block end uses column -1 for a whole line, and the
// flags mark the file as stored. last_change is set here but is not part of a record, so readers
// compare it cleared.
FileEntry stored_entry(const std::string& name, std::int32_t line) {
    FileEntry entry;
    entry.name = name;
    entry.positions.state = {line, 3, 2, 7, kStateStored};
    for (int i = 0; i < kMarkerCount; ++i) {
        entry.positions.markers[static_cast<std::size_t>(i)] = {line + i, i + 1, 0};
    }
    entry.positions.block_begin = {line, 2, 0};
    entry.positions.block_end = {line + 4, -1, 0};
    entry.positions.last_change = {line + 1, 9, 0};
    return entry;
}

StoreSettings sample_settings() {
    StoreSettings s;
    s.current_name = "/home/u/a.c";
    s.tab_spacing = 4;
    s.block_kind = 1;
    s.print_wrap = true;
    s.find_ignore_case = true;
    s.find_word = true;
    s.find_direction = -1;
    s.find_regex = true;
    s.indent = false;
    s.compare_ignore_leading = true;
    s.compare_ignore_trailing = false;
    s.compare_ignore_all_spaces = true;
    s.compare_ignore_empty_lines = true;
    s.search_text = "fo+";
    s.replace_text = "bar";
    s.search_options = "*B";
    s.learn_items = {97, 98, -22};
    s.history = {"fo+", "x"};
    return s;
}

// The store of sample_settings() with one record for "/a.c" written at time 0x01020304.
Bytes expected_small_store() {
    // Zero-filled so that every text field ends in NUL: magic at 0 and 1, the current name in a
    // 260-byte field from 2, tab spacing at 262, one byte each for block kind, print wrap, four
    // find options and indent from 264 to 270, four compare flags from 271 to 274, then records
    // end at 275, learn count at 279, search text at 281, replace text at 537 and search options
    // at 793.
    Bytes b(803, 0);
    b[0] = 0x0A;
    b[1] = 0x4D;
    text(b, 2, "/home/u/a.c");
    le(b, 262, 4, 2);
    b[264] = 1;    // column block
    b[265] = 1;    // print wrap
    b[266] = 1;    // ignore case
    b[267] = 1;    // whole words
    // Direction -1 is stored as the single byte 0xFF.
    b[268] = 0xFF; // backward
    b[269] = 1;    // regular expression
    b[270] = 0;    // indent off
    // The four compare flags in order: ignore leading, ignore trailing, ignore all spaces, ignore
    // empty lines, as in sample_settings().
    b[271] = 1;
    b[272] = 0;
    b[273] = 1;
    b[274] = 1;
    // 275: records end, 279: learn count, filled below
    text(b, 281, "fo+");
    text(b, 537, "bar");
    text(b, 793, "*B");
    // One record: tag, state, block, markers, time, name length, name.
    b.push_back(1);
    append_le(b, 10, 4); // top
    append_le(b, 3, 4);  // row
    append_le(b, 2, 4);  // left
    append_le(b, 7, 4);  // column
    // 6 is the value of kStateStored that stored_entry() gives every sample record.
    b.push_back(6);      // flags: opened, on disk
    append_le(b, 10, 4); // block begin
    append_le(b, 2, 4);
    b.push_back(0);
    append_le(b, 14, 4); // block end
    // Column -1, the whole-line block end, seen as an unsigned 32-bit value.
    append_le(b, 0xFFFFFFFF, 4);
    b.push_back(0);
    for (int i = 0; i < 10; ++i) {
        append_le(b, static_cast<std::uint64_t>(10 + i), 4);
        append_le(b, static_cast<std::uint64_t>(i + 1), 4);
        b.push_back(0);
    }
    // The time handed to the builder is written into each record it writes.
    append_le(b, 0x01020304, 4);
    append_le(b, 4, 2);
    b.insert(b.end(), {'/', 'a', '.', 'c'});
    // 803 header bytes, the tag, 131 fixed bytes and four name bytes make 939, which is also the
    // records end written next.
    EXPECT_EQ(b.size(), 803u + 1 + 131 + 4);
    le(b, 275, b.size(), 4);
    le(b, 279, 3, 2);
    // The learn section: tag 2 and three 16-bit items, with -22 stored as 0xFFEA. Its count lives
    // in the header at 279, not after the tag.
    b.push_back(2);
    append_le(b, 97, 2);
    append_le(b, 98, 2);
    append_le(b, 0xFFEA, 2);
    // A history entry: tag 3, a 16-bit length and the text without a terminator.
    b.push_back(3);
    append_le(b, 3, 2);
    b.insert(b.end(), {'f', 'o', '+'});
    b.push_back(3);
    append_le(b, 1, 2);
    b.push_back('x');
    return b;
}

TEST(SettingsStoreFormat, BuildsTheLayoutByteForByte) {
    FileList list;
    list.entries.push_back(stored_entry("/a.c", 10));
    const Bytes built = build_settings_store({}, sample_settings(), list, 0x01020304);
    const Bytes expected = expected_small_store();
    // Comparing byte by byte reports the first offset that differs rather than only that the
    // vectors differ.
    ASSERT_EQ(built.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(built[i], expected[i]) << "offset " << i;
    }
}

TEST(SettingsStoreFormat, AFreshStoreWithAnEmptyListHasTheDefaultHeader) {
    // With no record to write, the header carries none of sample_settings(), only the defaults
    // below, while its learn items and history are still written behind the header.
    const Bytes built = build_settings_store({}, sample_settings(), FileList{}, 0);
    // Header of a fresh store: magic, direction 1, indent 1, records end 803; the learn items
    // and history still follow.
    Bytes expected(803, 0);
    expected[0] = 0x0A;
    expected[1] = 0x4D;
    // Besides the magic, direction 1 and indent 1 are the only non-zero header bytes of this
    // store.
    expected[268] = 1;
    expected[270] = 1;
    le(expected, 275, 803, 4);
    le(expected, 279, 3, 2);
    expected.push_back(2);
    append_le(expected, 97, 2);
    append_le(expected, 98, 2);
    append_le(expected, 0xFFEA, 2);
    // Two history entries: tag 3, length 3 then 1 as little-endian pairs, and the text.
    expected.insert(expected.end(), {3, 3, 0, 'f', 'o', '+', 3, 1, 0, 'x'});
    EXPECT_EQ(built, expected);
}

TEST(SettingsStoreFormat, ParsesWhatItBuilds) {
    FileList list;
    for (int i = 0; i < 5; ++i) {
        list.entries.push_back(stored_entry("/dir/file" + std::to_string(i), 100 * (i + 1)));
    }
    const StoreSettings settings = sample_settings();
    const Bytes built = build_settings_store({}, settings, list, 1234);
    // The defaults are StoreSettings{}, so each value compared below has to come from the bytes.
    const ParsedStore parsed = parse_settings_store(built, StoreSettings{});
    ASSERT_TRUE(parsed.header_valid);
    EXPECT_TRUE(parsed.learn_read);
    EXPECT_TRUE(parsed.history_read);
    const StoreSettings& got = parsed.settings;
    EXPECT_EQ(got.current_name, settings.current_name);
    EXPECT_EQ(got.tab_spacing, 4);
    EXPECT_EQ(got.block_kind, 1);
    EXPECT_TRUE(got.print_wrap);
    EXPECT_TRUE(got.find_ignore_case);
    EXPECT_TRUE(got.find_word);
    EXPECT_EQ(got.find_direction, -1);
    EXPECT_TRUE(got.find_regex);
    EXPECT_FALSE(got.indent);
    EXPECT_TRUE(got.compare_ignore_leading);
    EXPECT_FALSE(got.compare_ignore_trailing);
    EXPECT_TRUE(got.compare_ignore_all_spaces);
    EXPECT_TRUE(got.compare_ignore_empty_lines);
    EXPECT_EQ(got.search_text, "fo+");
    EXPECT_EQ(got.replace_text, "bar");
    EXPECT_EQ(got.search_options, "*B");
    EXPECT_EQ(got.learn_items, settings.learn_items);
    EXPECT_EQ(got.history, settings.history);
    ASSERT_EQ(parsed.records.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        const StoreRecord& record = parsed.records[i];
        FilePositions want = list.entries[i].positions;
        // last_change is not stored, so the record reads it back cleared.
        want.last_change = {};
        EXPECT_EQ(record.name, list.entries[i].name);
        EXPECT_EQ(record.positions, want) << i;
        EXPECT_EQ(record.written, 1234u);
    }
    // The records end stops before the learn section (tag and three items, 7 bytes) and the two
    // history entries (3 + 3 and 3 + 1 bytes).
    EXPECT_EQ(parsed.records_end, built.size() - (1 + 6) - (3 + 3) - (3 + 1));
}

TEST(SettingsStoreFormat, UpdatesRecordsInPlaceAndKeepsOthersByteForByte) {
    FileList first;
    first.entries.push_back(stored_entry("/a", 10));
    first.entries.push_back(stored_entry("/b", 20));
    first.entries.push_back(stored_entry("/c", 30));
    // Three records written at time 111 form the old store that the second build starts from.
    const Bytes old_store = build_settings_store({}, StoreSettings{}, first, 111);

    FileList second;
    second.entries.push_back(stored_entry("/b", 500));
    second.entries.push_back(stored_entry("/new", 60));
    FileEntry not_opened = stored_entry("/c", 999);
    not_opened.positions.state.flags = kStateOnDisk; // named but never opened: no update
    second.entries.push_back(not_opened);
    // Given the old store, the builder updates matching records where they stand and appends names
    // it has not seen.
    const Bytes new_store = build_settings_store(old_store, StoreSettings{}, second, 222);

    const ParsedStore parsed = parse_settings_store(new_store, StoreSettings{});
    // The order is that of the old store with /new appended, not the order of the second list.
    ASSERT_EQ(parsed.records.size(), 4u);
    EXPECT_EQ(parsed.records[0].name, "/a");
    EXPECT_EQ(parsed.records[1].name, "/b");
    EXPECT_EQ(parsed.records[2].name, "/c");
    EXPECT_EQ(parsed.records[3].name, "/new");
    EXPECT_EQ(parsed.records[1].positions.state.top, 500);
    EXPECT_EQ(parsed.records[1].written, 222u);
    EXPECT_EQ(parsed.records[3].written, 222u);
    // Untouched records keep their bytes, time included.
    const std::size_t a_size = parsed.records[0].size;
    // /a is not in the second list, so its bytes at the start of the records area, offset 803,
    // must equal the old store's.
    EXPECT_TRUE(std::equal(old_store.begin() + 803,
                           old_store.begin() + 803 + static_cast<long>(a_size),
                           new_store.begin() + 803));
    EXPECT_EQ(parsed.records[2].written, 111u);
    EXPECT_EQ(parsed.records[2].positions.state.top, 30);
}

TEST(SettingsStoreFormat, WritesOnlyOpenedFilesThatExistOnDisk) {
    FileList list;
    // Entries with no flags, only kStateOpened or only kStateOnDisk are left out; kStateStored,
    // with or without kStateHex, is written. Names carry the flag value, so the kept records are
    // /f6 and /f7.
    const std::uint8_t flags[] = {0, kStateOpened, kStateOnDisk, kStateStored,
                                  kStateStored | kStateHex};
    for (std::uint8_t f : flags) {
        FileEntry entry = stored_entry("/f" + std::to_string(f), 10);
        entry.positions.state.flags = f;
        list.entries.push_back(entry);
    }
    const ParsedStore parsed =
        parse_settings_store(build_settings_store({}, StoreSettings{}, list, 0), StoreSettings{});
    ASSERT_EQ(parsed.records.size(), 2u);
    EXPECT_EQ(parsed.records[0].name, "/f6");
    EXPECT_EQ(parsed.records[1].name, "/f7");
}

TEST(SettingsStoreFormat, BoundsWhatItWrites) {
    StoreSettings settings;
    // Each field is over its limit: 300 name bytes for 259 characters, 300 search bytes for 255,
    // an embedded NUL in the replace text, twelve option letters for ten.
    settings.current_name = std::string(300, 'n');
    settings.search_text = std::string(300, 's');
    settings.replace_text = std::string("ab\0cd", 5);
    settings.search_options = "*?B*?B*?B*?B";
    for (int i = 0; i < 25; ++i) {
        settings.history.push_back("h" + std::to_string(i));
    }
    // The history becomes h0, an empty entry, a 256-byte entry, then h1 to h24; the parser sees
    // neither odd entry and at most 20, so index 0, 1 and 19 hold h0, h1 and h19.
    settings.history.insert(settings.history.begin() + 1, std::string(256, 'x'));
    settings.history.insert(settings.history.begin() + 1, "");
    // 70000 items do not fit the 16-bit count, so the header's learn count is 0 and the parser
    // reports no learn section read.
    settings.learn_items.assign(70000, 5); // too many for the 16-bit count
    FileList list;
    list.entries.push_back(stored_entry("/" + std::string(255, 'l'), 1)); // 256 bytes: kept
    list.entries.push_back(stored_entry("/" + std::string(256, 'l'), 1)); // 257 bytes: not stored
    const Bytes built = build_settings_store({}, settings, list, 0);
    const ParsedStore parsed = parse_settings_store(built, StoreSettings{});
    ASSERT_TRUE(parsed.header_valid);
    EXPECT_EQ(parsed.settings.current_name, std::string(259, 'n'));
    // The byte after 259 characters is the terminator at the end of the 260-byte name field.
    EXPECT_EQ(built[2 + 259], 0);
    EXPECT_EQ(parsed.settings.search_text, std::string(255, 's'));
    // The replace text ends at its embedded NUL.
    EXPECT_EQ(parsed.settings.replace_text, "ab");
    EXPECT_EQ(parsed.settings.search_options, "*?B*?B*?B*");
    EXPECT_FALSE(parsed.learn_read);
    EXPECT_EQ(built[279] | (built[280] << 8), 0);
    ASSERT_EQ(parsed.settings.history.size(), 20u);
    EXPECT_EQ(parsed.settings.history[0], "h0");
    EXPECT_EQ(parsed.settings.history[1], "h1");
    EXPECT_EQ(parsed.settings.history[19], "h19");
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0].name.size(), 256u);
}

TEST(SettingsStoreFormat, ShortOrForeignStoresAreAbsent) {
    // The valid store only supplies a prefix and bytes to change; parsing with sample_settings()
    // as defaults shows that a refused store leaves every setting at its default.
    const Bytes valid = build_settings_store({}, sample_settings(), FileList{}, 0);
    const StoreSettings defaults = sample_settings();
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"802 bytes", Bytes(valid.begin(), valid.begin() + 802)},
        {"first magic byte",
         [&] {
             Bytes b = valid;
             b[0] = 0x0D;
             return b;
         }()},
        {"second magic byte",
         [&] {
             Bytes b = valid;
             b[1] = 'm';
             return b;
         }()},
        {"zeros", Bytes(803, 0)},
    };
    // A store shorter than the 803-byte header, one with either magic byte changed, and all zeros
    // are each refused as a whole, with no records.
    for (const Case& c : cases) {
        const ParsedStore parsed = parse_settings_store(c.bytes, defaults);
        EXPECT_FALSE(parsed.header_valid) << c.what;
        EXPECT_TRUE(parsed.records.empty()) << c.what;
        EXPECT_EQ(parsed.settings.learn_items, defaults.learn_items) << c.what;
        EXPECT_EQ(parsed.settings.search_text, defaults.search_text) << c.what;
    }
}

TEST(SettingsStoreFormat, ABadHeaderFieldKeepsTheFieldsBeforeIt) {
    FileList list;
    list.entries.push_back(stored_entry("/a", 10));
    StoreSettings written;
    written.block_kind = 1;
    written.print_wrap = true;
    written.indent = false;
    written.search_text = "abc";
    const Bytes valid = build_settings_store({}, written, list, 0);
    StoreSettings defaults;
    defaults.print_wrap = false; // the written value differs from it
    defaults.indent = true;
    defaults.search_text = "keep";
    struct Case {
        const char* what;
        std::size_t offset;
        std::uint8_t value;
        bool print_wrap; // read before the bad field?
        bool indent;
    } cases[] = {
        {"block kind 2", 264, 2, false, true},    {"print wrap 7", 265, 7, false, true},
        {"direction 0", 268, 0, true, true},      {"regex 2", 269, 2, true, true},
        {"compare 0x80", 274, 0x80, true, false},
    };
    // Each changed byte is out of range for its field: the parser keeps fields read before it,
    // leaves later ones at the defaults and reads no records. Block kind at 264 and print wrap at
    // 265 stop before print wrap is taken; direction at 268 and regex at 269 come after it but
    // before indent at 270; the compare flag at 274 comes after indent, which reads false as
    // written. The search text at 281 is never reached.
    for (const Case& c : cases) {
        Bytes b = valid;
        b[c.offset] = c.value;
        const ParsedStore parsed = parse_settings_store(b, defaults);
        EXPECT_FALSE(parsed.header_valid) << c.what;
        EXPECT_EQ(parsed.settings.print_wrap, c.print_wrap) << c.what;
        EXPECT_EQ(parsed.settings.indent, c.indent) << c.what;
        EXPECT_EQ(parsed.settings.search_text, "keep") << c.what;
        EXPECT_TRUE(parsed.records.empty()) << c.what;
        // A writer starts afresh from such a store.
        const ParsedStore rebuilt =
            parse_settings_store(build_settings_store(b, written, FileList{}, 0), StoreSettings{});
        // A builder given such a store drops it and writes a valid header without the old records.
        EXPECT_TRUE(rebuilt.header_valid) << c.what;
        EXPECT_TRUE(rebuilt.records.empty()) << c.what;
    }
}

TEST(SettingsStoreFormat, HeaderStringsAreBounded) {
    Bytes b = build_settings_store({}, StoreSettings{}, FileList{}, 0);
    // 256 bytes with no NUL: the parser keeps 255 characters of each 256-byte text field.
    std::memset(b.data() + 281, 'S', 256); // no terminator
    std::memset(b.data() + 537, 'R', 256);
    // Search options may fill all ten bytes of their field and come back whole.
    std::memset(b.data() + 793, 'B', 10);
    const ParsedStore parsed = parse_settings_store(b, StoreSettings{});
    ASSERT_TRUE(parsed.header_valid);
    EXPECT_EQ(parsed.settings.search_text, std::string(255, 'S'));
    EXPECT_EQ(parsed.settings.replace_text, std::string(255, 'R'));
    EXPECT_EQ(parsed.settings.search_options, std::string(10, 'B'));

    // A current name with no terminator in its 260 bytes makes the whole header invalid, unlike
    // the search texts.
    std::memset(b.data() + 2, 'n', 260); // current name without terminator
    EXPECT_FALSE(parse_settings_store(b, StoreSettings{}).header_valid);
}

TEST(SettingsStoreFormat, OptionsKeepOnlyTheSearchLetters) {
    struct Case {
        const char* stored;
        const char* read;
    } cases[] = {{"*", "*"}, {"?B", "?B"}, {"b", "B"}, {"x*%?", "*?"}, {"", ""}, {"zz", ""}};
    // After a round trip only '*', '?' and 'B' remain, and 'b' becomes 'B': "x*%?" gives "*?" and
    // "zz" gives an empty string.
    for (const Case& c : cases) {
        StoreSettings s;
        s.search_options = c.stored;
        FileList list;
        list.entries.push_back(stored_entry("/a", 1));
        const ParsedStore parsed =
            parse_settings_store(build_settings_store({}, s, list, 0), StoreSettings{});
        EXPECT_EQ(parsed.settings.search_options, c.read) << c.stored;
    }
}

TEST(SettingsStoreFormat, TabSpacingIsAppliedOnlyFromOneTo255) {
    struct Case {
        std::uint16_t stored;
        std::uint16_t read;
    } cases[] = {{0, 9}, {1, 1}, {8, 8}, {255, 255}, {256, 9}, {0xFFFF, 9}};
    // Stored values from 1 to 255 are taken; 0 and anything above 255 leave the default, here 9.
    for (const Case& c : cases) {
        StoreSettings s;
        s.tab_spacing = c.stored;
        FileList list;
        list.entries.push_back(stored_entry("/a", 1));
        StoreSettings defaults;
        defaults.tab_spacing = 9;
        const ParsedStore parsed =
            parse_settings_store(build_settings_store({}, s, list, 0), defaults);
        EXPECT_TRUE(parsed.header_valid);
        EXPECT_EQ(parsed.settings.tab_spacing, c.read) << c.stored;
    }
}

TEST(SettingsStoreFormat, OutOfRangePositionsReadAsUnset) {
    struct Case {
        Position in;
        Position out;
    } cases[] = {
        {{5, 3, 0}, {5, 3, 0}},  {{5, -1, 0}, {5, -1, 0}}, // whole line
        {{0, 3, 0}, {0, 0, 0}},  {{-7, 3, 0}, {0, 0, 0}},   {{5, 0, 0}, {0, 0, 0}},
        {{5, -2, 0}, {0, 0, 0}}, {{5, 3, 0xFE}, {5, 3, 0}}, // spare bits dropped
        {{0, 0, 1}, {0, 0, 1}},                             // hex: part 0, byte 0
        {{-1, 4, 1}, {0, 0, 1}}, {{3, -4, 1}, {0, 0, 1}},
    };
    // For a text position (flags bit 0 clear) the line must be at least 1 and the column at least
    // 1 or -1, else it becomes {0, 0, 0}; bits above bit 0 are dropped. For a hex position (flag
    // 1) line and column must not be negative, else it becomes {0, 0, 1}.
    for (const Case& c : cases) {
        EXPECT_EQ(checked_position(c.in), c.out)
            << c.in.line << "," << c.in.column << "," << int(c.in.flags);
    }
}

TEST(SettingsStoreFormat, OutOfRangeViewsReadAsUnset) {
    constexpr std::int32_t kMax = 2147483647;
    struct Case {
        FileState in;
        FileState out;
    } cases[] = {
        {{10, 3, 2, 7, 6}, {10, 3, 2, 7, 6}},
        {{-10, 3, -2, 7, 0}, {0, 3, 0, 7, 0}},
        {{10, 0, 2, 7, 0}, {0, 0, 0, 0, 0}},
        {{10, 3, 2, -7, 0}, {0, 0, 0, 0, 0}},
        {{kMax, 3, 0, 1, 0}, {0, 0, 0, 0, 0}}, // cursor line beyond 32 bits
        {{0, 1, kMax, 1, 0}, {0, 0, 0, 0, 0}},
        {{0, 0, 0, 0, 1}, {0, 0, 0, 0, 1}}, // hex: row 0, column 0 is a place
        {{-1, -2, 3, -4, 1}, {0, 0, 3, 0, 1}},
    };
    // In a text view a negative top or left becomes 0 on its own, while a row below 1, a negative
    // column, or top plus row or left plus column beyond 2147483647 clears the whole state. In a
    // hex view each negative field becomes 0 and the flags stay.
    for (const Case& c : cases) {
        EXPECT_EQ(checked_state(c.in), c.out)
            << c.in.top << "," << c.in.row << "," << c.in.left << "," << c.in.column;
    }
}

TEST(SettingsStoreFormat, RecordPositionsAreCheckedOnReading) {
    FileList list;
    // One field of each kind is broken: top -5 becomes 0 while row 3 stays, marker 0 and the block
    // begin are cleared, and marker 1 and the whole-line block end are read as written.
    FileEntry entry = stored_entry("/a", 10);
    entry.positions.state.top = -5;
    entry.positions.markers[0] = {-3, 1, 0};
    entry.positions.block_begin = {4, 0, 0};
    list.entries.push_back(entry);
    const ParsedStore parsed =
        parse_settings_store(build_settings_store({}, StoreSettings{}, list, 0), StoreSettings{});
    ASSERT_EQ(parsed.records.size(), 1u);
    EXPECT_EQ(parsed.records[0].positions.state.top, 0);
    EXPECT_EQ(parsed.records[0].positions.state.row, 3);
    EXPECT_EQ(parsed.records[0].positions.markers[0], Position{});
    EXPECT_EQ(parsed.records[0].positions.markers[1], (Position{11, 2, 0}));
    EXPECT_EQ(parsed.records[0].positions.block_begin, Position{});
    EXPECT_EQ(parsed.records[0].positions.block_end, (Position{14, -1, 0}));
}

// A store with three records, learn items and history, for the damage tables.
Bytes damage_base() {
    FileList list;
    list.entries.push_back(stored_entry("/one", 10));
    list.entries.push_back(stored_entry("/two/longer name", 20));
    list.entries.push_back(stored_entry("/three", 30));
    // sample_settings() adds three learn items and two history entries behind the three records.
    return build_settings_store({}, sample_settings(), list, 7);
}

// Offsets where each piece of damage_base() begins, to tell what a prefix must keep.
struct BaseLayout {
    std::size_t record_end[3];
    std::size_t learn_end;
    std::size_t history_end[2];
};

BaseLayout damage_layout() {
    BaseLayout layout{};
    // Each record takes a tag, 131 fixed bytes and its name of 4, 16 or 6 bytes, so the first ends
    // at 803 + 136 = 939.
    std::size_t at = 803;
    const std::size_t names[] = {4, 16, 6};
    for (int i = 0; i < 3; ++i) {
        at += 1 + 131 + names[i];
        layout.record_end[i] = at;
    }
    // The learn tag and three 2-byte items make 7 bytes; each history entry is 3 bytes plus its
    // text, "fo+" then "x".
    layout.learn_end = at + 1 + 6;
    layout.history_end[0] = layout.learn_end + 3 + 3;
    layout.history_end[1] = layout.history_end[0] + 3 + 1;
    return layout;
}

TEST(SettingsStoreFormat, ATruncatedStoreKeepsItsCompletePrefix) {
    const Bytes base = damage_base();
    const BaseLayout layout = damage_layout();
    ASSERT_EQ(layout.history_end[1], base.size());
    // Every prefix of the base store is parsed, from empty to whole: the header is valid from 803
    // bytes on, and a record counts only once its last byte is inside the prefix.
    for (std::size_t size = 0; size <= base.size(); ++size) {
        const Bytes cut(base.begin(), base.begin() + static_cast<long>(size));
        const ParsedStore parsed = parse_settings_store(cut, StoreSettings{});
        ASSERT_EQ(parsed.header_valid, size >= 803) << size;
        std::size_t records = 0;
        for (std::size_t end : layout.record_end) {
            records += size >= end ? 1 : 0;
        }
        ASSERT_EQ(parsed.records.size(), records) << size;
        // The learn items count only when complete; the history keeps its complete entries.
        ASSERT_EQ(parsed.learn_read, size >= layout.learn_end) << size;
        std::size_t history = 0;
        // History is compared only once the learn section is complete; from then on each entry
        // counts when its last byte comes in.
        if (size >= layout.learn_end) {
            history =
                (size >= layout.history_end[0] ? 1 : 0) + (size >= layout.history_end[1] ? 1 : 0);
            ASSERT_EQ(parsed.settings.history.size(), history) << size;
        }
        // A writer keeps exactly the valid records of what it found.
        const ParsedStore rewritten = parse_settings_store(
            build_settings_store(cut, StoreSettings{}, FileList{}, 0), StoreSettings{});
        // Rebuilding any prefix with an empty list gives a valid header and exactly the records
        // the parser found in it.
        ASSERT_TRUE(rewritten.header_valid) << size;
        ASSERT_EQ(rewritten.records.size(), records) << size;
    }
}

// A damaged record within the records the header counts is skipped, and the records and
// sections behind it are kept; other damage ends the scan where it is.
TEST(SettingsStoreFormat, DamagedRecordsAreSkippedAndOtherDamageEndsTheScan) {
    const Bytes base = damage_base();
    const BaseLayout layout = damage_layout();
    const std::size_t second = layout.record_end[0]; // tag of the second record
    // A record's name length sits at tag + 1 + 129 and its name starts at tag + 1 + 131. As the
    // third name's length, 0xF0 reaches past the end of the records; 0x0400, 1024, lies inside the
    // second record, which runs from 939 to 1087. The learn-tag case puts the history tag 3 where
    // tag 2 belongs.
    struct Case {
        const char* what;
        std::size_t offset;
        std::vector<std::uint8_t> bytes;
        std::size_t records;
        bool sections;
    } cases[] = {
        {"name length 257", second + 1 + 129, {0x01, 0x01}, 2, true},
        {"name length 0", second + 1 + 129, {0x00, 0x00}, 2, true},
        {"name length 0xFFFF", second + 1 + 129, {0xFF, 0xFF}, 2, true},
        {"name length past the end", layout.record_end[2] - 131 - 6 + 129, {0xF0, 0x00}, 2, true},
        {"NUL in a name", second + 1 + 131 + 3, {0x00}, 2, true},
        {"unknown tag", second, {0x09}, 2, true},
        {"records end below 803", 275, {0x10, 0x00, 0x00, 0x00}, 3, false},
        {"records end beyond the file", 275, {0xFF, 0xFF, 0xFF, 0x7F}, 3, false},
        {"records end inside a record", 275, {0x00, 0x04, 0x00, 0x00}, 3, false},
        {"learn tag missing", layout.record_end[2], {0x03}, 3, false},
        {"learn count beyond the file", 279, {0xFF, 0xFF}, 3, false},
    };
    for (const Case& c : cases) {
        Bytes b = base;
        std::copy(c.bytes.begin(), c.bytes.end(), b.begin() + static_cast<long>(c.offset));
        StoreSettings defaults;
        // Non-empty defaults show whether the learn and history sections were read or left alone.
        defaults.learn_items = {1};
        defaults.history = {"old"};
        const ParsedStore parsed = parse_settings_store(b, defaults);
        EXPECT_TRUE(parsed.header_valid) << c.what;
        EXPECT_EQ(parsed.records.size(), c.records) << c.what;
        EXPECT_EQ(parsed.learn_read, c.sections) << c.what;
        EXPECT_EQ(parsed.history_read, c.sections) << c.what;
        // Damage of the records or of their end counts; the sections behind do not.
        EXPECT_EQ(parsed.damaged_bytes != 0, c.records != 3 || c.offset == 275) << c.what;
        if (!c.sections) {
            EXPECT_EQ(parsed.settings.learn_items, std::vector<std::int16_t>{1}) << c.what;
            EXPECT_EQ(parsed.settings.history, std::vector<std::string>{"old"}) << c.what;
            continue;
        }
        // The good records are the first and the third; a writer keeps them and drops the
        // damaged bytes.
        EXPECT_EQ(parsed.records.front().name, "/one") << c.what;
        // When the third record's length is the damage, /two/longer name is the last record kept;
        // otherwise the second record is the damaged one and /three follows.
        EXPECT_EQ(parsed.records.back().name,
                  c.records == 2 && c.offset > layout.record_end[1] ? "/two/longer name" : "/three")
            << c.what;
        const ParsedStore rewritten = parse_settings_store(
            build_settings_store(b, StoreSettings{}, FileList{}, 0), StoreSettings{});
        // A writer leaves the damaged bytes out, so its store parses with none.
        EXPECT_EQ(rewritten.damaged_bytes, 0u) << c.what;
        EXPECT_EQ(rewritten.records.size(), c.records) << c.what;
    }
    // The undamaged base counts no damaged bytes.
    EXPECT_EQ(parse_settings_store(base, StoreSettings{}).damaged_bytes, 0u);
}

TEST(SettingsStoreFormat, BadHistoryEntriesAreSkippedOrEndTheList) {
    FileList list;
    // Entries appended behind the built store are read as its history.
    Bytes b = build_settings_store({}, StoreSettings{}, list, 0);
    // Appends a history entry: tag 3, a 16-bit length and `length` copies of `fill`. It holds b by
    // reference, so it writes to whatever b holds at the call.
    auto entry = [&](std::size_t length, char fill) {
        b.push_back(3);
        b.push_back(static_cast<std::uint8_t>(length));
        b.push_back(static_cast<std::uint8_t>(length >> 8));
        b.insert(b.end(), length, static_cast<std::uint8_t>(fill));
    };
    entry(2, 'a');
    entry(0, 'x');   // empty: skipped
    entry(256, 'y'); // longer than a search text: skipped
    entry(3, '\0');  // holds NUL: skipped
    entry(1, 'b');
    b.push_back(9); // not a history tag: the list ends
    entry(1, 'c');
    const ParsedStore parsed = parse_settings_store(b, StoreSettings{});
    EXPECT_EQ(parsed.settings.history, (std::vector<std::string>{"aa", "b"}));

    Bytes many = build_settings_store({}, StoreSettings{}, list, 0);
    // Swapping gives b a fresh store, which the lambda then appends to.
    b.swap(many);
    for (int i = 0; i < 30; ++i) {
        entry(1, static_cast<char>('A' + i));
    }
    const ParsedStore capped = parse_settings_store(b, StoreSettings{});
    // Thirty entries from 'A' on are cut to the first twenty, so the last one kept is 'T'.
    ASSERT_EQ(capped.settings.history.size(), 20u);
    EXPECT_EQ(capped.settings.history.back(), "T");
}

// Random damage of a valid store: flipped bytes, cut ends, inserted and removed bytes.
// Whatever comes in, the parser keeps to its promises and a writer makes a store that parses
// completely.
TEST(SettingsStoreFormat, RandomMutationsNeverBreakTheReader) {
    const Bytes base = damage_base();
    std::mt19937 random(20261212);
    for (int round = 0; round < 4000; ++round) {
        Bytes b = base;
        // One to eight edits; a cut can empty the store, which ends that round's edits.
        const int edits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < edits && !b.empty(); ++e) {
            const std::size_t at = random() % b.size();
            switch (random() % 5) {
            case 0:
                b[at] = static_cast<std::uint8_t>(random());
                break;
            case 1:
                b[at] ^= static_cast<std::uint8_t>(1u << (random() % 8));
                break;
            case 2:
                b.resize(at);
                break;
            case 3:
                b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random()));
                break;
            default:
                b.erase(b.begin() + static_cast<long>(at));
                break;
            }
        }
        const ParsedStore parsed = parse_settings_store(b, StoreSettings{});
        if (parsed.header_valid) {
            ASSERT_GE(parsed.records_end, 803u);
            ASSERT_LE(parsed.records_end, b.size());
        } else {
            ASSERT_TRUE(parsed.records.empty());
        }
        // Bounds that hold for any input: texts of at most 255 bytes, ten option bytes, 20 history
        // entries, names of 1 to 256 bytes and positions that the checks leave unchanged.
        ASSERT_LE(parsed.settings.search_text.size(), 255u);
        ASSERT_LE(parsed.settings.replace_text.size(), 255u);
        ASSERT_LE(parsed.settings.search_options.size(), 10u);
        ASSERT_LE(parsed.settings.history.size(), 20u);
        for (const StoreRecord& record : parsed.records) {
            ASSERT_FALSE(record.name.empty());
            ASSERT_LE(record.name.size(), 256u);
            ASSERT_EQ(checked_state(record.positions.state), record.positions.state);
            ASSERT_EQ(checked_position(record.positions.block_begin), record.positions.block_begin);
            for (const Position& marker : record.positions.markers) {
                ASSERT_EQ(checked_position(marker), marker);
            }
        }
        // Rewritten, the store parses to its last byte and holds the entry written now.
        FileList list;
        list.entries.push_back(stored_entry("/one", 42));
        // The settings just parsed go back in, so whatever the reader took from damaged bytes must
        // be writable again.
        const Bytes rewritten = build_settings_store(b, parsed.settings, list, 0);
        const ParsedStore again = parse_settings_store(rewritten, StoreSettings{});
        ASSERT_TRUE(again.header_valid) << round;
        // Records end, the learn section when read and each history entry; a sum equal to the size
        // means no byte of the rebuilt store is left unparsed.
        std::size_t parsed_size = again.records_end;
        if (again.learn_read) {
            parsed_size += 1 + 2 * again.settings.learn_items.size();
        }
        for (const std::string& entry : again.settings.history) {
            parsed_size += 3 + entry.size();
        }
        ASSERT_EQ(parsed_size, rewritten.size()) << round;
        // The entry written now must be present, whether it updated a surviving /one record or was
        // appended.
        ASSERT_NE(std::find_if(again.records.begin(), again.records.end(),
                               [](const StoreRecord& r) {
                                   return r.name == "/one" && r.positions.state.top == 42;
                               }),
                  again.records.end())
            << round;
    }
}

} // namespace
} // namespace ko::files
