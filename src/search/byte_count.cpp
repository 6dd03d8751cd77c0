#include "search/byte_count.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ko::search {

namespace {

std::size_t count_plain(const char* data, std::size_t from, std::size_t to, bool crlf) {
    std::size_t count = 0;
    for (std::size_t i = from; i < to; ++i) {
        if (data[i] == '\n' && (!crlf || data[i - 1] == '\r')) ++count;
    }
    return count;
}

#if defined(__SSE2__)
// Sixteen bytes a step: each byte counter goes down by one (adds the FFh of a match) for up
// to 255 steps, then the counters are summed. The CR LF test looks at the bytes one before.
template <bool kCrLf> std::size_t count_blocks(const char* data, std::size_t& i, std::size_t to) {
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    std::size_t count = 0;
    while (i + 16 <= to) {
        const std::size_t steps = std::min<std::size_t>((to - i) / 16, 255);
        __m128i counters = _mm_setzero_si128();
        for (std::size_t s = 0; s < steps; ++s, i += 16) {
            __m128i ends =
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i)), lf);
            if constexpr (kCrLf) {
                ends = _mm_and_si128(
                    ends, _mm_cmpeq_epi8(
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i - 1)), cr));
            }
            counters = _mm_sub_epi8(counters, ends);
        }
        const __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
        count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
                 static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
    }
    return count;
}
#endif

} // namespace

std::size_t count_line_ends(std::string_view bytes, std::size_t from, std::size_t to, bool crlf) {
    to = std::min(to, bytes.size());
    if (from >= to) return 0;
    const char* data = bytes.data();
    std::size_t i = from;
    if (crlf) ++i; // a line's first byte ends no CR LF of its own
    std::size_t count = 0;
#if defined(__SSE2__)
    count = crlf ? count_blocks<true>(data, i, to) : count_blocks<false>(data, i, to);
#endif
    return count + count_plain(data, i, to, crlf);
}

bool has_high_byte(std::string_view bytes) {
    const char* data = bytes.data();
    const std::size_t size = bytes.size();
    std::size_t i = 0;
#if defined(__SSE2__)
    // Four blocks are joined before their top bits are looked at.
    for (; i + 64 <= size; i += 64) {
        const auto* at = reinterpret_cast<const __m128i*>(data + i);
        const __m128i all =
            _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                         _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3)));
        if (_mm_movemask_epi8(all) != 0) return true;
    }
#endif
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + i, 8);
        if (word & 0x8080808080808080ULL) return true;
    }
    for (; i < size; ++i) {
        if (static_cast<unsigned char>(data[i]) >= 0x80) return true;
    }
    return false;
}

} // namespace ko::search
