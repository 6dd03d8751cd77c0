#pragma once
// Learn files: the learn buffer's items one after the other as 16-bit little-endian values,
// without a header, so a file of N items is 2N bytes long.
//
// A typed character that Windows-1252 has no byte for takes two items: kLearnCharacterHigh +
// (code point >> 12), then kLearnCharacterLow + (code point & 0xFFF). Both lie in the range
// of mouse results, which a player that does not know them skips, and no item of a file
// written before has these values in this order, so older files read as they always did.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/outcome.hpp"

namespace ko::files {

// Largest learn file read: a bigger one is refused rather than read into memory.
constexpr std::size_t kMaxLearnFileBytes = 32u << 20;

constexpr std::int16_t kLearnCharacterHigh = 0x0E00; // … 0x0F0F
constexpr std::int16_t kLearnCharacterLow = 0x1000;  // … 0x1FFF

// The two items of a typed character beyond Windows-1252 (code point `ch`).
std::array<std::int16_t, 2> learn_character_items(char32_t ch);
// The code point of the pair of items at `items[i]`, or −1 when no pair begins there.
long learn_character_at(const std::vector<std::int16_t>& items, std::size_t i);

// The bytes of a learn file holding `items`.
std::string encode_learn_items(const std::vector<std::int16_t>& items);
// The items of learn-file bytes; a last odd byte is left out.
std::vector<std::int16_t> decode_learn_items(std::string_view bytes);

// True when `bytes` have the shape of a learn file as LEARN_W writes it: an even length of at
// least two, and every item a typed character (1 … 255, high byte 0x00; or a pair of items
// as above, high bytes 0x0E or 0x0F and then 0x10 … 0x1F) or a command (0 … 511 negated,
// high byte 0xFF or 0xFE). Text has ordinary characters at every second position, so it
// never has this shape unless it is two bytes long.
bool has_learn_file_shape(std::string_view bytes);

// True when `items` hold no command, only typed characters (and mouse results, which playback
// skips): nothing of them can fail, so played over a file they would type for ever.
bool learn_items_only_type(const std::vector<std::int16_t>& items);

// A learn file read: its items, or (failed()) why it was not read, for the message line.
struct [[nodiscard]] LearnFileRead : platform::Outcome {
    std::vector<std::int16_t> items; // filled only when the read worked
    bool odd_byte = false;           // the file ended in half an item, which was left out
};

// Reads learn file `path` whole. A directory (EISDIR), a FIFO or device (kNotRegularError),
// a file above kMaxLearnFileBytes (EFBIG) or an empty file (ENODATA) is refused with a
// message; nothing is changed then.
LearnFileRead read_learn_file(const std::string& path);

// Creates or truncates `path` (owner read and write) and writes `items`. Every write is
// checked: a failure carries the errno and the write error for the message line. A file left
// short by a failed write is removed, so no cut-off macro stays behind.
platform::Outcome write_learn_file(const std::string& path, const std::vector<std::int16_t>& items);

} // namespace ko::files
