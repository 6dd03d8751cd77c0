/*
 * Rewrites text so a terminal shows it literally: printable ASCII and well-formed UTF-8 characters
 * outside the C1 range are copied unchanged, while other control bytes, C1 characters and bytes
 * that start no valid sequence become "\xHH" through append_escaped.
 */
#include "platform/shown_bytes.hpp"

#include <cstdio>

#include "platform/utf8.hpp"

namespace ko::platform {

namespace {

void append_escaped(std::string& out, unsigned char byte) {
    // Five bytes hold a backslash, "x", two hex digits and the NUL, because a byte never exceeds
    // FFh.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
}

} // namespace

std::string escape_control_bytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte < 0x7F) {
            out += static_cast<char>(byte);
            ++i;
            continue;
        }
        std::size_t length = 0;
        // A byte below 80h reaching here is a control character, so ch stays 0 and length 0, and
        // that single byte is escaped.
        const char32_t ch = byte >= 0x80 ? decode_utf8(text, i, length) : 0;
        // A C1 character is escaped byte by byte, so U+0085 (C2h 85h) becomes "\xC2\x85".
        if (length == 0 || (ch >= 0x80 && ch <= 0x9F)) {
            const std::size_t count = length == 0 ? 1 : length;
            for (std::size_t k = 0; k < count; ++k)
                append_escaped(out, static_cast<unsigned char>(text[i + k]));
            i += count;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

} // namespace ko::platform
