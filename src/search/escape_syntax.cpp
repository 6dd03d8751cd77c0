/*
 * Turns typed backslash escapes into the bytes they name, in one left-to-right pass. Each escape
 * form consumes its own count of characters. Separately, it rewrites control bytes into the
 * ESC-prefixed form used by the escape display mode.
 */
#include "search/escape_syntax.hpp"

namespace ko::search {

namespace {

constexpr char kEsc = 27;

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_octal(char c) {
    return c >= '0' && c <= '7';
}
bool is_decimal(char c) {
    return c >= '0' && c <= '9';
}

// The byte of a one-letter escape, or −1.
int letter_escape(char c) {
    switch (c) {
    case 'r':
        return 13;
    case 'n':
        return 10;
    case 'b':
        return 8;
    case 'f':
        return 12;
    case 't':
        return 9;
    case 'v':
        return 11;
    case 'a':
        return 7;
    case '\\':
        return '\\';
    default:
        return -1;
    }
}

} // namespace

std::string decode_escapes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        // A backslash that is the last character is kept as an ordinary byte.
        if (c != '\\' || i + 1 >= text.size()) {
            bytes.push_back(c);
            ++i;
            continue;
        }
        const char next = text[i + 1];
        if (const int value = letter_escape(next); value >= 0) {
            bytes.push_back(static_cast<char>(value));
            i += 2;
        } else if (next == 'x' || next == 'X') {
            std::size_t at = i + 2;
            int value = 0;
            // The bound at < i + 4 allows at most two hex digits: "\x414" gives 41h and then "4".
            while (at < text.size() && at < i + 4 && hex_value(text[at]) >= 0) {
                value = value * 16 + hex_value(text[at]);
                ++at;
            }
            // No digit: the backslash is dropped and the "x" or "X" is kept as typed; `i` then
            // moves past it.
            if (at == i + 2) {
                bytes.push_back(next);
            } else {
                bytes.push_back(static_cast<char>(value));
            }
            i = at;
        } else if (next == '0') {
            std::size_t at = i + 2;
            int value = 0;
            // Up to three octal digits follow the "0": "\0101" gives 65. The mask keeps the low
            // byte, so "\0777" (511) gives FFh.
            while (at < text.size() && at < i + 5 && is_octal(text[at])) {
                value = value * 8 + (text[at] - '0');
                ++at;
            }
            if (at == i + 2) {
                // A "\0" followed by no octal digit stays as both characters.
                bytes.append(text.substr(i, 2));
            } else {
                bytes.push_back(static_cast<char>(value & 0xFF));
            }
            i = at;
        } else if (is_decimal(next)) {
            // Starts at i + 1, so `next` is the first of up to three decimal digits: "\101" gives
            // byte 101, and "\300" gives 300 % 256 = 44.
            std::size_t at = i + 1;
            int value = 0;
            while (at < text.size() && at < i + 4 && is_decimal(text[at])) {
                value = value * 10 + (text[at] - '0');
                ++at;
            }
            bytes.push_back(static_cast<char>(value % 256));
            i = at;
        } else {
            // Only the backslash is consumed, so the following character is read normally on the
            // next turn.
            bytes.push_back('\\');
            ++i;
        }
    }
    return bytes;
}

std::string escape_display_form(std::string_view bytes) {
    std::string stored;
    stored.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // Adding 64 moves a control byte into the printable range: tab (9) becomes ESC and "I"
        // (73), and byte 0 becomes ESC and "@".
        if (byte < 32) {
            stored.push_back(kEsc);
            stored.push_back(static_cast<char>(byte + 64));
        } else {
            stored.push_back(c);
        }
    }
    return stored;
}

} // namespace ko::search
