/*
 * Finds the first place a needle stands in a block of bytes, with ASCII letters optionally matched
 * in either case. find_bytes hands a one-byte needle that needs no folding to memchr. Otherwise it
 * tests 32 candidate starts at once when the processor has AVX2, then 16 at once with SSE2,
 * keeping only starts where both the needle's first and last byte match. It then confirms each
 * kept start with same_at, and finishes the remaining starts one byte at a time. All three loops
 * advance the same index `i`, so each one resumes where the previous stopped. case_bit gives the
 * bit that is ORed onto both sides of every comparison.
 */
#include "search/byte_find.hpp"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ko::search {

namespace {

bool is_letter(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

// Setting the 20h bit makes both cases of a letter its small letter; of the other bytes only
// the capital letter is made that small letter. So a byte matches a letter of the needle in
// either case exactly when it does after the bit is set.
unsigned char case_bit(unsigned char byte, bool ignore_case) {
    // Zero when case is not ignored or the byte is no letter, so ORing it leaves the byte as it
    // is.
    return ignore_case && is_letter(byte) ? 0x20 : 0;
}

bool same_at(const char* at, std::string_view needle, bool ignore_case) {
    if (!ignore_case) return std::memcmp(at, needle.data(), needle.size()) == 0;
    for (std::size_t i = 0; i < needle.size(); ++i) {
        const auto a = static_cast<unsigned char>(at[i]);
        const auto b = static_cast<unsigned char>(needle[i]);
        // The bit comes from the needle byte alone: for needle "k" (6Bh) a text "K" (4Bh) becomes
        // 6Bh and matches, while for needle "[" (5Bh) the bit is zero, so "{" (7Bh) stays unequal.
        const unsigned char bit = case_bit(b, true);
        if ((a | bit) != (b | bit)) return false;
    }
    return true;
}

#if defined(__x86_64__)
// Thirty-two places at a time where the processor has AVX2; gives where the block search
// left off in `i` when it found nothing.
__attribute__((target("avx2"))) std::size_t find_wide(const char* data, std::size_t& i,
                                                      std::size_t last_start,
                                                      std::string_view needle, bool ignore_case) {
    const std::size_t n = needle.size();
    const auto first = static_cast<unsigned char>(needle[0]);
    const auto last = static_cast<unsigned char>(needle[n - 1]);
    const unsigned char first_bit = case_bit(first, ignore_case);
    const unsigned char last_bit = case_bit(last, ignore_case);
    const __m256i first_wanted = _mm256_set1_epi8(static_cast<char>(first | first_bit));
    const __m256i last_wanted = _mm256_set1_epi8(static_cast<char>(last | last_bit));
    const __m256i first_set = _mm256_set1_epi8(static_cast<char>(first_bit));
    const __m256i last_set = _mm256_set1_epi8(static_cast<char>(last_bit));
    // With i + 31 <= last_start every start from i to i + 31 is a valid start, and the tail load's
    // last byte, i + n + 30, is at most size − 1, so neither load reads past the text.
    for (; i + 31 <= last_start; i += 32) {
        const __m256i heads = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i));
        const __m256i tails =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i + n - 1));
        const __m256i both =
            _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(heads, first_set), first_wanted),
                             _mm256_cmpeq_epi8(_mm256_or_si256(tails, last_set), last_wanted));
        // Bit k is set where both the first and last byte fit at start i + k; countr_zero takes
        // the candidates lowest first, so the first one confirmed is the earliest match.
        auto places = static_cast<unsigned>(_mm256_movemask_epi8(both));
        while (places != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(places));
            if (same_at(data + at, needle, ignore_case)) return at;
            // Clears the lowest set bit, the candidate just rejected.
            places &= places - 1;
        }
    }
    // Here `i` is the first start not yet tested, which the callers' smaller loops take up.
    return std::string_view::npos;
}

bool has_avx2() {
    // A static local: the processor is asked once, on the first call.
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}
#endif

} // namespace

std::size_t find_bytes(std::string_view text, std::size_t from, std::string_view needle,
                       bool ignore_case) {
    const std::size_t n = needle.size();
    if (n == 0) return from <= text.size() ? from : std::string_view::npos;
    // Tested by subtraction so that from + n cannot overflow; fewer than n bytes left after `from`
    // cannot hold the needle.
    if (from > text.size() || text.size() - from < n) return std::string_view::npos;
    const auto first = static_cast<unsigned char>(needle[0]);
    const auto last = static_cast<unsigned char>(needle[n - 1]);
    const unsigned char first_bit = case_bit(first, ignore_case);
    const unsigned char last_bit = case_bit(last, ignore_case);
    // A letter searched with ignore_case skips this path and goes to the block search with n = 1,
    // where head and tail are the same byte.
    if (n == 1 && first_bit == 0) {
        const void* at = std::memchr(text.data() + from, first, text.size() - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text.data())
                  : std::string_view::npos;
    }
    const char* data = text.data();
    // Example: size 10 and n 3 give last_start 7, the start of bytes 7 to 9.
    const std::size_t last_start = text.size() - n; // the last place the needle can begin
    std::size_t i = from;
#if defined(__x86_64__)
    if (has_avx2()) {
        const std::size_t at = find_wide(data, i, last_start, needle, ignore_case);
        if (at != std::string_view::npos) return at;
    }
#endif
#if defined(__SSE2__)
    const __m128i first_wanted = _mm_set1_epi8(static_cast<char>(first | first_bit));
    const __m128i last_wanted = _mm_set1_epi8(static_cast<char>(last | last_bit));
    const __m128i first_set = _mm_set1_epi8(static_cast<char>(first_bit));
    const __m128i last_set = _mm_set1_epi8(static_cast<char>(last_bit));
    // The same bound as the 32-wide loop, for 16 starts a step.
    for (; i + 15 <= last_start; i += 16) {
        const __m128i heads = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i tails = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i + n - 1));
        const __m128i both =
            _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(heads, first_set), first_wanted),
                          _mm_cmpeq_epi8(_mm_or_si128(tails, last_set), last_wanted));
        auto places = static_cast<unsigned>(_mm_movemask_epi8(both));
        while (places != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(places));
            if (same_at(data + at, needle, ignore_case)) return at;
            places &= places - 1;
        }
    }
#endif
    // The first byte is compared before calling same_at, so most starts cost one comparison.
    for (; i <= last_start; ++i) {
        if ((static_cast<unsigned char>(data[i]) | first_bit) == (first | first_bit) &&
            same_at(data + i, needle, ignore_case))
            return i;
    }
    return std::string_view::npos;
}

} // namespace ko::search
