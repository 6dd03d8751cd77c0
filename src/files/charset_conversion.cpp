#include "files/charset_conversion.hpp"

#include <uchardet/uchardet.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "platform/unicode_text.hpp"

namespace ko::files {
namespace {

// What iconv_open gives for a pair it cannot convert.
iconv_t no_conversion() {
    return reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1));
}
constexpr std::size_t kStep = 16384;

// One iconv conversion, closed when it goes.
class Conversion {
  public:
    Conversion(const std::string& to, const std::string& from)
        : m_cd(::iconv_open(to.c_str(), from.c_str())) {}
    ~Conversion() {
        if (ok()) ::iconv_close(m_cd);
    }
    Conversion(const Conversion&) = delete;
    Conversion& operator=(const Conversion&) = delete;
    bool ok() const { return m_cd != no_conversion(); }
    iconv_t get() const { return m_cd; }

  private:
    iconv_t m_cd;
};

// Converts all of `in`, the set's closing bytes included; false at a sequence the source set
// does not have or a character the target set cannot hold (`stop` its offset in `in`, or
// where the call began that iconv counted a character as changed on the way: converted as a
// likeness, it would not be the same character).
bool convert_all(iconv_t cd, std::string_view in, std::string& out, std::size_t& stop) {
    out.clear();
    char* from = const_cast<char*>(in.data()); // iconv's signature; it does not write there
    std::size_t left = in.size();
    std::array<char, kStep> buffer{};
    bool closing = false;
    for (;;) {
        char* to = buffer.data();
        std::size_t room = buffer.size();
        const char* before = from;
        const std::size_t done = closing ? ::iconv(cd, nullptr, nullptr, &to, &room)
                                         : ::iconv(cd, &from, &left, &to, &room);
        const int error = errno;
        out.append(buffer.data(), static_cast<std::size_t>(to - buffer.data()));
        if (done == static_cast<std::size_t>(-1)) {
            if (error == E2BIG) continue;
            stop = static_cast<std::size_t>(from - in.data());
            return false;
        }
        if (done != 0) {
            stop = static_cast<std::size_t>(before - in.data());
            return false;
        }
        if (closing) return true;
        closing = left == 0;
    }
}

std::string upper(std::string_view name) {
    std::string out(name);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Characters of the scripts that the multi-byte sets are made for: CJK ideographs, kana,
// Hangul, and their punctuation and full-width forms.
bool east_asian(char32_t ch) {
    return (ch >= 0x2E80 && ch <= 0x9FFF) || (ch >= 0xAC00 && ch <= 0xD7AF) ||
           (ch >= 0xF900 && ch <= 0xFAFF) || (ch >= 0xFE30 && ch <= 0xFE4F) ||
           (ch >= 0xFF00 && ch <= 0xFFEF) || (ch >= 0x1100 && ch <= 0x11FF) ||
           (ch >= 0x20000 && ch <= 0x3FFFF);
}

bool multi_byte_guess(const std::string& name) {
    static constexpr std::array<std::string_view, 11> kSets = {
        "SHIFT_JIS",   "EUC-JP",      "ISO-2022-JP", "GB18030", "EUC-KR",    "UHC",
        "ISO-2022-KR", "ISO-2022-CN", "BIG5",        "EUC-TW",  "HZ-GB-2312"};
    for (std::string_view set : kSets)
        if (name == set) return true;
    return false;
}

} // namespace

bool is_utf8_name(std::string_view name) {
    const std::string set = upper(name);
    return set == "UTF-8" || set == "UTF8";
}

std::string known_charset(std::string_view name) {
    std::string set = upper(name);
    // Suffixes would change what a save does with a character the set lacks.
    if (set.empty() || set.find_first_of("/ ") != std::string::npos) return {};
    if (is_utf8_name(set)) return {};
    Conversion in("UTF-8", set);
    Conversion out(set, "UTF-8");
    if (!in.ok() || !out.ok()) return {};
    return set;
}

bool decode_charset(std::string_view bytes, const std::string& charset, std::string& utf8) {
    Conversion cd("UTF-8", charset);
    std::size_t stop = 0;
    return cd.ok() && convert_all(cd.get(), bytes, utf8, stop);
}

bool encode_charset(std::string_view utf8, const std::string& charset, std::string& bytes,
                    std::size_t& refused) {
    Conversion cd(charset, "UTF-8");
    refused = 0;
    return cd.ok() && convert_all(cd.get(), utf8, bytes, refused);
}

bool charset_round_trips(std::string_view bytes, const std::string& charset, std::string& utf8) {
    if (!decode_charset(bytes, charset, utf8)) return false;
    std::string again;
    std::size_t refused = 0;
    return encode_charset(utf8, charset, again, refused) && again == bytes;
}

std::string detect_charset(std::string_view bytes) {
    uchardet_t detector = ::uchardet_new();
    if (detector == nullptr) return {};
    std::string guess;
    if (::uchardet_handle_data(detector, bytes.data(), bytes.size()) == 0) {
        ::uchardet_data_end(detector);
        const char* name = ::uchardet_get_charset(detector);
        if (name != nullptr) guess = upper(name);
    }
    ::uchardet_delete(detector);
    if (!multi_byte_guess(guess) || known_charset(guess).empty()) return {};
    // The part may end inside a character: the guess is judged on whole lines.
    std::string_view whole = bytes;
    const std::size_t last_end = whole.rfind('\n');
    if (last_end != std::string_view::npos) whole = whole.substr(0, last_end + 1);
    std::string utf8;
    if (!decode_charset(whole, guess, utf8)) return {};
    std::size_t wide = 0;
    std::size_t asian = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 1;
        const char32_t ch = platform::code_point_at(utf8, i, length);
        i += length == 0 ? 1 : length;
        if (ch < 0x80) continue;
        ++wide;
        if (east_asian(ch)) ++asian;
    }
    // A few accented letters of Windows-1252 pair up into one such character now and then,
    // never into a text of them.
    if (asian < 2 || asian * 10 < wide * 9) return {};
    // A text of the common part of EUC-KR is named as such.
    std::string same;
    if (guess == "UHC" && charset_round_trips(whole, "EUC-KR", same)) return "EUC-KR";
    return guess;
}

bool find_unencodable(TextLines& lines, const std::string& charset, std::int32_t& line,
                      std::size_t& index) {
    std::string bytes;
    const std::int32_t count = lines.count();
    for (std::int32_t number = 1; number <= count; ++number) {
        const std::string_view text = number == 1 ? lines.line(number) : lines.next_line(number);
        std::size_t refused = 0;
        if (encode_charset(text, charset, bytes, refused)) continue;
        // The character itself, where iconv could only say where its call began.
        line = number;
        index = refused;
        for (std::size_t i = refused; i < text.size();) {
            std::size_t length = 1;
            platform::code_point_at(text, i, length);
            if (length == 0) length = 1;
            std::size_t unused = 0;
            if (!encode_charset(text.substr(i, length), charset, bytes, unused)) {
                index = i;
                break;
            }
            i += length;
        }
        return true;
    }
    return false;
}

CharsetSink::CharsetSink(ByteSink& target, const std::string& charset)
    : m_target(target), m_cd(::iconv_open(charset.c_str(), "UTF-8")) {
    m_ok = m_cd != no_conversion();
}

CharsetSink::~CharsetSink() {
    if (m_cd != no_conversion()) ::iconv_close(m_cd);
}

bool CharsetSink::put(const char* bytes, std::size_t length) {
    if (!m_ok) return false;
    m_pending.append(bytes, length);
    return convert(false);
}

bool CharsetSink::finish() {
    return m_ok && convert(true) && m_pending.empty();
}

bool CharsetSink::convert(bool last) {
    std::array<char, kStep> buffer{};
    char* from = m_pending.data();
    std::size_t left = m_pending.size();
    for (;;) {
        char* to = buffer.data();
        std::size_t room = buffer.size();
        const bool closing = last && left == 0;
        const std::size_t done = closing ? ::iconv(m_cd, nullptr, nullptr, &to, &room)
                                         : ::iconv(m_cd, &from, &left, &to, &room);
        const int error = errno;
        const auto made = static_cast<std::size_t>(to - buffer.data());
        if (made > 0) {
            if (!m_target.put(buffer.data(), made)) return m_ok = false;
            m_written += static_cast<std::int64_t>(made);
        }
        if (done == static_cast<std::size_t>(-1)) {
            if (error == E2BIG) continue;
            // A character cut by the end of this chunk waits for the rest.
            if (error == EINVAL && !last) break;
            return m_ok = false;
        }
        if (done != 0) return m_ok = false; // a character went across only as a likeness
        if (closing || (!last && left == 0)) break;
    }
    m_pending.erase(0, static_cast<std::size_t>(from - m_pending.data()));
    return true;
}

} // namespace ko::files
