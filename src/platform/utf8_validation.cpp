#include "platform/utf8_validation.hpp"

#include <array>
#include <cstdint>
#include <cstring>

namespace ko::platform {

namespace {

// The states of a sequence: what the next byte must be. Each state is stored as its shift
// (six bits a state), so the next state is the table entry of the byte shifted by the state.
enum State : int {
    accept,      // between characters
    error,       // stays for good
    need_one,    // one continuation byte (80h … BFh) to come
    need_two,    // two of them
    after_e0,    // A0h … BFh, then one (no overlong three-byte form)
    after_ed,    // 80h … 9Fh, then one (no surrogate)
    after_f0,    // 90h … BFh, then two (no overlong four-byte form)
    need_three,  // three continuation bytes (F1h … F3h)
    after_f4,    // 80h … 8Fh, then two (nothing above U+10FFFF)
    state_count, //
};

constexpr bool in(unsigned b, unsigned low, unsigned high) {
    return b >= low && b <= high;
}

constexpr int next_state(int state, unsigned b) {
    switch (state) {
    case accept:
        if (b < 0x80) return accept;
        if (in(b, 0xC2, 0xDF)) return need_one;
        if (b == 0xE0) return after_e0;
        if (b == 0xED) return after_ed;
        if (in(b, 0xE1, 0xEF)) return need_two;
        if (b == 0xF0) return after_f0;
        if (in(b, 0xF1, 0xF3)) return need_three;
        if (b == 0xF4) return after_f4;
        return error;
    case need_one:
        return in(b, 0x80, 0xBF) ? accept : error;
    case need_two:
        return in(b, 0x80, 0xBF) ? need_one : error;
    case after_e0:
        return in(b, 0xA0, 0xBF) ? need_one : error;
    case after_ed:
        return in(b, 0x80, 0x9F) ? need_one : error;
    case after_f0:
        return in(b, 0x90, 0xBF) ? need_two : error;
    case need_three:
        return in(b, 0x80, 0xBF) ? need_two : error;
    case after_f4:
        return in(b, 0x80, 0x8F) ? need_two : error;
    default:
        return error;
    }
}

constexpr std::array<std::uint64_t, 256> make_table() {
    std::array<std::uint64_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t entry = 0;
        for (int state = 0; state < state_count; ++state) {
            const auto next = static_cast<std::uint64_t>(next_state(state, b) * 6);
            entry |= next << (state * 6);
        }
        table[b] = entry;
    }
    return table;
}

constexpr std::array<std::uint64_t, 256> kTable = make_table();
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

} // namespace

namespace {

// One stretch of the bytes that begins at a character start, with its machine.
struct Lane {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::uint64_t state = accept;
    std::uint64_t high = 0;

    // The shift's low six bits pick the state; the machine takes no branch a byte.
    void step(unsigned char b) { state = kTable[b] >> (state & 63); }
    // Sixteen bytes: skipped when they are ASCII between characters.
    void block() {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::memcpy(&first, data + at, 8);
        std::memcpy(&second, data + at + 8, 8);
        const std::uint64_t bits = (first | second) & kHighBits;
        if (bits != 0 || (state & 63) != accept) {
            high |= bits;
            for (std::size_t k = 0; k < 16; ++k)
                step(data[at + k]);
        }
        at += 16;
    }
    bool failed() const { return (state & 63) == error * 6; }
    // The bytes left, one by one; true when the stretch ended between characters.
    bool finish() {
        for (; at < size; ++at) {
            high |= data[at] & 0x80u;
            step(data[at]);
        }
        return (state & 63) == accept;
    }
};

} // namespace

// Where the processor has them, the shifts take their count from any register (BMI2),
// which saves a move a byte.
// The choice between the clones is made while the program is being loaded, before a
// sanitizer's run-time is ready, so sanitized builds keep the one default version.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) &&                             \
    !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
__attribute__((target_clones("default", "arch=x86-64-v3")))
#endif
bool utf8_well_formed(const unsigned char* data, std::size_t size, bool& beyond_ascii) {
    // Two halves, each from a character start, run side by side: the machines' chains of
    // shifts overlap instead of waiting for each other. A half that does not begin at a
    // character start fails, as the whole would.
    std::size_t middle = size / 2;
    for (int back = 0; back < 3 && middle > 0 && (data[middle] & 0xC0) == 0x80; ++back)
        --middle;
    Lane lanes[2] = {{data, middle}, {data + middle, size - middle}};
    while (lanes[0].at + 16 <= lanes[0].size && lanes[1].at + 16 <= lanes[1].size) {
        lanes[0].block();
        lanes[1].block();
        if (lanes[0].failed() || lanes[1].failed()) return false;
    }
    for (Lane& lane : lanes) {
        while (lane.at + 16 <= lane.size) {
            lane.block();
            if (lane.failed()) return false;
        }
        if (!lane.finish()) return false;
    }
    if ((lanes[0].high | lanes[1].high) != 0) beyond_ascii = true;
    return true;
}

} // namespace ko::platform
