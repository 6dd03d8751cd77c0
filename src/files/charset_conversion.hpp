#pragma once
// Texts in a character set other than UTF-8, UTF-16, Windows-1252 and CP437: held as UTF-8
// inside and converted with iconv at load and save. A file is taken in such a set only when
// its bytes come back the same from the UTF-8, so that a save of an unchanged text changes no
// byte.

#include <cstddef>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <string_view>

#include "files/text_lines.hpp"
#include "files/text_writer.hpp"

namespace ko::files {

// The name iconv takes for `name` in upper case, or empty when iconv cannot convert both ways
// between it and UTF-8. A name of UTF-8 itself is empty too: such a text needs no conversion.
std::string known_charset(std::string_view name);
// Whether `name` is UTF-8's own (which known_charset leaves empty).
bool is_utf8_name(std::string_view name);

// `bytes` in `charset` as UTF-8; false when a byte sequence is not one of the set.
bool decode_charset(std::string_view bytes, const std::string& charset, std::string& utf8);

// `utf8` in `charset`; false when a character has no bytes in the set (or `utf8` is not
// UTF-8), with `refused` the offset of that character in `utf8`.
bool encode_charset(std::string_view utf8, const std::string& charset, std::string& bytes,
                    std::size_t& refused);

// `bytes` decoded into `utf8` and true when encoding that back gives the same bytes.
bool charset_round_trips(std::string_view bytes, const std::string& charset, std::string& utf8);

// The set of a file that is not UTF-8, guessed from (a first part of) its bytes, when the guess
// is confident: a multi-byte set whose decoded characters are nearly all of its scripts. Empty
// when the bytes are read as before (Windows-1252), including every guess of an 8-bit set,
// which short texts in Windows-1252 or CP437 draw as often as real ones.
std::string detect_charset(std::string_view bytes);

// The first character of `lines` that `charset` cannot hold: false when every line fits,
// else true with its line and byte index.
bool find_unencodable(TextLines& lines, const std::string& charset, std::int32_t& line,
                      std::size_t& index);

// Passes UTF-8 written to it on to `target` in `charset`. A character the set cannot hold
// fails the put; finish() writes what a stateful set needs to end and fails when a character
// was left cut.
class CharsetSink final : public ByteSink {
  public:
    CharsetSink(ByteSink& target, const std::string& charset);
    ~CharsetSink() override;
    CharsetSink(const CharsetSink&) = delete;
    CharsetSink& operator=(const CharsetSink&) = delete;
    bool put(const char* bytes, std::size_t length) override;
    void line_done() override { m_target.line_done(); }
    bool finish();
    std::int64_t written() const { return m_written; } // bytes handed to the target

  private:
    bool convert(bool last);
    ByteSink& m_target;
    iconv_t m_cd;
    std::string m_pending; // UTF-8 not yet converted (a character cut by the chunk's end)
    std::int64_t m_written = 0;
    bool m_ok = true;
};

} // namespace ko::files
