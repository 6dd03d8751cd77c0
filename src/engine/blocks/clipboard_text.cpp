/*
 * Converts text between the editor's byte forms and clipboard Unicode. It covers Windows-1252
 * bytes to UTF-8 and back, counting the characters that have no byte, repairing malformed UTF-8,
 * building UTF-16LE and rewriting line ends. Each function makes one pass over its input and
 * shares no state. decode_utf8 reports length 0 for a byte that begins no sequence, and every loop
 * then moves on by a single byte.
 */
#include "engine/blocks/clipboard_text.hpp"

#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::engine {

using platform::append_utf8;
using platform::decode_utf8;

std::string cp1252_bytes_to_utf8(std::string_view bytes) {
    std::string out;
    // The reserve is only a hint; bytes of 0x80 and above take more than one UTF-8 byte each, and
    // the string grows past it as needed.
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
    // `i` advances inside the loop, by an ASCII run or by one decoded sequence.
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
        // A byte that begins no sequence is copied raw and leaves `all_ansi` as it was.
        if (length == 0) {
            out += utf8[i++];
            continue;
        }
        const int mapped = platform::cp1252_byte(ch);
        // `all_ansi` is only ever cleared here, so the caller must set it true before the call.
        if (mapped < 0) all_ansi = false;
        out += mapped < 0 ? '?' : static_cast<char>(mapped);
        i += length;
    }
    return out;
}

std::size_t characters_without_byte(std::string_view utf8) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) continue;
        std::size_t length = 0;
        const char32_t ch = decode_utf8(utf8, i, length);
        if (length == 0) continue;
        if (platform::cp1252_byte(ch) < 0) ++count;
        // Together with the loop's ++i, this steps past the whole sequence.
        i += length - 1;
    }
    return count;
}

std::string no_byte_paste_message(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " character has" : " characters have") +
           " no byte in this Windows-1252 text: F5 8 turns it to UTF-8";
}

std::string well_formed_utf8(std::string_view utf8) {
    // Valid input comes back unchanged as a copy.
    if (platform::is_valid_utf8(utf8)) return std::string(utf8);
    std::string out;
    out.reserve(utf8.size() + utf8.size() / 8);
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        if (byte >= 0x80) decode_utf8(utf8, i, length);
        // ASCII bytes and bytes that begin no sequence both go through the Windows-1252 table, one
        // byte each.
        if (byte < 0x80 || length == 0) {
            append_utf8(out, platform::cp1252_code_point(byte));
            ++i;
            continue;
        }
        out.append(utf8.substr(i, length));
        i += length;
    }
    return out;
}

std::string utf8_to_utf16le(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size() * 2);
    const auto unit = [&out](char32_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        std::size_t length = 0;
        // For ASCII, decode_utf8 is skipped and `length` stays 0, so the next branch writes the
        // byte as one unit, as it does for a malformed byte.
        const char32_t ch = byte < 0x80 ? byte : decode_utf8(utf8, i, length);
        if (byte < 0x80 || length == 0) {
            unit(byte);
            ++i;
            continue;
        }
        // Surrogate pair: U+1F600 − 0x10000 = 0xF600; 0xF600 >> 10 = 0x3D gives 0xD83D, and 0xF600
        // & 0x3FF = 0x200 gives 0xDE00.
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
        // A CR directly before the LF is dropped, while a lone CR stays in the text. With eol
        // "\n", "a\r\nb" becomes "a\nb". A last piece with no LF gets no line end appended.
        const std::size_t end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
        out.append(text.substr(start, end - start));
        out.append(eol);
        start = lf + 1;
    }
    return out;
}

} // namespace ko::engine
