#pragma once
// UTF-8 forms of code points, for the places where texts (Windows-1252 bytes) meet the
// outside (file names, the clipboard, the terminal).

#include <cstddef>
#include <string>
#include <string_view>

namespace ko::platform {

// Appends the UTF-8 form of code point `ch`.
inline void append_utf8(std::string& out, char32_t ch) {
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

// The code point of the well-formed UTF-8 sequence at `text[i]`, its length in `length`; a
// byte that begins no such sequence gives length 0.
inline char32_t decode_utf8(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead >= 0xC2 && lead <= 0xDF   ? 2
             : lead >= 0xE0 && lead <= 0xEF ? 3
             : lead >= 0xF0 && lead <= 0xF4 ? 4
                                            : 0;
    if (length == 0 || i + length > text.size()) {
        length = 0;
        return 0;
    }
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

// The UTF-8 bytes of a text fed one at a time, handed out as the UTF-16 units of a file:
// a character above FFFFh as its surrogate pair, the three-byte form of a lone surrogate (as
// a UTF-16 file's lone surrogate is kept in a text) as that unit again, and a byte that
// begins no sequence as the unit of its value. Allocates nothing: the emergency save uses it.
class Utf8ToUnits {
  public:
    template <typename Emit> void feed(unsigned char b, Emit emit) {
        if (m_need > 0 && (b & 0xC0) == 0x80) {
            m_pending = (m_pending << 6) | (b & 0x3F);
            if (--m_need == 0) code_point(m_pending, emit);
            return;
        }
        if (m_need > 0) { // a sequence cut short: its lead byte alone
            code_point(m_lead, emit);
            m_need = 0;
        }
        if (b < 0xC2 || b > 0xF4) {
            code_point(b, emit);
            return;
        }
        m_lead = b;
        m_need = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        m_pending = b & (0x3Fu >> m_need);
    }
    // Gives out a lead byte still waiting for its sequence.
    template <typename Emit> void finish(Emit emit) {
        if (m_need > 0) code_point(m_lead, emit);
        m_need = 0;
    }

  private:
    template <typename Emit> static void code_point(char32_t ch, Emit emit) {
        if (ch >= 0x10000) {
            emit(static_cast<char16_t>(0xD800 + ((ch - 0x10000) >> 10)));
            emit(static_cast<char16_t>(0xDC00 + ((ch - 0x10000) & 0x3FF)));
        } else {
            emit(static_cast<char16_t>(ch));
        }
    }
    char32_t m_pending = 0;
    unsigned char m_lead = 0;
    int m_need = 0; // continuation bytes still owed
};

} // namespace ko::platform
