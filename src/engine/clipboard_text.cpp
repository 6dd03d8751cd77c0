/*
 * Converts text between the Windows-1252 bytes the texts hold and the UTF-8 or UTF-16LE the
 * clipboard uses, and rewrites line ends. Bytes above 7Fh go through the platform table and are
 * encoded by append_utf8. The other way, decode_utf8 reads each non-ASCII sequence and the table
 * maps it back. The UTF-16LE path reuses decode_utf8 for a paste in binary mode. No state is
 * shared, so the functions can be called in any order.
 */
#include "engine/clipboard_text.hpp"

#include "platform/cp1252.hpp"

namespace ko::engine {

namespace {

// Writes a code point as one to four UTF-8 bytes. For example, 20ACh gives E2h, then
// 80h|((20ACh>>6)&3Fh) = 82h, then 80h|2Ch = ACh.
void append_utf8(std::string& out, char32_t ch) {
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
}

// Decodes the UTF-8 character at `i`; its length in `length`, 0 when the bytes are none.
char32_t decode_utf8(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Only the leads C2h–DFh, E0h–EFh and F0h–F4h start a sequence. A continuation byte (80h–BFh),
    // C0h, C1h and F5h and up give length 0.
    length = lead >= 0xC2 && lead <= 0xDF   ? 2
             : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                            : 0;
    // A sequence cut off by the end of the text also reports length 0, so callers pass its lead
    // byte through.
    if (length == 0 || i + length > text.size()) {
        length = 0;
        return 0;
    }
    // 7Fh >> length keeps the lead's payload bits: 1Fh, 0Fh or 07h. For C3h A9h: 03h, then
    // (3<<6)|29h = E9h.
    char32_t ch = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return 0;
        }
        ch = (ch << 6) | (next & 0x3F);
    }
    return ch;
}

} // namespace

std::string cp1252_bytes_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            append_utf8(out, platform::cp1252_code_point(byte));
        }
    }
    return out;
}

std::string utf8_to_cp1252_bytes(std::string_view utf8, bool& all_ansi) {
    std::string out;
    out.reserve(utf8.size());
    // i moves by a whole ASCII run, one undecodable byte, or a character's full length, so every
    // byte is consumed exactly once.
    for (std::size_t i = 0; i < utf8.size();) {
        // ASCII goes over a run at a time.
        std::size_t ascii = i;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80)
            ++ascii;
        out.append(utf8.substr(i, ascii - i));
        i = ascii;
        if (i >= utf8.size()) break;
        std::size_t length = 0;
        const char32_t ch = decode_utf8(utf8, i, length);
        if (length == 0) {
            // The single byte is copied as is, and scanning resumes at the next byte.
            out += utf8[i++];
            continue;
        }
        const int mapped = platform::cp1252_byte(ch);
        // all_ansi is only ever cleared here, so the caller must set it to true beforehand.
        if (mapped < 0) all_ansi = false;
        out += mapped < 0 ? '?' : static_cast<char>(mapped);
        i += length;
    }
    return out;
}

std::string utf8_to_utf16le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto unit = [&out](char32_t u) {
        // The low byte is written first, which gives little-endian order.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        // An ASCII byte skips decoding, so length stays 0 and it takes the single-unit path below
        // together with undecodable bytes.
        const char32_t ch = byte < 0x80 ? byte : decode_utf8(utf8, i, length);
        if (byte < 0x80 || length == 0) {
            unit(byte);
            ++i;
            continue;
        }
        // Characters above FFFFh become a surrogate pair. For 1F600h: F600h>>10 = 3Dh gives D83Dh,
        // and F600h&3FFh = 200h gives DE00h.
        if (ch >= 0x10000) {
            unit(0xD800 + ((ch - 0x10000) >> 10));
            unit(0xDC00 + ((ch - 0x10000) & 0x3FF));
        } else {
            unit(ch);
        }
        i += length;
    }
    return out;
}

std::string with_line_ends(std::string_view text, std::string_view eol) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string_view::npos) {
            out.append(text.substr(start));
            break;
        }
        // A CR right before the LF is dropped with it, while a lone CR stays. With eol "\r\n",
        // "a\r\nb\n" becomes "a\r\nb\r\n". A last piece without LF gets no eol, and empty text
        // gives an empty string.
        const std::size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
        out.append(text.substr(start, end - start));
        out.append(eol);
        start = lf + 1;
    }
    return out;
}

} // namespace ko::engine
