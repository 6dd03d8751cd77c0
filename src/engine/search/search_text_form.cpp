/*
 * Converts typed prompt answers and escape-decoded bytes between UTF-8 and Windows-1252 forms.
 * typed_text_in_form picks its path by what the typed text is: ASCII passes unchanged. For a UTF-8
 * target, valid UTF-8 is kept and other bytes go through whole_characters. For an 8-bit target,
 * invalid UTF-8 is taken as Windows-1252 already, and each code point of valid UTF-8 is mapped to
 * its byte.
 */
#include "engine/search/search_text_form.hpp"

#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::engine {

bool typed_text_in_form(std::string_view typed, bool utf8, std::string& out, char32_t& refused) {
    out.clear();
    if (platform::is_ascii(typed)) {
        out.assign(typed);
        return true;
    }
    const bool typed_utf8 = platform::is_valid_utf8(typed);
    if (utf8) {
        out = typed_utf8 ? std::string(typed) : whole_characters(typed);
        return true;
    }
    if (!typed_utf8) {
        out.assign(typed);
        return true;
    }
    // A negative byte from cp1252_byte means none exists; out is cleared so the caller never gets
    // part of the text.
    for (std::size_t i = 0; i < typed.size();) {
        std::size_t length = 0;
        const char32_t ch = platform::code_point_at(typed, i, length);
        const int byte = platform::cp1252_byte(ch);
        if (byte < 0) {
            refused = ch;
            out.clear();
            return false;
        }
        out += static_cast<char>(byte);
        i += length;
    }
    return true;
}

std::string whole_characters(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::size_t length = 1;
        // A length of 0 from decode_utf8 means no valid character begins here, so the byte alone
        // is re-encoded as the UTF-8 form of its Windows-1252 character.
        if (byte >= 0x80) platform::decode_utf8(bytes, i, length);
        if (byte >= 0x80 && length == 0) {
            platform::append_utf8(out, platform::cp1252_code_point(byte));
            ++i;
            continue;
        }
        out.append(bytes.substr(i, length));
        i += length;
    }
    return out;
}

std::string cut_at_character(std::string_view text, std::size_t bytes) {
    if (text.size() <= bytes) return std::string(text);
    if (platform::is_valid_utf8(text)) {
        // Steps back over continuation bytes (10xxxxxx) so the cut falls before a lead byte. For
        // example, "aé" cut at 2 bytes sees byte 2 as the second byte of é and ends as "a".
        // Invalid UTF-8 is cut at the plain count.
        while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80)
            --bytes;
    }
    return std::string(text.substr(0, bytes));
}

std::string eight_bit_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            platform::append_utf8(out, platform::cp1252_code_point(byte));
        }
    }
    return out;
}

} // namespace ko::engine
