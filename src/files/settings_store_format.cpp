/*
 * Encodes and decodes the settings store's bytes: a fixed-size header, then file records each
 * opened by a tag byte, an optional learn section and history texts, with integers in
 * little-endian order. parse_settings_store checks the magic and the header fields, scans records
 * up to the header's record end, skips damaged stretches to the next good record, and reads the
 * sections only when the scan ends where the header says. build_settings_store parses the existing
 * image again, keeps its header bytes when they are valid, rewrites or copies the first record of
 * each name, appends new stored entries, and writes the learn items and history afresh.
 */
#include "files/settings_store_format.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace ko::files {

namespace {

// Header offsets.
constexpr std::size_t kMagicOffset = 0;
// The gaps between offsets give the field widths: 260 bytes from the current name to the tab
// spacing, 256 each for the search and replace texts.
constexpr std::size_t kCurrentNameOffset = 2;
constexpr std::size_t kTabSpacingOffset = 262;
constexpr std::size_t kBlockKindOffset = 264;
constexpr std::size_t kPrintWrapOffset = 265;
constexpr std::size_t kIgnoreCaseOffset = 266;
constexpr std::size_t kFindWordOffset = 267;
constexpr std::size_t kDirectionOffset = 268;
constexpr std::size_t kRegexOffset = 269;
constexpr std::size_t kIndentOffset = 270;
constexpr std::size_t kCompareOffset = 271; // four bytes
// A four-byte offset just past the last record, then a two-byte count of learn items.
constexpr std::size_t kRecordsEndOffset = 275;
constexpr std::size_t kLearnCountOffset = 279;
constexpr std::size_t kSearchTextOffset = 281;
constexpr std::size_t kReplaceTextOffset = 537;
constexpr std::size_t kOptionsOffset = 793;
static_assert(kOptionsOffset + kStoreOptionsField == kStoreHeaderSize);

// Record offsets, behind the tag byte.
constexpr std::size_t kStateSize = 17;
// A position is line and column as 32-bit integers plus a flag byte (9 bytes); the state is four
// 32-bit integers plus flags (17 bytes).
constexpr std::size_t kPositionSize = 9;
constexpr std::size_t kBlockOffset = 17;
constexpr std::size_t kMarkersOffset = 35;
constexpr std::size_t kTimeOffset = 125;
constexpr std::size_t kNameLengthOffset = 129;
// These pin the body layout: state, both block ends, the markers, a four-byte time and a two-byte
// name length, with the name following the fixed body.
static_assert(kBlockOffset == kStateSize && kBlockOffset + 2 * kPositionSize == kMarkersOffset);
static_assert(kMarkersOffset + kMarkerCount * kPositionSize == kTimeOffset);
static_assert(kNameLengthOffset + 2 == kStoreRecordSize);

// The first two bytes of every store; anything else is not parsed as one.
constexpr std::uint8_t kMagic0 = 0x0A;
constexpr std::uint8_t kMagic1 = 0x4D;

using Bytes = std::span<const std::uint8_t>;

std::uint16_t get_u16(Bytes bytes, std::size_t at) {
    // Little-endian: the bytes 0x34, 0x12 give 0x1234.
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::uint32_t get_u32(Bytes bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::int32_t get_i32(Bytes bytes, std::size_t at) {
    // Keeps the bit pattern: the bytes FF FF FF FF read as -1.
    return static_cast<std::int32_t>(get_u32(bytes, at));
}

void put_u16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(std::uint8_t* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

void put_i32(std::uint8_t* out, std::int32_t value) {
    put_u32(out, static_cast<std::uint32_t>(value));
}

Position get_position(Bytes bytes, std::size_t at) {
    Position position;
    position.line = get_i32(bytes, at);
    position.column = get_i32(bytes, at + 4);
    position.flags = bytes[at + 8];
    return checked_position(position);
}

void put_position(std::uint8_t* out, const Position& position) {
    put_i32(out, position.line);
    put_i32(out + 4, position.column);
    out[8] = position.flags;
}

// The bytes of a zero-terminated field up to its terminator, at most `limit` of them.
std::string get_text(Bytes bytes, std::size_t at, std::size_t limit) {
    const auto* begin = reinterpret_cast<const char*>(bytes.data() + at);
    // strnlen bounds the scan, so a field with no terminator yields exactly `limit` bytes and
    // nothing beyond them.
    return std::string(begin, strnlen(begin, limit));
}

// Copies at most `limit` bytes of `text`, up to a NUL, into a zeroed field.
void put_text(std::uint8_t* out, const std::string& text, std::size_t limit) {
    // Stops at a NUL inside `text` as well as at `limit`; the caller has zeroed the field, so the
    // bytes after the copy stay zero.
    const std::size_t length = strnlen(text.c_str(), std::min(limit, text.size()));
    std::memcpy(out, text.data(), length);
}

std::string checked_options(const std::string& raw) {
    std::string options;
    for (char c : raw) {
        // Only '*', '?' and 'B' are kept, with 'b' taken as 'B'. Example: "b*x" becomes "B*".
        if (c == '*' || c == '?' || c == 'B') {
            options += c;
        } else if (c == 'b') {
            options += 'B';
        }
    }
    return options;
}

// A toggle byte: 0 or 1, anything else breaks the header.
bool get_toggle(Bytes bytes, std::size_t at, bool& value) {
    // A bad byte leaves `value` as it was.
    if (bytes[at] > 1) {
        return false;
    }
    value = bytes[at] == 1;
    return true;
}

// Reads the header fields in their order into `settings`, stopping at the first bad one.
// Returns whether all of them were good.
bool parse_header(Bytes bytes, StoreSettings& settings) {
    const std::size_t name_length = strnlen(
        reinterpret_cast<const char*>(bytes.data() + kCurrentNameOffset), kStoreCurrentNameField);
    // A current name with no zero in its whole field fails before any setting is changed.
    if (name_length == kStoreCurrentNameField) {
        return false; // no terminator: not written by this program
    }
    settings.current_name = get_text(bytes, kCurrentNameOffset, name_length);

    // A tab spacing outside its range is ignored and the prior value kept, unlike the bytes below,
    // where a bad value rejects the header.
    const std::uint16_t tab_spacing = get_u16(bytes, kTabSpacingOffset);
    if (tab_spacing >= 1 && tab_spacing <= kStoreMaxTabSpacing) {
        settings.tab_spacing = tab_spacing;
    }
    if (bytes[kBlockKindOffset] > 1) {
        return false;
    }
    settings.block_kind = bytes[kBlockKindOffset];
    if (!get_toggle(bytes, kPrintWrapOffset, settings.print_wrap) ||
        !get_toggle(bytes, kIgnoreCaseOffset, settings.find_ignore_case) ||
        !get_toggle(bytes, kFindWordOffset, settings.find_word)) {
        return false;
    }
    const std::uint8_t direction = bytes[kDirectionOffset];
    // The direction is 1 (forward) or 0xFF (backward); 0 or anything else breaks the header.
    if (direction != 1 && direction != 0xFF) {
        return false;
    }
    settings.find_direction = direction == 1 ? 1 : -1;
    if (!get_toggle(bytes, kRegexOffset, settings.find_regex) ||
        !get_toggle(bytes, kIndentOffset, settings.indent) ||
        !get_toggle(bytes, kCompareOffset, settings.compare_ignore_leading) ||
        !get_toggle(bytes, kCompareOffset + 1, settings.compare_ignore_trailing) ||
        !get_toggle(bytes, kCompareOffset + 2, settings.compare_ignore_all_spaces) ||
        !get_toggle(bytes, kCompareOffset + 3, settings.compare_ignore_empty_lines)) {
        return false;
    }
    // The records' end and the learn count are checked against the records found.
    settings.search_text = get_text(bytes, kSearchTextOffset, kStoreMaxTextLength);
    settings.replace_text = get_text(bytes, kReplaceTextOffset, kStoreMaxTextLength);
    // Letters from disk pass through checked_options, so unknown ones are dropped.
    settings.search_options = checked_options(get_text(bytes, kOptionsOffset, kStoreOptionsField));
    return true;
}

// Reads the file record at `at` (its tag byte already checked). False when it is cut short or
// breaks the layout.
bool parse_record(Bytes bytes, std::size_t at, StoreRecord& record) {
    const std::size_t body = at + 1;
    // Callers pass only an `at` below the size, so `body` is at most the size and this subtraction
    // cannot wrap.
    if (bytes.size() - body < kStoreRecordSize) {
        return false;
    }
    const std::size_t name_length = get_u16(bytes, body + kNameLengthOffset);
    // A length of zero, one above kStoreMaxNameLength or one that runs past the data rejects the
    // record; subtracting rather than adding keeps the check free of overflow.
    if (name_length == 0 || name_length > kStoreMaxNameLength ||
        bytes.size() - body - kStoreRecordSize < name_length) {
        return false;
    }
    const auto* name = reinterpret_cast<const char*>(bytes.data() + body + kStoreRecordSize);
    // An embedded NUL rejects the name, the same rule is_storable_name applies when writing.
    if (std::memchr(name, '\0', name_length) != nullptr) {
        return false;
    }
    record.name.assign(name, name_length);
    FileState state;
    state.top = get_i32(bytes, body);
    state.row = get_i32(bytes, body + 4);
    state.left = get_i32(bytes, body + 8);
    state.column = get_i32(bytes, body + 12);
    state.flags = bytes[body + 16];
    // A bad state or position is clamped by checked_state and checked_position, not rejected.
    record.positions.state = checked_state(state);
    record.positions.block_begin = get_position(bytes, body + kBlockOffset);
    record.positions.block_end = get_position(bytes, body + kBlockOffset + kPositionSize);
    for (int i = 0; i < kMarkerCount; ++i) {
        record.positions.markers[static_cast<std::size_t>(i)] = get_position(
            bytes, body + kMarkersOffset + static_cast<std::size_t>(i) * kPositionSize);
    }
    record.written = get_u32(bytes, body + kTimeOffset);
    record.offset = at;
    // The span includes the tag byte; the parser advances by it, and build_settings_store copies
    // exactly that span for records it leaves unchanged.
    record.size = 1 + kStoreRecordSize + name_length;
    return true;
}

// The first offset from `from` on where a good file record starts that is followed by
// another one or ends at `limit`; `limit` when there is none.
std::size_t next_good_record(Bytes bytes, std::size_t from, std::size_t limit) {
    // A candidate counts only if it parses, fits before `limit` and is followed by another file
    // tag or ends exactly at `limit`, so a stray tag byte inside damaged data is not taken for a
    // record.
    for (std::size_t p = from; p < limit; ++p) {
        StoreRecord record;
        if (bytes[p] == kStoreTagFile && parse_record(bytes, p, record) &&
            p + record.size <= limit &&
            (p + record.size == limit || bytes[p + record.size] == kStoreTagFile)) {
            return p;
        }
    }
    return limit;
}

// The learn section and the history behind the records. `at` is where the records ended.
void parse_sections(Bytes bytes, std::size_t at, ParsedStore& parsed) {
    // A header that disagrees with the records found would put the sections anywhere.
    if (get_u32(bytes, kRecordsEndOffset) != at) {
        return;
    }
    // The learn section is one tag byte and then two bytes per item.
    const std::size_t learn_count = get_u16(bytes, kLearnCountOffset);
    if (learn_count != 0) {
        // A missing tag or too few bytes gives up on the learn items and the history alike,
        // leaving learn_read and history_read false.
        if (at >= bytes.size() || bytes[at] != kStoreTagLearn ||
            bytes.size() - at - 1 < learn_count * 2) {
            return;
        }
        std::vector<std::int16_t> items(learn_count);
        for (std::size_t i = 0; i < learn_count; ++i) {
            items[i] = static_cast<std::int16_t>(get_u16(bytes, at + 1 + 2 * i));
        }
        parsed.settings.learn_items = std::move(items);
        parsed.learn_read = true;
        at += 1 + learn_count * 2;
    }
    std::vector<std::string> history;
    // At most kStoreMaxHistory entries; the loop stops at a short tail or a byte that is not the
    // history tag.
    for (std::size_t entry = 0; entry < kStoreMaxHistory; ++entry) {
        if (bytes.size() - at < 3 || bytes[at] != kStoreTagHistory) {
            break;
        }
        const std::size_t length = get_u16(bytes, at + 1);
        // A length that runs past the data ends the history; the entries before it are kept.
        if (bytes.size() - at - 3 < length) {
            break;
        }
        const auto* text = reinterpret_cast<const char*>(bytes.data() + at + 3);
        // Texts the find dialog could not have entered are skipped.
        if (length >= 1 && length <= kStoreMaxTextLength &&
            std::memchr(text, '\0', length) == nullptr) {
            history.emplace_back(text, length);
        }
        // A skipped text still advances by its length, so the entries after it stay aligned.
        at += 3 + length;
    }
    parsed.settings.history = std::move(history);
    // Set whenever the sections were reached, even when no history entry was found.
    parsed.history_read = true;
}

bool is_valid_history_text(const std::string& text) {
    return !text.empty() && text.size() <= kStoreMaxTextLength &&
           text.find('\0') == std::string::npos;
}

bool is_storable_name(const std::string& name) {
    return !name.empty() && name.size() <= kStoreMaxNameLength &&
           name.find('\0') == std::string::npos;
}

void put_header_settings(std::uint8_t* header, const StoreSettings& settings) {
    // Each text field is zeroed before writing, so a shorter value leaves no tail of the old one;
    // one byte is kept back from the current name so it stays terminated, as parse_header
    // requires.
    std::memset(header + kCurrentNameOffset, 0, kStoreCurrentNameField);
    put_text(header + kCurrentNameOffset, settings.current_name, kStoreCurrentNameField - 1);
    put_u16(header + kTabSpacingOffset, settings.tab_spacing);
    header[kBlockKindOffset] = settings.block_kind == 1 ? 1 : 0;
    header[kPrintWrapOffset] = settings.print_wrap ? 1 : 0;
    header[kIgnoreCaseOffset] = settings.find_ignore_case ? 1 : 0;
    header[kFindWordOffset] = settings.find_word ? 1 : 0;
    // Any negative direction becomes 0xFF and zero or positive becomes 1, the only two values
    // parse_header accepts.
    header[kDirectionOffset] = settings.find_direction < 0 ? 0xFF : 1;
    header[kRegexOffset] = settings.find_regex ? 1 : 0;
    header[kIndentOffset] = settings.indent ? 1 : 0;
    header[kCompareOffset] = settings.compare_ignore_leading ? 1 : 0;
    header[kCompareOffset + 1] = settings.compare_ignore_trailing ? 1 : 0;
    header[kCompareOffset + 2] = settings.compare_ignore_all_spaces ? 1 : 0;
    header[kCompareOffset + 3] = settings.compare_ignore_empty_lines ? 1 : 0;
    std::memset(header + kSearchTextOffset, 0, kStoreTextField);
    put_text(header + kSearchTextOffset, settings.search_text, kStoreMaxTextLength);
    std::memset(header + kReplaceTextOffset, 0, kStoreTextField);
    put_text(header + kReplaceTextOffset, settings.replace_text, kStoreMaxTextLength);
    std::memset(header + kOptionsOffset, 0, kStoreOptionsField);
    put_text(header + kOptionsOffset, settings.search_options, kStoreOptionsField);
}

std::vector<std::uint8_t> fresh_header() {
    // All zero except the magic, forward direction, indent on and a record end equal to the header
    // size, that is, no records.
    std::vector<std::uint8_t> header(kStoreHeaderSize, 0);
    header[kMagicOffset] = kMagic0;
    header[kMagicOffset + 1] = kMagic1;
    header[kDirectionOffset] = 1;
    header[kIndentOffset] = 1;
    put_u32(header.data() + kRecordsEndOffset, kStoreHeaderSize);
    return header;
}

void append_record(std::vector<std::uint8_t>& out, const FileEntry& entry, std::uint32_t now) {
    const std::size_t at = out.size();
    // The record is sized from the name and zero-filled before its fields are written over it.
    out.resize(at + 1 + kStoreRecordSize + entry.name.size(), 0);
    std::uint8_t* tag = out.data() + at;
    std::uint8_t* body = tag + 1;
    tag[0] = kStoreTagFile;
    const FileState& state = entry.positions.state;
    put_i32(body, state.top);
    put_i32(body + 4, state.row);
    put_i32(body + 8, state.left);
    put_i32(body + 12, state.column);
    body[16] = state.flags;
    put_position(body + kBlockOffset, entry.positions.block_begin);
    put_position(body + kBlockOffset + kPositionSize, entry.positions.block_end);
    for (std::size_t i = 0; i < kMarkerCount; ++i) {
        put_position(body + kMarkersOffset + i * kPositionSize, entry.positions.markers[i]);
    }
    put_u32(body + kTimeOffset, now);
    put_u16(body + kNameLengthOffset, static_cast<std::uint16_t>(entry.name.size()));
    std::memcpy(body + kStoreRecordSize, entry.name.data(), entry.name.size());
}

} // namespace

Position checked_position(const Position& position) {
    Position checked = position;
    checked.flags &= storage::kHexPosition;
    const bool hex = checked.flags != 0;
    const bool usable = hex ? (checked.line >= 0 && checked.column >= 0)
                            : (checked.line >= 1 && (checked.column >= 1 || checked.column == -1));
    if (!usable) {
        checked.line = 0;
        checked.column = 0;
    }
    return checked;
}

FileState checked_state(const FileState& state) {
    FileState checked = state;
    // A negative top or left becomes 0.
    checked.top = std::max(checked.top, 0);
    checked.left = std::max(checked.left, 0);
    if ((checked.flags & kStateHex) != 0) {
        checked.row = std::max(checked.row, 0);
        checked.column = std::max(checked.column, 0);
        return checked;
    }
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    // The cursor must be at least 1,1, and top+row and left+column must not exceed the int32
    // maximum; checking by subtraction avoids the very overflow it guards against. If any check
    // fails, all four are reset.
    const bool cursor_usable = checked.row >= 1 && checked.column >= 1 &&
                               checked.row <= kMax - checked.top &&
                               checked.column <= kMax - checked.left;
    if (!cursor_usable) {
        checked.top = 0;
        checked.row = 0;
        checked.left = 0;
        checked.column = 0;
    }
    return checked;
}

ParsedStore parse_settings_store(Bytes bytes, const StoreSettings& defaults) {
    ParsedStore parsed;
    parsed.settings = defaults;
    // Too short or a wrong magic: the defaults stay, header_valid stays false and no record is
    // read.
    if (bytes.size() < kStoreHeaderSize || bytes[kMagicOffset] != kMagic0 ||
        bytes[kMagicOffset + 1] != kMagic1) {
        return parsed;
    }
    if (!parse_header(bytes, parsed.settings)) {
        return parsed;
    }
    parsed.header_valid = true;
    // The header says where the records end: a damaged record before that is skipped up to
    // the next good one instead of ending the scan, so that one bad record costs no other.
    const std::size_t stored_end = get_u32(bytes, kRecordsEndOffset);
    // A record end outside the header-to-size range counts as 0, so the scan ends at the first
    // break and skips no damage.
    const std::size_t limit =
        stored_end >= kStoreHeaderSize && stored_end <= bytes.size() ? stored_end : 0;
    std::size_t at = kStoreHeaderSize;
    for (;;) {
        // Good records are taken back to back; the first one that fails ends this run.
        while (at < bytes.size() && bytes[at] == kStoreTagFile) {
            StoreRecord record;
            if (!parse_record(bytes, at, record)) {
                break;
            }
            at += record.size;
            parsed.records.push_back(std::move(record));
        }
        // Past the record end there is nothing to skip to.
        if (at >= limit) {
            break;
        }
        const std::size_t next = next_good_record(bytes, at + 1, limit);
        // Every byte jumped over counts as damage. Example: a bad record at 900 with the next good
        // one at 1040 adds 140.
        parsed.damaged_bytes += next - at;
        at = next;
    }
    // Even without a skip, a scan that stops short of or beyond stored_end marks the store as
    // damaged, by one byte.
    if (at != stored_end && parsed.damaged_bytes == 0) {
        parsed.damaged_bytes = 1; // the records and the header's record end disagree
    }
    parsed.records_end = at;
    // parse_sections compares the end with stored_end again, so sections after skipped damage are
    // still read when the scan met the header's end.
    parse_sections(bytes, at, parsed);
    return parsed;
}

std::vector<std::uint8_t> build_settings_store(Bytes existing, const StoreSettings& settings,
                                               const FileList& list, std::uint32_t now) {
    // Parsed with empty defaults: only the header's validity and the records are used, and the
    // settings written come from `settings`.
    const ParsedStore parsed = parse_settings_store(existing, StoreSettings{});
    std::vector<std::uint8_t> out;
    if (parsed.header_valid) {
        // A valid header is copied byte for byte, so the fields not written below keep the old
        // store's values.
        out.assign(existing.begin(), existing.begin() + kStoreHeaderSize);
    } else {
        out = fresh_header();
    }
    // With an empty list the header settings stay as they were.
    if (!list.entries.empty()) {
        put_header_settings(out.data(), settings);
    }

    std::vector<bool> done(list.entries.size(), false);
    // The index of the first entry not yet written that has the stored bits and this name, or the
    // list size for none.
    auto wanted = [&](const std::string& name) -> std::size_t {
        for (std::size_t i = 0; i < list.entries.size(); ++i) {
            const FileEntry& entry = list.entries[i];
            if (!done[i] && (entry.positions.state.flags & kStateStored) == kStateStored &&
                entry.name == name) {
                return i;
            }
        }
        return list.entries.size();
    };
    // Records of files not edited now stay as they are. A later record of a name already
    // seen is never read (the first one counts), so the rewrite leaves it out: that keeps a
    // store from growing with dead records, and drops nothing a reader could find.
    std::unordered_set<std::string_view> seen;
    seen.reserve(parsed.records.size());
    for (const StoreRecord& record : parsed.records) {
        if (!seen.insert(record.name).second) {
            continue;
        }
        const std::size_t index = wanted(record.name);
        if (index < list.entries.size()) {
            append_record(out, list.entries[index], now);
            done[index] = true;
        } else {
            // The records of names not stored now are copied raw, tag byte included.
            out.insert(out.end(), existing.begin() + static_cast<std::ptrdiff_t>(record.offset),
                       existing.begin() + static_cast<std::ptrdiff_t>(record.offset + record.size));
        }
    }
    for (std::size_t i = 0; i < list.entries.size(); ++i) {
        const FileEntry& entry = list.entries[i];
        // Stored entries whose name had no record are appended here, each only when find_entry
        // maps its name to this very entry.
        if (!done[i] && (entry.positions.state.flags & kStateStored) == kStateStored &&
            is_storable_name(entry.name) && find_entry(list, entry.name) == &entry) {
            append_record(out, entry, now);
            done[i] = true;
        }
    }
    // The record end is set after every record and before the sections, where parse_sections
    // expects it.
    put_u32(out.data() + kRecordsEndOffset, static_cast<std::uint32_t>(out.size()));

    // A count that does not fit the 16-bit field would misplace the history: store none.
    const std::size_t learn_count = settings.learn_items.size();
    // A count of zero or above kStoreMaxLearnItems writes 0 and no learn tag.
    if (learn_count >= 1 && learn_count <= kStoreMaxLearnItems) {
        put_u16(out.data() + kLearnCountOffset, static_cast<std::uint16_t>(learn_count));
        out.push_back(kStoreTagLearn);
        for (std::int16_t item : settings.learn_items) {
            std::uint8_t bytes[2];
            put_u16(bytes, static_cast<std::uint16_t>(item));
            out.insert(out.end(), bytes, bytes + 2);
        }
    } else {
        put_u16(out.data() + kLearnCountOffset, 0);
    }

    std::size_t written = 0;
    for (const std::string& text : settings.history) {
        // At most kStoreMaxHistory texts, the same bound the parser reads; invalid texts are
        // skipped and not counted.
        if (written == kStoreMaxHistory) {
            break;
        }
        if (!is_valid_history_text(text)) {
            continue;
        }
        std::uint8_t head[3] = {kStoreTagHistory, 0, 0};
        put_u16(head + 1, static_cast<std::uint16_t>(text.size()));
        out.insert(out.end(), head, head + 3);
        out.insert(out.end(), text.begin(), text.end());
        ++written;
    }
    return out;
}

} // namespace ko::files
