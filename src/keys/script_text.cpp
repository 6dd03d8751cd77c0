/*
 * Finds how a script file is encoded and gives back its text as UTF-8. script_form checks for a
 * UTF-8 mark, then the two UTF-16 marks, then the unmarked UTF-16 pattern of zero bytes.
 * decode_script_text strips any mark and sends UTF-16 to decode_utf16, which joins surrogate pairs
 * and re-encodes each code point through append_utf8. Plain bytes pass through unchecked, so
 * invalid UTF-8 is not refused here.
 */
#include "keys/script_text.hpp"

#include <cerrno>

#include <cstdint>

namespace ko::keys {

namespace {

bool starts_with(std::string_view bytes, std::string_view mark) {
    return bytes.substr(0, mark.size()) == mark;
}

// Every byte at an even (`odd` false) or odd offset is 0, and one of them is next to a line
// end: text of one byte per character written as two.
bool zero_every_second(std::string_view bytes, bool odd) {
    // Fewer than two bytes, or an odd count, cannot be text of two bytes per character.
    if (bytes.size() < 2 || bytes.size() % 2 != 0) return false;
    bool line_end = false;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const char zero = bytes[odd ? i + 1 : i];
        const char c = bytes[odd ? i : i + 1];
        // The other byte must be nonzero, so a run of zero bytes never counts. For example
        // "a\0\r\0" with odd true has zeros at offsets 1 and 3 and a line end, and is taken as
        // little-endian.
        if (zero != '\0' || c == '\0') return false;
        line_end = line_end || c == '\r' || c == '\n';
    }
    return line_end;
}

// Writes one to four bytes by range: 0xE9 is below 0x800, giving 0xC0|(0xE9>>6) = 0xC3, then
// 0x80|(0xE9&0x3F) = 0xA9.
void append_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

ScriptText decode_utf16(std::string_view bytes, bool big_endian) {
    ScriptText decoded;
    // The partial text is cleared, so a failed decode carries only the error and its reason.
    const auto refuse = [&decoded](const char* reason) {
        decoded.error = EILSEQ;
        decoded.message = reason;
        decoded.text.clear();
        return decoded;
    };
    if (bytes.size() % 2 != 0) return refuse("UTF-16 text of an odd number of bytes");
    const auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<std::uint32_t>(big_endian ? (a << 8) | b : (b << 8) | a);
    };
    std::string& text = decoded.text;
    text.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        std::uint32_t c = unit(i);
        if (c >= 0xDC00 && c <= 0xDFFF) return refuse("UTF-16 text with a lone low surrogate");
        if (c >= 0xD800 && c <= 0xDBFF) {
            // The low unit is read only when both of its bytes are present; otherwise low stays 0
            // and the pair is refused.
            const std::uint32_t low = i + 3 < bytes.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return refuse("UTF-16 text with a lone high surrogate");
            // For D83D followed by DE00: 0x10000 + (0x3D<<10) + 0x200 = 0x1F600. The extra 2 skips
            // the low unit, which the loop step would otherwise read again.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            i += 2;
        }
        append_utf8(text, c);
    }
    return decoded;
}

} // namespace

ScriptForm script_form(std::string_view bytes) {
    // Marks are tested before the zero pattern, so a marked file is recognised even when its bytes
    // would not pass that test.
    if (starts_with(bytes, "\xEF\xBB\xBF")) return ScriptForm::Utf8Marked;
    if (starts_with(bytes, "\xFF\xFE")) return ScriptForm::Utf16Le;
    if (starts_with(bytes, "\xFE\xFF")) return ScriptForm::Utf16Be;
    if (zero_every_second(bytes, true)) return ScriptForm::Utf16Le;
    if (zero_every_second(bytes, false)) return ScriptForm::Utf16Be;
    return ScriptForm::Plain;
}

ScriptText decode_script_text(std::string_view bytes) {
    ScriptText plain;
    switch (script_form(bytes)) {
    case ScriptForm::Plain:
        plain.text.assign(bytes);
        break;
    case ScriptForm::Utf8Marked:
        plain.text.assign(bytes.substr(3));
        break;
    case ScriptForm::Utf16Le:
        // A file recognised by the zero pattern has no mark and is decoded from its first byte; a
        // marked one from just after the mark.
        return decode_utf16(starts_with(bytes, "\xFF\xFE") ? bytes.substr(2) : bytes, false);
    case ScriptForm::Utf16Be:
        return decode_utf16(starts_with(bytes, "\xFE\xFF") ? bytes.substr(2) : bytes, true);
    }
    return plain;
}

} // namespace ko::keys
