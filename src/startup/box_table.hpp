#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "startup/startup_options.hpp"

namespace ko::startup {

using BoxTable = std::array<std::uint8_t, kBoxPieceCount>;

// Applies the lines of a "boxtable.set" text to the table: "KEYWORD value" lines, where the
// value is one character or a backslash and a number; other lines leave the table alone.
void parse_box_table(std::string_view text, BoxTable& table);

// Reads the file and applies it; a missing or unreadable file leaves the table unchanged.
void read_box_table_file(const std::string& path, BoxTable& table);

} // namespace ko::startup
