/*
 * Keeps the file list in most-recently-used order together with the positions stored for each
 * file. enter_name brings a name to entry 0, and store_current_position then writes the current
 * window's values into that entry. mark_on_disk sets the on-disk bit after a read or save
 * succeeds, so an entry gains both bits of kStateStored. The switch_position_mode overloads
 * cascade from the list down to each single Position, clearing whatever was taken in the other
 * mode.
 */
#include "files/file_list.hpp"

#include <algorithm>

namespace ko::files {

// Linear search with exact comparison: two spellings of one file are separate entries.
FileEntry* find_entry(FileList& list, std::string_view name) {
    for (FileEntry& entry : list.entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

const FileEntry* find_entry(const FileList& list, std::string_view name) {
    for (const FileEntry& entry : list.entries) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

bool enter_name(FileList& list, std::string_view name, const FilePositions& current, bool opened) {
    auto found = std::find_if(list.entries.begin(), list.entries.end(),
                              [name](const FileEntry& entry) { return entry.name == name; });
    // For entries A B C D and the name C, the rotate gives C A B D.
    if (found != list.entries.end()) {
        // Rotate keeps the order of the entries in front of it, one place further back.
        std::rotate(list.entries.begin(), found, found + 1);
        if (opened) {
            list.entries.front().positions.state.flags |= kStateOpened;
        }
        // The existing entry keeps its stored positions; `current` is not used.
        return false;
    }
    FileEntry entry;
    entry.name = std::string(name);
    entry.positions = current;
    // Flags are overwritten, so no hex or on-disk bit is carried over from `current`.
    entry.positions.state.flags = opened ? kStateOpened : 0;
    list.entries.insert(list.entries.begin(), std::move(entry));
    return true;
}

void store_current_position(FileList& list, const FilePositions& current, bool hex_mode) {
    if (list.entries.empty()) {
        return;
    }
    FilePositions& stored = list.entries.front().positions;
    // Only the opened and on-disk bits survive; the old hex bit is replaced by the one `hex_mode`
    // gives.
    const std::uint8_t kept = stored.state.flags & kStateStored;
    stored = current;
    stored.state.flags = static_cast<std::uint8_t>(kept | (hex_mode ? kStateHex : 0));
    if (!hex_mode && current.state.row == 0 && current.state.column == 0) {
        // A window without a cursor has nothing worth restoring but its view.
        stored.markers = {};
        stored.block_begin = {};
        stored.block_end = {};
    }
}

bool mark_on_disk(FileList& list, std::string_view name) {
    FileEntry* entry = find_entry(list, name);
    if (entry == nullptr) {
        // An unknown name is not added.
        return false;
    }
    entry->positions.state.flags |= kStateOnDisk;
    return true;
}

void switch_position_mode(Position& position, bool hex) {
    const bool is_hex = (position.flags & storage::kHexPosition) != 0;
    if (is_hex != hex) {
        // A text-mode position switched to hex becomes all zero with only kHexPosition set; a
        // position already in the target mode is left untouched.
        position = {};
        position.flags = hex ? storage::kHexPosition : 0;
    }
}

void switch_position_mode(FileState& state, bool hex) {
    const bool is_hex = (state.flags & kStateHex) != 0;
    if (is_hex != hex) {
        // The opened and on-disk bits are kept so that the entry still qualifies for the settings
        // store.
        const std::uint8_t kept = state.flags & kStateStored;
        state = {};
        state.flags = static_cast<std::uint8_t>(kept | (hex ? kStateHex : 0));
    }
}

void switch_position_mode(FilePositions& positions, bool hex) {
    switch_position_mode(positions.state, hex);
    for (Position& marker : positions.markers) {
        switch_position_mode(marker, hex);
    }
    switch_position_mode(positions.block_begin, hex);
    switch_position_mode(positions.block_end, hex);
    // last_change is switched too, although only memory holds it.
    switch_position_mode(positions.last_change, hex);
}

void switch_position_mode(FileList& list, bool hex) {
    for (FileEntry& entry : list.entries) {
        switch_position_mode(entry.positions, hex);
    }
}

} // namespace ko::files
