/*
 * Converts between UTF-8 file names and Windows-1252 text one character at a time, through the
 * shared UTF-8 and code-page helpers.
 */
#include "platform/file_name_text.hpp"

#include <cstdint>

#include "platform/cp1252.hpp"
#include "platform/utf8.hpp"

namespace ko::platform {

std::string file_name_to_text(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 0;
        const char32_t code = decode_utf8(name, i, length);
        // A zero length marks a byte that starts no well-formed sequence: it is copied unchanged
        // and the scan moves on by one byte.
        if (length == 0) {
            out += name[i++];
            continue;
        }
        const int byte = cp1252_byte(code);
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += length;
    }
    return out;
}

std::string file_name_from_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
        append_utf8(out, cp1252_code_point(static_cast<std::uint8_t>(c)));
    return out;
}

} // namespace ko::platform
