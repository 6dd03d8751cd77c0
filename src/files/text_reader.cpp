#include "files/text_reader.hpp"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "files/charset_tables.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"
#include "platform/utf8_validation.hpp"
#include "storage/item_list.hpp"

namespace ko::files {
namespace {

constexpr int kCR = '\r';
constexpr int kLF = '\n';
constexpr int kTAB = '\t';
constexpr int kESC = 0x1B;
constexpr int kEndOfSource = 256; // fed through the steps to resolve a pending CR or LF

// The length of the UTF-8 sequence that `lead` starts; 0 for a byte that starts none.
std::size_t sequence_length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The Windows-1252 byte of the complete sequence `bytes`, −1 when it is not valid UTF-8 in
// its shortest form, −2 when it is valid but the character is not in Windows-1252.
int narrowed_byte(const unsigned char* bytes, std::size_t length) {
    char32_t ch = bytes[0] & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) return -1;
        ch = (ch << 6) | (bytes[k] & 0x3F);
    }
    const std::size_t shortest = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    if (shortest != length || ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF)) return -1;
    const int byte = ko::platform::cp1252_byte(ch);
    return byte < 0x80 ? -2 : byte;
}

// True when the complete sequence `bytes` is well-formed UTF-8 in its shortest form (what a
// UTF-8 text keeps; no table lookup, unlike the narrowing).
bool well_formed(const unsigned char* bytes, std::size_t length) {
    char32_t ch = bytes[0] & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        if ((bytes[k] & 0xC0) != 0x80) return false;
        ch = (ch << 6) | (bytes[k] & 0x3F);
    }
    const std::size_t shortest = ch < 0x80 ? 1 : ch < 0x800 ? 2 : ch < 0x10000 ? 3 : 4;
    return shortest == length && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
}

// Copies `length` bytes to `to`, which may be where they already are: a UTF-8 read is checked
// in the buffer it was read into.
void move_bytes(unsigned char* to, const unsigned char* from, std::size_t length) {
    if (length > 0 && to != from) std::memmove(to, from, length);
}

// Ends the UTF-8 narrowing at a sequence that cannot be narrowed; the bytes from that
// sequence on (`cut`, the start of a sequence the previous read cut, then `rest`) are taken
// as they are, behind what the buffer holds. False when bytes were narrowed already: the
// load must start again.
bool give_up_utf8(ReaderState& r, const unsigned char* cut, std::size_t cut_length,
                  const unsigned char* rest, std::size_t rest_length) {
    r.utf8 = false;
    r.carry_length = 0;
    if (r.utf8_narrowed) {
        r.restart_as_bytes = true;
        r.error = 0;
        return false;
    }
    // Nothing was narrowed: every byte so far was ASCII and stands in the buffer as read.
    r.mapped = false;
    move_bytes(r.buffer.data() + r.fill, cut, cut_length);
    r.fill += cut_length;
    move_bytes(r.buffer.data() + r.fill, rest, rest_length);
    r.fill += rest_length;
    return true;
}

// Narrows the bytes just read, behind the carried start of a sequence the previous read cut,
// into the buffer; a sequence cut by the end of this read is carried to the next; with `map`
// where each byte began is kept. False when the load must start again as bytes.
template <bool map>
bool narrow_utf8(ReaderState& r, TextFlags& flags, const unsigned char* in, std::size_t length) {
    r.fill = 0;
    r.mapped = map;
    const std::size_t carried = r.carry_length; // in[i] began at carried + i
    // Kept in locals: the byte stores could otherwise change the record's fields, as far as
    // the compiler can tell, and every step would read them again.
    unsigned char* const out = r.buffer.data();
    std::uint16_t* const origins = r.origin.data();
    std::size_t fill = 0;
    auto emit = [&](unsigned char byte, std::size_t origin) {
        if constexpr (map) origins[fill] = static_cast<std::uint16_t>(origin);
        out[fill++] = byte;
    };
    std::size_t i = 0;
    if (carried > 0) {
        std::array<unsigned char, 4> sequence = r.carry;
        std::size_t have = carried;
        const std::size_t need = sequence_length(sequence[0]);
        while (have < need && i < length && (in[i] & 0xC0) == 0x80)
            sequence[have++] = in[i++];
        if (have < need && i == length) {
            r.carry = sequence; // a very short read: wait for more
            r.carry_length = have;
            return true;
        }
        r.carry_length = 0;
        const int byte = have < need ? -1 : narrowed_byte(sequence.data(), need);
        if (byte < 0) {
            if (byte == -2) r.wide_utf8 = true;
            return give_up_utf8(r, sequence.data(), have, in + i, length - i);
        }
        emit(static_cast<unsigned char>(byte), 0);
        r.utf8_narrowed = true;
        flags.utf8_file = true;
    }
    // An ASCII start (all of an ASCII file) is found eight bytes at a time and copied at once.
    const std::size_t first = i;
    while (i + 8 <= length) {
        std::uint64_t word;
        std::memcpy(&word, in + i, 8);
        if (word & 0x8080808080808080ULL) break;
        i += 8;
    }
    if (i > first) {
        std::memcpy(out + fill, in + first, i - first);
        if constexpr (map)
            for (std::size_t k = first; k < i; ++k)
                origins[fill + k - first] = static_cast<std::uint16_t>(carried + k);
        fill += i - first;
    }
    bool narrowed = false;
    while (i < length) {
        // ASCII and the Latin-1 letters and signs, most of a text, in one step without a
        // branch between them: they alternate too irregularly to be predicted.
        while (i + 1 < length) {
            if (i + 8 <= length) {
                std::uint64_t word;
                std::memcpy(&word, in + i, 8);
                if (!(word & 0x8080808080808080ULL)) {
                    std::memcpy(out + fill, &word, 8);
                    if constexpr (map)
                        for (std::size_t k = 0; k < 8; ++k)
                            origins[fill + k] = static_cast<std::uint16_t>(carried + i + k);
                    fill += 8;
                    i += 8;
                    continue;
                }
            }
            const unsigned first_byte = in[i];
            const unsigned next = in[i + 1];
            const unsigned latin = ((first_byte & 0x1Fu) << 6) | (next & 0x3Fu);
            const bool ascii = first_byte < 0x80;
            const bool two = (first_byte == 0xC2 || first_byte == 0xC3) && (next & 0xC0u) == 0x80 &&
                             latin >= 0xA0;
            if (!ascii && !two) break;
            emit(static_cast<unsigned char>(ascii ? first_byte : latin), carried + i);
            narrowed = narrowed || two;
            i += ascii ? 1 : 2;
        }
        if (i == length) break;
        const unsigned char lead = in[i];
        if (lead < 0x80) { // the last byte of the read
            emit(lead, carried + i);
            ++i;
            continue;
        }
        const std::size_t need = sequence_length(lead);
        if (need > 0 && i + need > length) {
            // Cut by the end of the read: complete it with the next one, unless what is
            // there already shows it is no sequence.
            bool continuing = true;
            for (std::size_t k = i + 1; k < length; ++k)
                continuing = continuing && (in[k] & 0xC0) == 0x80;
            if (continuing) {
                r.carry_length = length - i;
                std::memcpy(r.carry.data(), in + i, r.carry_length);
                break;
            }
        }
        const int byte = need == 0 || i + need > length ? -1 : narrowed_byte(in + i, need);
        if (byte < 0) {
            if (byte == -2) r.wide_utf8 = true;
            if (narrowed) r.utf8_narrowed = true;
            r.fill = fill;
            return give_up_utf8(r, nullptr, 0, in + i, length - i);
        }
        emit(static_cast<unsigned char>(byte), carried + i);
        narrowed = true;
        i += need;
    }
    r.fill = fill;
    if (narrowed) {
        r.utf8_narrowed = true;
        flags.utf8_file = true;
    }
    return true;
}

// Copies the bytes just read, behind the carried start of a sequence the previous read cut,
// into the buffer as they are, checking that they are well-formed UTF-8; a sequence cut by
// the end of this read is carried to the next. False when the load must start again as
// bytes (a malformed sequence after characters beyond ASCII were kept: their TABs were
// expanded by display columns).
bool keep_utf8(ReaderState& r, TextFlags& flags, const unsigned char* in, std::size_t length) {
    r.fill = 0;
    r.mapped = false;
    unsigned char* const out = r.buffer.data();
    std::size_t fill = 0;
    std::size_t i = 0;
    if (r.carry_length > 0) {
        std::array<unsigned char, 4> sequence = r.carry;
        std::size_t have = r.carry_length;
        const std::size_t need = sequence_length(sequence[0]);
        while (have < need && i < length && (in[i] & 0xC0) == 0x80)
            sequence[have++] = in[i++];
        if (have < need && i == length) {
            r.carry = sequence;
            r.carry_length = have;
            return true;
        }
        r.carry_length = 0;
        if (have < need || !well_formed(sequence.data(), need))
            return give_up_utf8(r, sequence.data(), have, in + i, length - i);
        std::memcpy(out, sequence.data(), need);
        fill = need;
        r.kept_non_ascii = r.utf8_narrowed = true;
        flags.utf8_file = true;
    }
    const std::size_t begin = i;
    bool beyond_ascii = false;
    // The read is checked whole by the fast machine up to a character start a few bytes
    // before its end; the careful loop below takes the rest (a sequence the end of the read
    // cuts) and, when the check fails, finds where the malformed sequence begins.
    if (length - i > 3) {
        std::size_t end = length - 3;
        for (int back = 0; back < 3 && end > i && (in[end] & 0xC0) == 0x80; ++back)
            --end;
        if (ko::platform::utf8_well_formed(in + i, end - i, beyond_ascii)) i = end;
    }
    // The ranges of a well-formed sequence byte by byte, as the Unicode standard lists them:
    // a few compares a character, no decoding.
    const auto continuation = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (i < length) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            // A run of ASCII, eight bytes at a time.
            ++i;
            while (i + 8 <= length) {
                std::uint64_t word;
                std::memcpy(&word, in + i, 8);
                if (word & 0x8080808080808080ULL) break;
                i += 8;
            }
            continue;
        }
        const std::size_t need = sequence_length(lead);
        if (need > 0 && i + need > length) {
            bool continuing = true;
            for (std::size_t k = i + 1; k < length; ++k)
                continuing = continuing && continuation(in[k]);
            if (continuing) {
                r.carry_length = length - i;
                std::memcpy(r.carry.data(), in + i, r.carry_length);
                break;
            }
        }
        bool ok = false;
        if (need == 2) {
            ok = continuation(in[i + 1]);
        } else if (need == 3) {
            const unsigned char second = in[i + 1];
            const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
            const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
            ok = second >= low && second <= high && continuation(in[i + 2]);
        } else if (need == 4) {
            const unsigned char second = in[i + 1];
            const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
            const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
            ok = second >= low && second <= high && continuation(in[i + 2]) &&
                 continuation(in[i + 3]);
        }
        if (!ok) {
            move_bytes(out + fill, in + begin, i - begin);
            r.fill = fill + (i - begin);
            if (beyond_ascii) r.kept_non_ascii = r.utf8_narrowed = flags.utf8_file = true;
            return give_up_utf8(r, nullptr, 0, in + i, length - i);
        }
        beyond_ascii = true;
        i += need;
    }
    if (beyond_ascii) r.kept_non_ascii = r.utf8_narrowed = flags.utf8_file = true;
    move_bytes(out + fill, in + begin, i - begin);
    r.fill = fill + (i - begin);
    return true;
}

// Decodes the UTF-16 units just read into UTF-8 in the buffer; with `map` where each byte
// began is kept (a position search). A lone surrogate is kept in the three-byte form of its
// value, which the writer turns back into the same unit: nothing of the file is lost. Runs of
// ASCII units are taken eight at a time.
template <bool map>
void decode_utf16(ReaderState& r, const unsigned char* in, std::size_t length,
                  std::size_t carried) {
    // Kept in locals: the byte stores could otherwise change the record's fields, as far as
    // the compiler can tell, and every step would read them again.
    unsigned char* const out = r.buffer.data();
    std::uint16_t* const origins = r.origin.data();
    const bool big_endian = r.big_endian;
    std::size_t fill = 0;
    // Up to three bytes of one value (a surrogate's too), four of a pair's.
    const auto put = [&](char32_t ch, std::size_t origin) {
        const std::size_t first = fill;
        if (ch < 0x80) {
            out[fill++] = static_cast<unsigned char>(ch);
        } else if (ch < 0x800) {
            out[fill++] = static_cast<unsigned char>(0xC0 | (ch >> 6));
            out[fill++] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        } else if (ch < 0x10000) {
            out[fill++] = static_cast<unsigned char>(0xE0 | (ch >> 12));
            out[fill++] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
            out[fill++] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        } else {
            out[fill++] = static_cast<unsigned char>(0xF0 | (ch >> 18));
            out[fill++] = static_cast<unsigned char>(0x80 | ((ch >> 12) & 0x3F));
            out[fill++] = static_cast<unsigned char>(0x80 | ((ch >> 6) & 0x3F));
            out[fill++] = static_cast<unsigned char>(0x80 | (ch & 0x3F));
        }
        if constexpr (map) {
            for (std::size_t k = first; k < fill; ++k)
                origins[k] = static_cast<std::uint16_t>(origin);
        }
    };
    const auto unit_at = [big_endian](unsigned char a, unsigned char b) -> char32_t {
        return big_endian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
    };
    int high = r.high_surrogate; // a high surrogate waiting for its partner, −1 when none
    std::size_t high_origin = 0; // one carried from the previous read began before the buffer
    const auto take = [&](char32_t unit, std::size_t origin) {
        if (high >= 0) {
            const auto waiting = static_cast<char32_t>(high);
            high = -1;
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                put(0x10000 + ((waiting - 0xD800) << 10) + (unit - 0xDC00), high_origin);
                return;
            }
            put(waiting, high_origin);
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            high = static_cast<int>(unit);
            high_origin = origin;
            return;
        }
        put(unit, origin);
    };
    std::size_t i = 0;
    if (r.dangling >= 0 && i < length) {
        take(unit_at(static_cast<unsigned char>(r.dangling), in[i]), 0);
        r.dangling = -1;
        ++i;
    }
    while (i + 1 < length) {
#if defined(__SSE2__)
        if (high < 0) {
            // Eight units below 80h become their low bytes at once.
            const __m128i none = _mm_setzero_si128();
            const __m128i beyond = big_endian ? _mm_set1_epi16(static_cast<short>(0x80FF))
                                              : _mm_set1_epi16(static_cast<short>(0xFF80));
            while (i + 16 <= length) {
                __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
                if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(units, beyond), none)) != 0xFFFF)
                    break;
                if (big_endian) units = _mm_srli_epi16(units, 8);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + fill),
                                 _mm_packus_epi16(units, none));
                if constexpr (map) {
                    for (std::size_t k = 0; k < 8; ++k)
                        origins[fill + k] = static_cast<std::uint16_t>(carried + i + 2 * k);
                }
                fill += 8;
                i += 16;
            }
        }
#endif
        // Up to the next eight units one at a time: whatever they hold. A character of one to
        // three bytes is written as one store of four bytes (the buffer has room behind its
        // last byte).
        const std::size_t stop = std::min(length - ((length - i) & 1), i + 16);
        for (; i < stop; i += 2) {
            const char32_t unit = unit_at(in[i], in[i + 1]);
            if (high >= 0 || (unit & 0xF800) == 0xD800) {
                take(unit, carried + i);
                continue;
            }
            const std::uint32_t one = unit;
            const std::uint32_t two = (0xC0 | (unit >> 6)) | (0x80 | (unit & 0x3F)) << 8;
            const std::uint32_t three = (0xE0 | (unit >> 12)) | (0x80 | ((unit >> 6) & 0x3F)) << 8 |
                                        (0x80 | (unit & 0x3F)) << 16;
            std::uint32_t bytes = unit < 0x80 ? one : unit < 0x800 ? two : three;
            if constexpr (std::endian::native == std::endian::big)
                bytes = __builtin_bswap32(bytes); // the first byte is the lowest
            const std::size_t size = 1 + std::size_t{unit >= 0x80} + std::size_t{unit >= 0x800};
            std::memcpy(out + fill, &bytes, sizeof bytes);
            if constexpr (map) {
                for (std::size_t k = 0; k < size; ++k)
                    origins[fill + k] = static_cast<std::uint16_t>(carried + i);
            }
            fill += size;
        }
    }
    if (i < length) r.dangling = in[i];
    r.high_surrogate = high;
    r.fill = fill;
    r.mapped = map;
}

std::int64_t read_retrying(const ReadSource& source, void* buffer, std::size_t size) {
    if (source.device != nullptr) return ko::platform::dev_read(*source.device, buffer, size);
    for (;;) {
        ssize_t got = ::read(source.fd, buffer, size);
        if (got >= 0 || errno != EINTR) return got;
    }
}

// Refills reader.buffer from the source; returns the bytes now in it, 0 at the end of the
// source, −1 on a read error.
int refill(ReaderState& r, ReadSource& source, const ReadWriteSettings& settings,
           TextFlags& flags) {
    r.pos = 0;
    r.fill = 0;
    if (r.source_done) return 0;
    if (source.from_memory) {
        const std::size_t n = std::min(ReaderState::kBufferSize, source.remaining);
        if (n > 0) std::memcpy(r.buffer.data(), source.memory, n);
        source.memory += n;
        source.remaining -= n;
        r.unit = 1;
        r.buffer_offset = r.next_offset;
        r.next_offset += static_cast<std::int64_t>(n);
        r.fill = n;
        if (n == 0) r.source_done = true;
        return static_cast<int>(n);
    }
    for (;;) {
        // Decoded UTF-16 grows by half at most: a smaller read keeps it inside the buffer.
        const std::size_t want = r.decode_utf16 || (r.raw_total == 0 && r.keep_utf8)
                                     ? ReaderState::kBufferSize / 2
                                     : r.raw.size();
        // Past the start, bytes that are kept as they are (plain bytes, or UTF-8 that is only
        // checked) are read straight into the buffer, behind room for the carried start of a
        // sequence the previous read cut (keep_utf8 puts the whole sequence there): no second
        // copy of the text.
        const bool direct =
            r.raw_total > 0 && !r.decode_utf16 && !flags.unicode_file && (!r.utf8 || r.keep_utf8);
        const std::size_t carried_in_front = direct && r.utf8 ? r.carry_length : 0;
        unsigned char* const into = direct ? r.buffer.data() + carried_in_front : r.raw.data();
        std::int64_t got = read_retrying(source, into, want);
        if (got < 0) {
            r.error = errno;
            return -1;
        }
        const bool at_start = r.raw_total == 0;
        r.raw_total += got;
        if (got == 0) {
            r.source_done = true;
            if (r.carry_length > 0) {
                // The file ends inside a UTF-8 sequence: it is no UTF-8 file.
                const std::array<unsigned char, 4> rest = r.carry;
                const std::size_t cut = r.carry_length;
                if (!give_up_utf8(r, rest.data(), cut, nullptr, 0)) return -1;
                r.unit = 1;
                r.buffer_offset = r.next_offset - static_cast<std::int64_t>(cut);
                return static_cast<int>(r.fill);
            }
            if (r.decode_utf16 && (r.dangling >= 0 || r.high_surrogate >= 0)) {
                // A lone high surrogate at the end, or the odd last byte of a UTF-16 file: kept
                // (the byte as a character of its own, which the save warns about).
                const int high = r.high_surrogate;
                const int odd = r.dangling;
                r.high_surrogate = r.dangling = -1;
                std::string bytes;
                if (high >= 0) {
                    bytes += static_cast<char>(0xE0 | (high >> 12));
                    bytes += static_cast<char>(0x80 | ((high >> 6) & 0x3F));
                    bytes += static_cast<char>(0x80 | (high & 0x3F));
                }
                if (odd >= 0) {
                    ko::platform::append_utf8(bytes, static_cast<char32_t>(odd));
                    flags.all_ansi = false;
                }
                std::memcpy(r.buffer.data(), bytes.data(), bytes.size());
                r.fill = bytes.size();
                r.unit = 1;
                r.mapped = false;
                r.buffer_offset = r.next_offset;
                return static_cast<int>(r.fill);
            }
            if (r.dangling >= 0) {
                // A UTF-16 file of odd length: the lone last byte is kept as a character whose
                // high byte is missing, and the save will warn that it cannot come back exactly.
                r.buffer[0] = static_cast<unsigned char>(r.dangling);
                r.dangling = -1;
                r.fill = 1;
                r.unit = 1;
                r.buffer_offset = r.next_offset;
                r.next_offset += 1;
                flags.all_ansi = false;
                return 1;
            }
            return 0;
        }
        std::size_t start = 0;
        if (at_start && got >= 2 && r.raw[0] == 0xFF && r.raw[1] == 0xFE) {
            if (!settings.binary_mode) flags.unicode_file = true;
            if (flags.unicode_file) {
                start = 2;
                r.next_offset += 2;
            }
        }
        if (at_start && got >= 2 && r.raw[0] == 0xFE && r.raw[1] == 0xFF && r.keep_utf8 &&
            !settings.binary_mode) {
            // Big-endian UTF-16 is read only into a UTF-8 text, which can hold its characters.
            flags.unicode_file = true;
            flags.utf16_big_endian = true;
            r.big_endian = true;
            start = 2;
            r.next_offset += 2;
        }
        if (at_start && flags.unicode_file && r.keep_utf8) r.decode_utf16 = true;
        if (flags.unicode_file) r.utf8 = false;
        if (at_start && r.utf8 && got >= 3 && r.raw[0] == 0xEF && r.raw[1] == 0xBB &&
            r.raw[2] == 0xBF) {
            // The byte-order mark is no character of the text; the save writes it again.
            start = 3;
            r.next_offset += 3;
            r.utf8_narrowed = true;
            r.kept_non_ascii = r.keep_utf8;
            flags.utf8_file = true;
            flags.utf8_bom = true;
        }
        const std::size_t length = static_cast<std::size_t>(got);
        r.mapped = false;
        if (direct && r.utf8) {
            const std::int64_t combined_offset =
                r.next_offset - static_cast<std::int64_t>(r.carry_length);
            if (!keep_utf8(r, flags, into, length)) return -1;
            r.unit = 1;
            r.buffer_offset = combined_offset;
            r.next_offset += static_cast<std::int64_t>(length);
            if (r.fill > 0) return static_cast<int>(r.fill);
            continue;
        }
        if (direct) {
            r.fill = length;
            r.unit = 1;
            r.buffer_offset = r.next_offset;
            r.next_offset += static_cast<std::int64_t>(length);
            return static_cast<int>(r.fill);
        }
        if (r.decode_utf16) {
            const std::size_t carried = r.dangling >= 0 ? 1 : 0;
            if (r.search_limit >= 0)
                decode_utf16<true>(r, r.raw.data() + start, length - start, carried);
            else
                decode_utf16<false>(r, r.raw.data() + start, length - start, carried);
            r.unit = 1;
            r.buffer_offset = r.next_offset - static_cast<std::int64_t>(carried);
            r.next_offset += static_cast<std::int64_t>(length - start);
            if (r.fill > 0) return static_cast<int>(r.fill);
            continue;
        }
        if (r.utf8 && r.keep_utf8) {
            const std::int64_t combined_offset =
                r.next_offset - static_cast<std::int64_t>(r.carry_length);
            if (!keep_utf8(r, flags, r.raw.data() + start, length - start)) return -1;
            r.unit = 1;
            r.buffer_offset = combined_offset;
            r.next_offset += static_cast<std::int64_t>(length - start);
            if (r.fill > 0) return static_cast<int>(r.fill);
            continue;
        }
        if (r.utf8) {
            const std::int64_t combined_offset =
                r.next_offset - static_cast<std::int64_t>(r.carry_length);
            // Where each byte began is kept only for a position search.
            const bool narrowed =
                r.search_limit >= 0
                    ? narrow_utf8<true>(r, flags, r.raw.data() + start, length - start)
                    : narrow_utf8<false>(r, flags, r.raw.data() + start, length - start);
            if (!narrowed) return -1;
            r.unit = 1;
            r.buffer_offset = combined_offset;
            r.next_offset += static_cast<std::int64_t>(length - start);
            if (r.fill > 0) return static_cast<int>(r.fill);
            continue;
        }
        if (!flags.unicode_file) {
            r.fill = length - start;
            std::memcpy(r.buffer.data(), r.raw.data() + start, r.fill);
            r.unit = 1;
        } else {
            // Narrow every pair to its low byte; an odd byte waits for the next read, so short
            // reads cannot shift the pairs.
            r.unit = 2;
            std::size_t i = start;
            if (r.dangling >= 0 && i < length) {
                r.buffer[r.fill++] = static_cast<unsigned char>(r.dangling);
                if (r.raw[i] != 0) flags.all_ansi = false;
                r.dangling = -1;
                ++i;
            }
            for (; i + 1 < length; i += 2) {
                r.buffer[r.fill++] = r.raw[i];
                if (r.raw[i + 1] != 0) flags.all_ansi = false;
            }
            if (i < length) r.dangling = r.raw[i];
        }
        r.buffer_offset = r.next_offset;
        r.next_offset += static_cast<std::int64_t>(r.fill) * r.unit;
        if (r.fill > 0) return static_cast<int>(r.fill);
    }
}

bool is_blank(unsigned char byte, bool keep_tabs) {
    return byte == ' ' || (keep_tabs && byte == kTAB);
}

void trim_blanks(std::string& line, bool keep_tabs) {
    std::size_t end = line.size();
    while (end > 0 && is_blank(static_cast<unsigned char>(line[end - 1]), keep_tabs))
        --end;
    line.resize(end);
}

} // namespace

void reset_reader(ReaderState& reader, const ReadWriteSettings& settings) {
    const std::int64_t limit = reader.search_limit;
    reader = ReaderState{};
    reader.search_limit = limit;
    reader.any_translation = any_eol_translation(settings);
    reader.dos_mode = settings.eol_string.empty() || settings.eol_string[0] == '\r';
    // A translation says what the line ends are; the file's own are not looked for then.
    reader.detecting_ends = settings.detect_line_ends && !reader.any_translation;
}

void restart_reader(ReaderState& reader, const ReadWriteSettings& settings) {
    ReaderState& r = reader;
    r.fill = 0;
    r.pos = 0;
    r.buffer_offset = 0;
    r.next_offset = 0;
    r.raw_total = 0;
    r.unit = 1;
    r.dangling = -1;
    r.utf8 = false;
    r.utf8_narrowed = false;
    r.restart_as_bytes = false;
    r.wide_utf8 = false;
    r.carry = {};
    r.carry_length = 0;
    r.mapped = false;
    r.source_done = false;
    r.error = 0;
    r.pending = ReaderState::Pending::None;
    r.pushed = -1;
    r.pushed_offset = -1;
    r.pushed_last_in_buffer = false;
    r.column = 1;
    r.fill_owed = 0;
    r.fill_byte = '\t';
    r.tabs_converted = false;
    r.found = false;
    r.line = 1;
    r.found_line = 0;
    r.found_column = 0;
    r.any_translation = any_eol_translation(settings);
    r.dos_mode = settings.eol_string.empty() || settings.eol_string[0] == '\r';
    r.detecting_ends = settings.detect_line_ends && !r.any_translation;
}

int read_piece(ReaderState& r, ReadSource& source, const ReadWriteSettings& s, TextFlags& flags,
               char* out, std::size_t size) {
    if (out == nullptr || size < 3) {
        reset_reader(r, s);
        return 0;
    }
    const auto& tr = s.eol_translations;
    const std::size_t room = size - 1;
    std::size_t n = 0;
    bool line_end = false;

    // A UTF-8 text counts its columns over the bytes stored since the last TAB run:
    // out[segment_from …) are such bytes not yet added to reader.segment.
    // Asked at each use: the first refill may find that the file is no UTF-8 after all.
    const auto by_display = [&r] {
        return r.utf8_columns || (r.keep_utf8 && (r.utf8 || r.decode_utf16));
    };
    std::size_t segment_from = 0;
    for (;;) {
        bool filled = false;
        while (r.fill_owed > 0 && n < room) {
            out[n++] = static_cast<char>(r.fill_byte);
            --r.fill_owed;
            ++r.column;
            filled = true;
        }
        if (filled) segment_from = n;
        if (r.fill_owed > 0 || n + 2 > room) break; // full; an ESC pair needs two bytes

        // Printable bytes with nothing pending are stored as they are, a run at a time.
        if (r.pushed < 0 && r.pending == ReaderState::Pending::None && r.search_limit < 0 &&
            r.pos < r.fill) {
            const unsigned char* run = r.buffer.data() + r.pos;
            const std::size_t available = std::min(r.fill - r.pos, room - n);
            // One pass that copies while it looks: a separate copy of these short runs
            // costs more than the look itself.
            char* to = out + n;
            std::size_t k = 0;
            while (k < available && run[k] >= 0x20) {
                to[k] = static_cast<char>(run[k]);
                ++k;
            }
            if (k > 0) {
                n += k;
                r.pos += k;
                r.column += static_cast<std::int64_t>(k);
                flags.line_end_seen = false;
                continue;
            }
        }

        int ch = kEndOfSource; // every path below sets it; the compiler cannot tell
        std::int64_t offset = -1;
        bool last_in_buffer = false;
        if (r.pushed >= 0) {
            ch = r.pushed;
            offset = r.pushed_offset;
            last_in_buffer = r.pushed_last_in_buffer;
            r.pushed = -1;
        } else {
            if (r.pos == r.fill) {
                int got = refill(r, source, s, flags);
                if (got < 0) return -1;
                if (got == 0) {
                    if (r.pending == ReaderState::Pending::None) break;
                    ch = kEndOfSource;
                }
            }
            if (r.pos < r.fill) {
                offset = r.buffer_offset + (r.mapped ? static_cast<std::int64_t>(r.origin[r.pos])
                                                     : static_cast<std::int64_t>(r.pos) * r.unit);
                ch = r.buffer[r.pos++];
                last_in_buffer = r.pos == r.fill;
            }
        }
        if (ch == kEndOfSource && r.pending == ReaderState::Pending::None) break;
        bool found_now = false;
        if (offset >= 0 && !r.found && r.search_limit >= 0 && offset >= r.search_limit) {
            r.found = found_now = true;
            r.found_line = r.line;
            r.found_column = r.column;
        }
        // A byte pushed back is taken again after the byte it yields to, and counted then.
        auto push_back = [&](int byte) {
            r.pushed = byte;
            r.pushed_offset = byte == kEndOfSource ? -1 : offset;
            r.pushed_last_in_buffer = last_in_buffer;
            if (found_now) r.found = false;
        };

        bool translated = false;
        bool from_held_cr = false;
        bool owe_lf = false;
        // CR LF pairs under the CRLF translations.
        if (r.any_translation && r.pending == ReaderState::Pending::CrHeld && ch == kLF) {
            if (tr[CRLF2CR]) {
                ch = kCR;
                r.pending = ReaderState::Pending::None;
                translated = true;
            } else if (tr[CRLF2LF]) {
                ch = kLF;
                r.pending = ReaderState::Pending::None;
                translated = true;
            } else if (tr[CRLF2NUL]) {
                r.pending = ReaderState::Pending::None;
                continue;
            }
        }
        if ((r.dos_mode || r.detecting_ends) && ch == kLF && !translated &&
            r.pending == ReaderState::Pending::CrHeld) {
            r.pending = ReaderState::Pending::None;
            line_end = true;
            if (r.detecting_ends) {
                r.detecting_ends = false;
                r.dos_mode = true;
                flags.line_ends = LineEnds::MsDos;
            }
        } else if (r.pending == ReaderState::Pending::LfOwed) {
            push_back(ch);
            r.pending = ReaderState::Pending::None;
            ch = kLF;
            translated = true;
        } else if (r.pending == ReaderState::Pending::CrHeld) {
            push_back(ch);
            r.pending = ReaderState::Pending::None;
            ch = kCR;
            from_held_cr = true;
            if (r.any_translation) {
                if (tr[CR2LF]) {
                    ch = kLF;
                    translated = true;
                } else if (tr[CR2CRLF]) {
                    owe_lf = true;
                    translated = true;
                } else if (tr[CR2NUL]) {
                    continue;
                }
            }
        }
        if (!line_end) {
            if (ch == kCR && !translated && !from_held_cr) {
                r.pending = ReaderState::Pending::CrHeld;
                continue;
            }
            if (ch == kLF && !translated && r.any_translation) {
                if (tr[LF2CR]) {
                    ch = kCR;
                    translated = true;
                } else if (tr[LF2CRLF]) {
                    ch = kCR;
                    owe_lf = true;
                    translated = true;
                } else if (tr[LF2NUL]) {
                    continue;
                }
            }
            if (owe_lf) {
                if (r.dos_mode)
                    line_end = true; // the CR ends the line; the owed LF is forgotten
                else
                    r.pending = ReaderState::Pending::LfOwed;
            } else if (ch == kLF && r.detecting_ends) {
                r.detecting_ends = false;
                r.dos_mode = false;
                flags.line_ends = LineEnds::Unix;
                line_end = true;
            } else if (!r.dos_mode && ch == kLF) {
                line_end = true;
            }
        }
        if (line_end) {
            flags.line_end_seen = true;
            r.column = 1;
            r.segment.clear();
            r.segment_column = 1;
            segment_from = n;
            ++r.line;
            break;
        }
        const unsigned char byte = static_cast<unsigned char>(ch);
        if (byte == kTAB && s.interpret_tabs) {
            const int spacing = effective_tab_spacing(s);
            if (by_display()) {
                r.segment.append(out + segment_from, n - segment_from);
                r.column = r.segment_column +
                           static_cast<std::int64_t>(ko::platform::display_width(r.segment));
                r.segment.clear();
                segment_from = n;
            }
            r.fill_owed = spacing - (r.column - 1) % spacing;
            r.segment_column = r.column + r.fill_owed;
            r.fill_byte = s.keep_tabs ? kTAB : ' ';
            r.tabs_converted = true;
            flags.line_end_seen = false;
            continue;
        }
        if (byte < 0x20 && byte != kTAB) {
            if (s.delete_escapes) continue;
            if (s.escape_display == 1) {
                out[n++] = static_cast<char>(kESC);
                out[n++] = static_cast<char>(byte + 0x40);
                ++r.column;
                flags.line_end_seen = false;
                continue;
            }
        }
        out[n++] = static_cast<char>(byte);
        ++r.column;
        flags.line_end_seen = false;
    }

    if (by_display() && n > segment_from) r.segment.append(out + segment_from, n - segment_from);
    if (n > 0) {
        if (s.ansi_to_oem) ansi_to_oem_bytes(out, n);
        if (s.oem_to_ansi || s.oem_file) oem_to_ansi_bytes(out, n);
    }
    if (n == 0 && !line_end) return 0;
    return static_cast<int>(n) + 1;
}

namespace {

// True for a byte that ends plain lines: below 20h and not a TAB.
bool is_control_byte(unsigned char byte) {
    return byte < 0x20 && byte != kTAB;
}

// The length of the line that starts at `bytes` when its LF lies among the `available` bytes
// and no byte before it is a control byte other than TAB (CR allowed with `allow_cr`);
// SIZE_MAX when not. `tabs` tells whether the line holds a TAB, `beyond` whether it holds a
// byte from 80h up.
std::size_t plain_line_length(const unsigned char* bytes, std::size_t available, bool allow_cr,
                              bool& tabs, bool& beyond) {
    std::size_t i = 0;
    unsigned tab_bits = 0;
    unsigned high_bits = 0;
#if defined(__SSE2__)
    // Sixteen bytes a step: a byte is below 20h when its unsigned minimum with 1Fh is itself.
    const __m128i limit = _mm_set1_epi8(0x1F);
    const __m128i lf = _mm_set1_epi8(kLF);
    const __m128i tab = _mm_set1_epi8(kTAB);
    const __m128i cr = _mm_set1_epi8(allow_cr ? kCR : kTAB);
    for (; i + 16 <= available; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const auto control =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(chunk, limit), chunk)));
        const auto high = unsigned(_mm_movemask_epi8(chunk));
        if (control == 0) { // no line end, TAB or CR: most of a line
            high_bits |= high;
            continue;
        }
        const auto ends = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)));
        const auto tabs_here = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, tab)));
        const auto allowed =
            tabs_here | unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, cr))) | ends;
        const unsigned before = ends != 0 ? (1u << std::countr_zero(ends)) - 1 : 0xFFFFu;
        tab_bits |= tabs_here & before;
        high_bits |= high & before;
        if ((control & ~allowed & before) != 0) return SIZE_MAX;
        if (ends != 0) {
            tabs = tab_bits != 0;
            beyond = high_bits != 0;
            return i + static_cast<std::size_t>(std::countr_zero(ends));
        }
    }
#endif
    for (; i < available; ++i) {
        const unsigned char byte = bytes[i];
        if (byte == kLF) {
            tabs = tab_bits != 0;
            beyond = high_bits != 0;
            return i;
        }
        if (byte == kTAB) tab_bits = 1;
        if (byte >= 0x80) high_bits = 1;
        if (is_control_byte(byte) && !(allow_cr && byte == kCR)) return SIZE_MAX;
    }
    return SIZE_MAX;
}

// Appends a plain line to `line` as read_piece would store it: every TAB expanded to the
// next tab stop (columns counted from the line's start), or kept as it is.
void append_plain(std::string& line, const PlainLine& plain, const ReadWriteSettings& s,
                  bool by_display) {
    std::string_view bytes = plain.bytes;
    if (!s.interpret_tabs || !plain.tabs) {
        line.append(bytes);
        return;
    }
    const std::size_t spacing = static_cast<std::size_t>(effective_tab_spacing(s));
    const char fill = s.keep_tabs ? '\t' : ' ';
    // A division for every TAB costs more than the rest of the line: the usual spacings are
    // powers of two.
    const bool power_of_two = (spacing & (spacing - 1)) == 0;
    // An ASCII line takes one column a byte: no width to measure.
    by_display = by_display && plain.beyond;
    std::size_t column = 0;
    while (!bytes.empty()) {
        const std::size_t tab = bytes.find('\t');
        const std::size_t run = tab == std::string_view::npos ? bytes.size() : tab;
        line.append(bytes.data(), run);
        if (tab == std::string_view::npos) break;
        // Only a TAB needs the column: the text behind the last one is not measured.
        column += by_display ? ko::platform::display_width(bytes.substr(0, run)) : run;
        const std::size_t width =
            spacing - (power_of_two ? column & (spacing - 1) : column % spacing);
        line.append(width, fill);
        column += width;
        bytes.remove_prefix(run + 1);
    }
}

// The stored form of a line taken whole, without a copy into the line being built: its bytes
// where they stand in the reader's buffer when nothing changes them, else with its TABs
// expanded into a scratch buffer (one column a byte: ASCII, or a text whose columns are not
// measured), its trailing blanks left out as the settings say.
class PlainLineStore {
  public:
    explicit PlainLineStore(const ReadWriteSettings& s)
        : m_expand(s.interpret_tabs), m_spacing(static_cast<std::size_t>(effective_tab_spacing(s))),
          m_power_of_two((m_spacing & (m_spacing - 1)) == 0), m_fill(s.keep_tabs ? '\t' : ' '),
          m_trim(s.trim_trailing), m_keep_tabs(s.keep_tabs) {}

    // False, with nothing done, when the columns must be measured (append_plain does that).
    bool stored_form(const PlainLine& plain, bool by_display, std::string_view& out) {
        std::string_view bytes = plain.bytes;
        if (m_expand && plain.tabs) {
            if (by_display && plain.beyond && !ascii_before_last_tab(bytes)) return false;
            // Every byte a TAB at most; a long line has its TABs counted instead.
            const std::size_t tabs =
                bytes.size() * m_spacing <= kCountFrom
                    ? bytes.size()
                    : static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\t'));
            const std::size_t room = bytes.size() + tabs * m_spacing + 16;
            if (room > m_scratch.size()) m_scratch.resize(std::max(room, 2 * m_scratch.size()));
            bytes = std::string_view(m_scratch.data(), expand(bytes, m_scratch.data()));
        }
        if (m_trim) {
            std::size_t end = bytes.size();
            while (end > 0 && is_blank(static_cast<unsigned char>(bytes[end - 1]), m_keep_tabs))
                --end;
            bytes = bytes.substr(0, end);
        }
        out = bytes;
        return true;
    }

  private:
    static constexpr std::size_t kCountFrom = 64 * 1024;
    // Only a TAB needs its column: when every byte in front of the last TAB is ASCII, the
    // columns there are the bytes, whatever characters follow it (a usual line of a UTF-8
    // text: "key<TAB>naïve").
    static bool ascii_before_last_tab(std::string_view bytes) {
        const void* last = ::memrchr(bytes.data(), kTAB, bytes.size());
        if (last == nullptr) return true;
        return ko::platform::is_ascii(bytes.substr(
            0, static_cast<std::size_t>(static_cast<const char*>(last) - bytes.data())));
    }
    std::size_t width_at(std::size_t column) const {
        return m_spacing - (m_power_of_two ? column & (m_spacing - 1) : column % m_spacing);
    }
    // The bytes with every TAB filled to the next tab stop; `out` has room for the bytes,
    // the spacing for each TAB and 16 bytes more (whole blocks of sixteen are stored).
    std::size_t expand(std::string_view bytes, char* out) const {
        const char* in = bytes.data();
        const std::size_t n = bytes.size();
        char* to = out;
        std::size_t i = 0;
#if defined(__SSE2__)
        const __m128i tab = _mm_set1_epi8(kTAB);
        const __m128i fills = _mm_set1_epi8(m_fill);
        while (i + 16 <= n) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), chunk);
            const auto tabs = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, tab)));
            if (tabs == 0) {
                to += 16;
                i += 16;
                continue;
            }
            const auto before = static_cast<std::size_t>(std::countr_zero(tabs));
            to += before;
            i += before + 1;
            const std::size_t width = width_at(static_cast<std::size_t>(to - out));
            for (std::size_t k = 0; k < width; k += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to + k), fills);
            to += width;
        }
#endif
        for (; i < n; ++i) {
            if (in[i] != kTAB) {
                *to++ = in[i];
                continue;
            }
            const std::size_t width = width_at(static_cast<std::size_t>(to - out));
            for (std::size_t k = 0; k < width; ++k)
                *to++ = m_fill;
        }
        return static_cast<std::size_t>(to - out);
    }

    bool m_expand;
    std::size_t m_spacing;
    bool m_power_of_two; // a division for every TAB costs more than the rest of the line
    char m_fill;
    bool m_trim;
    bool m_keep_tabs;
    std::vector<char> m_scratch;
};

} // namespace

namespace {

// take_plain_line, inlined into the load's loop.
inline bool take_plain(ReaderState& r, const ReadWriteSettings& s, TextFlags& flags,
                       PlainLine& line) {
    if (r.pushed >= 0 || r.pending != ReaderState::Pending::None || r.fill_owed > 0 ||
        r.column != 1 || r.search_limit >= 0 || r.detecting_ends || r.any_translation ||
        s.ansi_to_oem || s.oem_to_ansi || s.oem_file || r.pos >= r.fill)
        return false;
    const unsigned char* start = r.buffer.data() + r.pos;
    bool tabs = false;
    bool beyond = false;
    const std::size_t end = plain_line_length(start, r.fill - r.pos, r.dos_mode, tabs, beyond);
    if (end == SIZE_MAX) return false;
    std::size_t length = end;
    if (r.dos_mode) {
        // Only CR LF ends the line (a lone LF is one of its characters), and a CR inside it
        // needs read_piece.
        if (length == 0 || start[length - 1] != kCR) return false;
        --length;
        if (std::memchr(start, kCR, length) != nullptr) return false;
    }
    line.bytes = std::string_view(reinterpret_cast<const char*>(start), length);
    line.tabs = tabs;
    line.beyond = beyond;
    if (s.interpret_tabs && tabs) r.tabs_converted = true;
    r.pos += end + 1;
    ++r.line;
    flags.line_end_seen = true;
    return true;
}

} // namespace

bool take_plain_line(ReaderState& r, const ReadWriteSettings& s, TextFlags& flags,
                     PlainLine& line) {
    return take_plain(r, s, flags, line);
}

bool utf8_narrows(std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < length;) {
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t need = sequence_length(in[i]);
        if (need == 0 || i + need > length || narrowed_byte(in + i, need) < 0) return false;
        i += need;
    }
    return true;
}

void narrow_utf8(std::string_view bytes, std::string& out) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t length = bytes.size();
    out.clear();
    for (std::size_t i = 0; i < length;) {
        const std::size_t need = in[i] < 0x80 ? 1 : sequence_length(in[i]);
        const int byte = need <= 1 || i + need > length ? in[i] : narrowed_byte(in + i, need);
        out += static_cast<char>(byte < 0 ? in[i] : byte);
        i += need == 0 || byte < 0 ? 1 : need;
    }
}

namespace {

// Bytes looked at for a NUL before a file is read.
constexpr std::size_t kBinaryProbe = 64 * 1024;

// Whether the file behind `source` holds a NUL byte in its first 64 KiB and is no UTF-16 text
// (which starts with its mark, or is read as UTF-16 anyway). The descriptor stays where it is.
bool holds_binary_start(const ReadSource& source, const TextFlags& flags, bool utf8_texts) {
    if (source.from_memory || source.device != nullptr || flags.unicode_file) return false;
    const off_t at = ::lseek(source.fd, 0, SEEK_CUR);
    if (at < 0) return false;
    std::vector<unsigned char> bytes(kBinaryProbe);
    ssize_t got;
    do {
        got = ::pread(source.fd, bytes.data(), bytes.size(), at);
    } while (got < 0 && errno == EINTR);
    if (got <= 0) return false;
    const auto size = static_cast<std::size_t>(got);
    if (at == 0 && size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return false;
    // Big-endian UTF-16 is read as such where a UTF-8 text can take its characters.
    if (at == 0 && size >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF && utf8_texts) return false;
    return std::memchr(bytes.data(), 0, size) != nullptr;
}

} // namespace

namespace {

// Columns taken by the stored bytes in front of an insertion: one a TAB byte (a tab is a run
// of them), one an escape pair where they are shown so, the characters' cells where a UTF-8
// text measures them.
std::int64_t head_columns(std::string_view head, const ReadWriteSettings& s, bool by_display) {
    std::int64_t columns = 0;
    while (!head.empty()) {
        const std::size_t tab = head.find('\t');
        const std::string_view run = head.substr(0, tab);
        if (by_display) {
            columns += static_cast<std::int64_t>(ko::platform::display_width(run));
        } else {
            for (std::size_t i = 0; i < run.size(); ++i) {
                if (s.escape_display == 1 && static_cast<unsigned char>(run[i]) == kESC &&
                    i + 1 < run.size())
                    ++i;
                ++columns;
            }
        }
        if (tab == std::string_view::npos) break;
        std::size_t end = tab;
        while (end < head.size() && head[end] == '\t')
            ++end;
        columns += static_cast<std::int64_t>(end - tab);
        head.remove_prefix(end);
    }
    return columns;
}

} // namespace

LoadResult load_text(TextLines& lines, ReadSource& source, const ReadWriteSettings& given,
                     TextFlags& flags, const LoadRequest& request) {
    // A whole text from a file with a NUL byte near its start is data rather than text: it is
    // read as option b reads, and written back so, to come back byte for byte. Text inserted
    // into it is read the same way.
    const bool whole_text = lines.count() == 0;
    if (whole_text)
        flags.binary_file =
            !given.binary_mode && holds_binary_start(source, flags, given.utf8_texts);
    const ReadWriteSettings s = flags.binary_file ? binary_form(given) : given;
    LoadResult result;
    const std::int32_t count = lines.count();
    const bool appending = request.line > count || request.line < 1;
    const std::int32_t target = appending ? count + 1 : request.line;
    const std::int32_t column = appending ? 1 : std::max(request.column, 1);

    // Split the target line: the head stays in front of the text, the tail (without its
    // trailing blanks) goes behind it.
    std::string original;
    std::string current;
    std::string tail;
    if (!appending) {
        original.assign(lines.line(target));
        const std::size_t cut = static_cast<std::size_t>(column - 1);
        if (original.size() > cut) {
            tail = original.substr(cut);
            trim_blanks(tail, s.keep_tabs);
            current = original.substr(0, cut);
        } else {
            current = original;
            current.resize(cut, ' ');
        }
    }
    const std::size_t limit =
        request.last_column > 0 ? static_cast<std::size_t>(request.last_column) : 0;

    const std::string head = current;
    std::int32_t line_no = target;
    std::int32_t inserted = 0; // lines inserted so far, target included when appending
    // Inside a text the new lines are collected and inserted in one go, so the lines behind
    // them move once and not once per line.
    const bool collect = !appending && target < count;
    std::vector<std::string> collected;
    const std::int32_t early_lines = request.early_view != nullptr && appending && count == 0
                                         ? std::max(request.early_view->lines, 1)
                                         : 0;
    bool early_shown = false; // a read that starts again as bytes shows no second one
    // The store may hold fewer bytes than the machine: it is asked once per stretch read, so
    // that a text too large for it ends the load instead of the program.
    constexpr std::size_t kRoomStretch = 64 << 20;
    constexpr std::size_t kLineCost = 16; // a header and some padding
    std::size_t unasked = kRoomStretch;   // bytes stored since the store was last asked
    // Lines collected for an insertion inside a text reach the store only at the end: the
    // store is asked for them too, and for the records of the text around them.
    std::size_t collected_bytes = 0;
    auto too_large_line = [&](std::size_t size) {
        const std::int64_t records =
            appending ? std::int64_t{line_no} : std::int64_t{count} + (line_no - target);
        if (size > ko::storage::kMaxLineLength || records >= ko::storage::kMaxRecords) return true;
        if (unasked + size < kRoomStretch) return false;
        unasked = 0;
        return !lines.has_room(collected_bytes + kRoomStretch + size + kLineCost);
    };
    auto too_large = [&] { return too_large_line(current.size()); };
    auto commit = [&](std::int32_t number, auto&& bytes) {
        unasked += bytes.size() + kLineCost;
        if (collect) collected_bytes += bytes.size() + kLineCost;
        if (number == target && !appending) {
            lines.replace_line(number, bytes);
        } else if (collect) {
            collected.emplace_back(std::move(bytes));
        } else {
            lines.insert_line(number, bytes);
            ++inserted;
            if (inserted == early_lines && !early_shown) {
                early_shown = true;
                request.early_view->show();
            }
        }
    };
    auto restore = [&] {
        const std::int32_t first_inserted = appending ? target : target + 1;
        if (inserted > 0) lines.delete_lines(first_inserted, inserted);
        if (!appending) lines.replace_line(target, original);
        inserted = 0;
        collected.clear();
    };

    // UTF-8 is looked for only where the bytes can be read again from the start, for the
    // rare file that turns out not to be narrowable after some characters were narrowed.
    const off_t start =
        source.from_memory || source.device != nullptr ? -1 : ::lseek(source.fd, 0, SEEK_CUR);
    bool try_utf8 = s.detect_utf8 && start >= 0 && !flags.unicode_file && !s.binary_mode &&
                    !s.oem_file && !s.oem_to_ansi && !s.ansi_to_oem;
    const TextFlags flags_before = flags;

    ReaderState reader;
    PlainLineStore plain_store(s);
    std::array<char, 512> piece{};
    bool ended_line = false;
    bool first_call = true;
    bool wide_utf8 = false;
    int got;
    for (;;) {
        reader.search_limit = request.search_limit;
        reset_reader(reader, s);
        reader.line = target;
        reader.utf8 = try_utf8;
        reader.keep_utf8 = s.utf8_texts && try_utf8;
        reader.utf8_columns = source.from_memory && flags_before.utf8_text && !s.binary_mode;
        const auto by_display = [&reader] {
            return reader.utf8_columns ||
                   (reader.keep_utf8 && (reader.utf8 || reader.decode_utf16));
        };
        // Text inserted inside a line counts its columns from where it goes in, so that a
        // TAB in it reaches the stop it reaches there in a file.
        if (!appending && column > 1) {
            reader.column = 1 + head_columns(head, s, by_display());
            reader.segment_column = reader.column;
        }
        flags.line_ends = reader.detecting_ends ? LineEnds::Unix : LineEnds::Setting;
        flags.utf8_file = false;
        flags.utf8_bom = false;
        flags.utf8_text = false;
        flags.utf16_big_endian = false;
        ended_line = false;
        first_call = true;
        bool line_cut = false;
        PlainLine plain;
        // The last line taken whole, still in the reader's buffer: it goes to the store from
        // there when the next line is taken whole too, and to `current` before the buffer is
        // read again (it is the last line, which may be completed, or the buffer is refilled).
        PlainLine held;
        bool holding = false;
        auto hold_in_current = [&] {
            holding = false;
            append_plain(current, held, s, by_display());
            if (s.trim_trailing) trim_blanks(current, s.keep_tabs);
        };
        for (;;) {
            // Most lines of most files are taken whole, straight from the reader's buffer.
            if (limit == 0 && take_plain(reader, s, flags, plain)) {
                first_call = false;
                if (holding) {
                    std::string_view stored;
                    if (!plain_store.stored_form(held, by_display(), stored)) {
                        hold_in_current();
                        stored = current;
                    }
                    if (too_large_line(stored.size())) {
                        reader.error = EFBIG;
                        got = -1;
                        break;
                    }
                    commit(line_no, stored);
                    current.clear();
                    ++line_no;
                    held = plain;
                    holding = true;
                    continue;
                }
                if (ended_line) {
                    commit(line_no, current);
                    ++line_no;
                    current.clear();
                    held = plain;
                    holding = true;
                    continue;
                }
                append_plain(current, plain, s, by_display());
                if (too_large()) {
                    reader.error = EFBIG;
                    got = -1;
                    break;
                }
                if (s.trim_trailing) trim_blanks(current, s.keep_tabs);
                ended_line = true;
                continue;
            }
            if (holding) {
                hold_in_current();
                if (too_large()) {
                    reader.error = EFBIG;
                    got = -1;
                    break;
                }
            }
            got = read_piece(reader, source, s, flags, piece.data(), piece.size());
            if (got <= 0) break;
            first_call = false;
            if (ended_line) {
                commit(line_no, current);
                ++line_no;
                current.clear();
                line_cut = false;
                ended_line = false;
            }
            std::size_t n = static_cast<std::size_t>(got - 1);
            if (limit > 0 && current.size() + n > limit) {
                n = current.size() < limit ? limit - current.size() : 0;
                if (!line_cut) ++result.lines_cut;
                line_cut = true;
            }
            current.append(piece.data(), n);
            if (too_large()) {
                reader.error = EFBIG;
                got = -1;
                break;
            }
            if (flags.line_end_seen) {
                if (s.trim_trailing) trim_blanks(current, s.keep_tabs);
                ended_line = true;
            }
        }
        wide_utf8 = wide_utf8 || reader.wide_utf8;
        flags.utf8_text = reader.keep_utf8 && (reader.utf8 || reader.decode_utf16);
        if (got >= 0 || !reader.restart_as_bytes) break;
        // Read again, as bytes: what was narrowed so far goes.
        restore();
        flags = flags_before;
        current = head;
        line_no = target;
        result.lines_cut = 0;
        try_utf8 = false;
        if (::lseek(source.fd, start, SEEK_SET) != start) {
            reader.error = errno;
            break;
        }
    }
    result.wide_utf8 = wide_utf8 && !flags.utf8_file;
    // A whole text of ASCII only is 8-bit where ASCII is not taken for UTF-8 (outside a UTF-8
    // locale); its bytes are the same either way.
    if (whole_text && flags.utf8_text && !s.ascii_utf8 && !flags.utf8_file && !flags.unicode_file)
        flags.utf8_text = false;
    if (got < 0) {
        restore();
        result.error = reader.error ? reader.error : EIO;
        return result;
    }
    if (first_call) {
        flags.line_end_seen = false;
        result.source_empty = true;
    }
    if (ended_line && request.from_clipboard) {
        commit(line_no, current);
        ++line_no;
        current.clear();
    }
    const std::int64_t end_column = static_cast<std::int64_t>(current.size()) + 1;
    current += tail;
    commit(line_no, current);
    lines.insert_lines(target + 1, collected);

    result.first_line = target;
    result.last_line = line_no;
    result.first_line_inserted = appending;
    result.block_begin = {target, column, 0};
    result.block_end = {
        line_no, static_cast<std::int32_t>(std::min<std::int64_t>(end_column, INT32_MAX)), 0};
    result.tabs_converted = reader.tabs_converted;
    if (reader.found) {
        result.found = true;
        std::int64_t found_column = reader.found_column;
        if (reader.found_line == target) found_column += column - 1;
        result.found_position = {
            reader.found_line,
            static_cast<std::int32_t>(std::min<std::int64_t>(found_column, INT32_MAX)), 0};
    }
    return result;
}

} // namespace ko::files
