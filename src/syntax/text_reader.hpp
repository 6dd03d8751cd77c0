#pragma once
// How the parser reads a text: in pieces, from any byte offset, so that the text need not be
// one block of memory.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ko::syntax {

// The bytes of the text from `offset` on: at least one byte while `offset` is before the end,
// nothing at the end. The view stays valid until the next call.
using TextReader = std::function<std::string_view(std::uint32_t offset)>;

// A reader of a text held in one block; `text` must outlive the reader.
inline TextReader reader_of(std::string_view text) {
    return [text](std::uint32_t offset) {
        return offset < text.size() ? text.substr(offset) : std::string_view();
    };
}

// The bytes [start, end) of a text through its reader.
inline std::string read_bytes(const TextReader& reader, std::uint32_t start, std::uint32_t end) {
    std::string bytes;
    while (start < end) {
        const std::string_view piece = reader(start);
        if (piece.empty()) break;
        const std::size_t take = std::min<std::size_t>(piece.size(), end - start);
        bytes.append(piece.substr(0, take));
        start += static_cast<std::uint32_t>(take);
    }
    return bytes;
}

} // namespace ko::syntax
