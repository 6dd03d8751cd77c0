/*
 * Converts text between the terminal's UTF-8 and the editor's Windows-1252 bytes, and builds the
 * OSC 52 clipboard sequence. utf8_to_cp1252 walks the text with utf8_sequence_at, which rests on
 * utf8_sequence_length, and looks each sequence up through cp1252_from_utf8. Both directions rely
 * on cp1252_to_utf8 for the UTF-8 form of a high byte.
 */
#include "frontend/term/terminal_text.hpp"

#include "engine/screen/ansi_glyphs.hpp"

namespace ko::term {

using namespace ko::engine;

int utf8_sequence_length(unsigned char lead) {
    // Lead bytes C0h and C1h and those from F5h up begin no sequence here; C3h, for example, gives
    // 2.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

std::size_t utf8_sequence_at(std::string_view text) {
    if (text.empty()) return 0;
    const auto length =
        static_cast<std::size_t>(utf8_sequence_length(static_cast<unsigned char>(text[0])));
    if (length == 0 || text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return 0;
    return length;
}

int cp1252_from_utf8(std::string_view sequence) {
    if (sequence.size() < 2) return -1;
    // A linear search over the 128 high bytes that returns the first one whose UTF-8 form equals
    // the sequence.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string_view shown = cp1252_to_utf8(static_cast<std::uint8_t>(byte));
        // The unassigned bytes show as "?", which no sequence of two or more bytes equals.
        if (shown == sequence) return byte;
    }
    return -1;
}

std::string utf8_to_cp1252(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = utf8_sequence_at(text.substr(i));
        if (length == 0) {
            // A lone E9h, or C3h followed by an ASCII letter, is copied unchanged.
            out += text[i++];
            continue;
        }
        const int byte = cp1252_from_utf8(text.substr(i, length));
        out += byte < 0 ? '?' : static_cast<char>(byte);
        i += length;
    }
    return out;
}

std::string cp1252_text_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            out += cp1252_to_utf8(byte);
    }
    return out;
}

std::string osc52_sequence(std::string_view text) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out = "\x1b]52;c;";
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned a = static_cast<unsigned char>(text[i]);
        const unsigned b = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const unsigned c = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        // Three bytes make 24 bits, which are read as four 6-bit digits. Missing bytes count as
        // zero and their digits become "=", so "Ma" gives "TWE=".
        const unsigned triple = (a << 16) | (b << 8) | c;
        out += kDigits[(triple >> 18) & 63];
        out += kDigits[(triple >> 12) & 63];
        out += i + 1 < text.size() ? kDigits[(triple >> 6) & 63] : '=';
        out += i + 2 < text.size() ? kDigits[triple & 63] : '=';
        i += 3;
    }
    out += "\x07";
    return out;
}

} // namespace ko::term
