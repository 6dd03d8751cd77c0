#pragma once
// The file list: every file the user asked to edit in this run, most recently used first,
// with the view, cursor, markers, block and last change the program remembers for it.
// Entry 0 describes the current window. Names are compared byte for byte; callers enter
// full path names (full_path_name of files/file_identity.hpp: absolute, lexically normal, links
// not resolved) and leave device names such as "a:" as they are.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/position.hpp"

namespace ko::files {

using ko::storage::Position;

constexpr int kMarkerCount = 10;

// Bits of FileState::flags.
constexpr std::uint8_t kStateHex = 1; // the positions were taken in hex mode
constexpr std::uint8_t kStateOpened =
    2; // opened in this run (or its record read for an opened file)
constexpr std::uint8_t kStateOnDisk = 4; // the file exists on disk (it was read or saved)
// Only entries with both bits are written to the settings store.
constexpr std::uint8_t kStateStored = kStateOpened | kStateOnDisk;

// The view of a window over its file (17 bytes in the settings store).
// The cursor stands on line top + row and column left + column.
struct FileState {
    std::int32_t top = 0;  // lines above the window
    std::int32_t row = 0;  // cursor row within the view, from 1; row and column 0: no saved cursor
    std::int32_t left = 0; // columns scrolled off
    std::int32_t column = 0; // cursor column within the view, from 1
    std::uint8_t flags = 0;  // kState* bits
};

// The cursor line and column of a view, and a view made from the engine's top, left and
// absolute cursor line and column (the window record's form).
inline std::int32_t cursor_line(const FileState& state) {
    return state.top + state.row;
}
inline std::int32_t cursor_column(const FileState& state) {
    return state.left + state.column;
}
inline FileState view_state(std::int32_t top, std::int32_t left, std::int32_t line,
                            std::int32_t column) {
    return FileState{top, line - top, left, column - left, 0};
}

// What the program remembers of one file; also what the engine hands over for the current
// window (save_view) and takes back (load_view).
struct FilePositions {
    FileState state;
    std::array<Position, kMarkerCount> markers{}; // markers 0-9
    Position block_begin;
    Position block_end;   // column -1: to the end of the line
    Position last_change; // kept in memory only; the settings store does not hold it
};

struct FileEntry {
    std::string name; // full path name as entered
    FilePositions positions;
};

// Most recently used first.
struct FileList {
    std::vector<FileEntry> entries;
};

inline bool operator==(const FileState& a, const FileState& b) {
    return a.top == b.top && a.row == b.row && a.left == b.left && a.column == b.column &&
           a.flags == b.flags;
}
inline bool operator==(const FilePositions& a, const FilePositions& b) {
    return a.state == b.state && a.markers == b.markers && a.block_begin == b.block_begin &&
           a.block_end == b.block_end && a.last_change == b.last_change;
}

// The entry whose name is exactly `name`, or null.
FileEntry* find_entry(FileList& list, std::string_view name);
const FileEntry* find_entry(const FileList& list, std::string_view name);

// Moves `name` to the front of the list, adding it when missing. A name already present keeps
// its entry (and gets kStateOpened when `opened`); a new entry starts from `current` with
// flags 0 (plus kStateOpened when `opened`). Returns true when the entry is new.
bool enter_name(FileList& list, std::string_view name, const FilePositions& current, bool opened);

// Copies the current window's values into entry 0 (nothing without entries). The mode bit of
// the state follows `hex_mode`; kStateOpened and kStateOnDisk stay as they were. In text
// mode a cursor row and column of 0 store cleared markers and block instead.
void store_current_position(FileList& list, const FilePositions& current, bool hex_mode);

// Sets kStateOnDisk on the entry of `name` (after a successful read or save); false when the
// name is not in the list.
bool mark_on_disk(FileList& list, std::string_view name);

// Clears every position (and view) whose hex bit differs from the new mode and gives it the
// new mode bit: positions from text mode are not carried into hex mode or back.
void switch_position_mode(Position& position, bool hex);
void switch_position_mode(FileState& state, bool hex);
void switch_position_mode(FilePositions& positions, bool hex);
void switch_position_mode(FileList& list, bool hex);

} // namespace ko::files
