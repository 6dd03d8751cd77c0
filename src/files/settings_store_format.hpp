#pragma once
// The byte layout of the settings store "ko.cfg" and its parser and builder. No file access
// here: the parser takes the bytes of a store, the builder returns the bytes of the next one.
//
// All numbers are little-endian. Layout:
//   header, 803 bytes:
//     0    1    0x0A                     1    1   0x4D ("M")
//     2  260    name of the current file, zero-padded (at most 259 bytes, never read back)
//   262    2    tab spacing              264  1   block kind (0 stream, 1 column)
//   265    1    print wrap (0/1)         266  1   find ignores case (0/1)
//   267    1    find whole words (0/1)   268  1   find direction (1 forward, 0xFF backward)
//   269    1    last find was a regular expression (0/1)
//   270    1    indent (0/1)             271..274  compare ignores leading spaces, trailing
//                                                 spaces, all spaces, empty lines (0/1 each)
//   275    4    offset of the first byte behind the file records
//   279    2    number of 16-bit items in the learn section (0 = no section)
//   281  256    search text, zero-terminated (at most 255 bytes)
//   537  256    replacement text, zero-terminated (at most 255 bytes)
//   793   10    search options, zero-padded
//   file records from 803, each: tag 1, 131-byte record, name (no terminator):
//     0  17  state: top, row, left, column (32-bit signed each), flags (8-bit)
//    17  18  block begin, block end (9-byte positions: line, column 32-bit signed, flags 8-bit)
//    35  90  markers 0-9 (9-byte positions)
//   125   4  time the record was written, seconds since 1970 (unsigned)
//   129   2  length of the name, 1 to 256
//   learn section at the records' end when the count is not 0: tag 2, count 16-bit items
//   history directly behind: up to 20 entries of tag 3, 16-bit length (1..255), the bytes
//
// The reader keeps what is valid in a store: a damaged file record is skipped up to the next
// good one within the record end the header gives (the damaged bytes are counted, and never
// written back); at the first other field that breaks the layout it stops.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "files/file_list.hpp"

namespace ko::files {

constexpr std::size_t kStoreHeaderSize = 803;
constexpr std::size_t kStoreRecordSize = 131;
constexpr std::size_t kStoreMaxNameLength = 256;    // name of a file record
constexpr std::size_t kStoreCurrentNameField = 260; // holds at most 259 bytes + terminator
constexpr std::size_t kStoreTextField = 256;        // search and replacement text fields
constexpr std::size_t kStoreMaxTextLength = 255;    // longest search or replacement text
constexpr std::size_t kStoreOptionsField = 10;
constexpr std::size_t kStoreMaxHistory = 20;
constexpr std::size_t kStoreMaxLearnItems = 65535; // more than this are not stored
constexpr std::uint16_t kStoreMaxTabSpacing = 255; // larger stored spacings are not applied

constexpr std::uint8_t kStoreTagFile = 1;
constexpr std::uint8_t kStoreTagLearn = 2;
constexpr std::uint8_t kStoreTagHistory = 3;

// The program-wide values the store carries besides the file records. The defaults are those
// of a fresh store.
struct StoreSettings {
    std::string current_name;       // written for information only; cut to 259 bytes
    std::uint16_t tab_spacing = 0;  // 0: none stored (not applied on reading)
    std::uint8_t block_kind = 0;    // 0 stream block (block wrap on), 1 column block
    bool print_wrap = true;         // long lines are wrapped when printed
    bool find_ignore_case = true;   // letters compare without regard to case
    bool find_word = false;         // whole words
    std::int8_t find_direction = 1; // 1 forward, -1 backward
    bool find_regex = false;        // the last find or replace used a regular expression
    bool indent = true;
    bool compare_ignore_leading = false;
    bool compare_ignore_trailing = false;
    bool compare_ignore_all_spaces = false;
    bool compare_ignore_empty_lines = false;
    std::string search_text;  // as typed, at most 255 bytes, no NUL
    std::string replace_text; // as typed, at most 255 bytes, no NUL
    // Replace options of the search: on reading only "*", "?" and "B" are kept ("b" reads
    // as "B"); at most 10 bytes.
    std::string search_options;
    // Learn-buffer items as recorded: 1..255 a character, 0 or below the negated command
    // code, 256 and above a mouse result. Stored as 16-bit little-endian values; the player
    // checks command codes against the command table before playing them.
    std::vector<std::int16_t> learn_items;
    // Search-text history of the find dialog, most recent first; at most 20 texts of 1..255
    // bytes without NUL (others are neither written nor read).
    std::vector<std::string> history;
};

// One file record as found in a store.
struct StoreRecord {
    std::string name;
    FilePositions positions;   // last_change stays unset; out-of-range values already cleared
    std::uint32_t written = 0; // seconds since 1970
    std::size_t offset = 0;    // of the tag byte in the store
    std::size_t size = 0;      // tag, record and name
};

struct ParsedStore {
    // The header passed: size, magic and every checked field. Without it nothing else is read
    // and a writer starts a fresh store.
    bool header_valid = false;
    // Starts as the caller's values; every header field up to the first bad one, the learn
    // items and the history replace them. tab_spacing is replaced only by 1..255.
    StoreSettings settings;
    bool learn_read = false;   // the learn section (or its recorded absence) was read
    bool history_read = false; // a history section was read (possibly with no entries)
    std::vector<StoreRecord> records;
    std::size_t records_end = 0;   // offset behind the last valid file record
    std::size_t damaged_bytes = 0; // bytes of damaged file records skipped (0: none)
};

// Reads the valid prefix of `bytes`. Never fails: a damaged store gives what precedes the
// damage, an absent or foreign one gives header_valid false and `defaults` unchanged.
ParsedStore parse_settings_store(std::span<const std::uint8_t> bytes,
                                 const StoreSettings& defaults);

// Bytes of the next store, made from the `existing` bytes (empty for none): a damaged or
// foreign store is replaced by a fresh one, records of other files stay byte for byte except
// the later records of a name that has an earlier one (compaction: no reader reaches them), the
// records of the list entries with kStateStored are updated in place or appended with the
// time `now`. The header is filled from `settings` when the list holds a name.
std::vector<std::uint8_t> build_settings_store(std::span<const std::uint8_t> existing,
                                               const StoreSettings& settings, const FileList& list,
                                               std::uint32_t now);

// Position checks applied on reading. A text position with line < 1, column 0 or below -1 is
// unset; a hex position with a negative part or byte is unset. Flags keep only the hex bit.
Position checked_position(const Position& position);
// Negative top and left become 0; in text mode a cursor row or column below 1 (or a cursor
// line or column beyond 32 bits) leaves no saved view at all. Flags are kept.
FileState checked_state(const FileState& state);

} // namespace ko::files
