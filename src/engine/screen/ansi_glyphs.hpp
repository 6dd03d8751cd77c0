#pragma once
// The bytes of a text are shown in the ANSI code page (Windows-1252). A terminal wants UTF-8.

#include <cstdint>
#include <string>
#include <string_view>

namespace ko::engine {

// The UTF-8 form of one byte as a terminal shows it: ASCII as itself, 80h–FFh through the
// Windows-1252 table, control characters and the unassigned bytes as "?".
std::string_view cp1252_to_utf8(std::uint8_t byte);

} // namespace ko::engine
