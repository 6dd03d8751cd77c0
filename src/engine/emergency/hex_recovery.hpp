#pragma once
// The offer of a newer emergency copy when the hex editor opens a file (under the name ya, or
// F3 P there). The hex editor shows one file at a time, so there is no "both" here: recover
// puts the copy's bytes in place of the file's as held edits (a replaced file, saved safely
// by Ctrl+S and undone by F6 U), delete removes the copy and its log line, ignore goes on.

#include "hex/hex_editor.hpp"

namespace ko::engine {

// Copies larger than this are not taken into memory: the user is told to open the copy.
constexpr std::uint64_t kLargestHexRecovery = 64u << 20;

// Asks about the newest copy of the file `hex` shows, when the emergency log holds one that
// is newer than the file.
void offer_hex_recovery(hex::HexEditor& hex);

} // namespace ko::engine
