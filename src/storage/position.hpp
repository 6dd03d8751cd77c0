#pragma once
#include <cstdint>

namespace ko::storage {

// A place in a text: line and column are 1-based; column -1 means the whole line and
// line 0 means unset. Stored in nine bytes (line, column, flags) by the settings store.
struct Position {
    std::int32_t line = 0;
    std::int32_t column = 0;
    std::uint8_t flags = 0; // bit 0: the position was taken in hex mode
};

constexpr std::uint8_t kHexPosition = 1;

inline bool operator==(const Position& a, const Position& b) {
    return a.line == b.line && a.column == b.column && a.flags == b.flags;
}

} // namespace ko::storage
