/*
 * Builds at compile time the byte permutation between code page 437 and Windows-1252, and exposes
 * it as two tables and two in-place converters. make_oem_to_ansi first gives each CP437 upper byte
 * the Windows-1252 byte of the same code point. It then hands the leftover CP437 bytes the
 * leftover Windows-1252 bytes in rising order. inverse flips that table, and a static_assert
 * proves the two tables undo each other. The converters only index the tables, so any byte value
 * and any length, zero included, is handled.
 */
#include "files/charset_tables.hpp"

#include "platform/cp1252.hpp"

namespace ko::files {
namespace {

// The code points of code page 437, bytes 80h … FFh.
constexpr char16_t kCp437From80[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, // 80h
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5, // 88h
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, // 90h
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, // 98h
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA, // A0h
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, // A8h
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, // B0h
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, // B8h
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, // C0h
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, // C8h
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, // D0h
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, // D8h
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, // E0h
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, // E8h
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, // F0h
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0, // F8h
};

// CP437 -> CP1252: a character both sets have maps to itself; the characters only one set
// has are then paired in code order.
constexpr std::array<unsigned char, 256> make_oem_to_ansi() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 128; ++i)
        table[i] = static_cast<unsigned char>(i);
    // ansi_taken marks Windows-1252 upper bytes already given out; oem_paired marks CP437 bytes
    // that found their own character.
    bool ansi_taken[128] = {};
    bool oem_paired[128] = {};
    for (int oem = 0; oem < 128; ++oem) {
        // The first Windows-1252 byte with an equal code point is taken, and the search stops
        // there.
        for (int ansi = 0; ansi < 128; ++ansi) {
            const auto byte = static_cast<std::uint8_t>(0x80 + ansi);
            if (ko::platform::cp1252_code_point(byte) == kCp437From80[oem]) {
                table[128 + oem] = byte;
                ansi_taken[ansi] = true;
                oem_paired[oem] = true;
                break;
            }
        }
    }
    // ansi only moves forward, so the k-th unpaired CP437 byte gets the k-th untaken Windows-1252
    // byte. Each match above took one byte from each side, so enough untaken bytes remain and the
    // loop stays below 128.
    int ansi = 0;
    for (int oem = 0; oem < 128; ++oem) {
        if (oem_paired[oem]) continue;
        while (ansi_taken[ansi])
            ++ansi;
        ansi_taken[ansi] = true;
        table[128 + oem] = static_cast<unsigned char>(0x80 + ansi);
    }
    return table;
}

// Correct only for a permutation. Were two bytes to map to one, the later would overwrite the
// earlier and some entry would stay 0; tables_are_inverse rejects that case.
constexpr std::array<unsigned char, 256> inverse(const std::array<unsigned char, 256>& table) {
    std::array<unsigned char, 256> result{};
    for (int i = 0; i < 256; ++i)
        result[table[i]] = static_cast<unsigned char>(i);
    return result;
}

constexpr std::array<unsigned char, 256> kOem = make_oem_to_ansi();
constexpr std::array<unsigned char, 256> kAnsi = inverse(kOem);

// Checks both directions over all 256 bytes, so a table that is not a permutation fails the build.
constexpr bool tables_are_inverse() {
    for (int i = 0; i < 256; ++i)
        if (kAnsi[kOem[i]] != i || kOem[kAnsi[i]] != i) return false;
    return true;
}
static_assert(tables_are_inverse(), "the OEM and ANSI tables must be inverse permutations");

} // namespace

// Copies with external linkage for the header's extern declarations.
const std::array<unsigned char, 256> kOemToAnsi = kOem;
const std::array<unsigned char, 256> kAnsiToOem = kAnsi;

// Example: 80h, CP437's Ç, becomes C7h, Windows-1252's Ç. Bytes below 80h pass unchanged.
void oem_to_ansi_bytes(char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(kOemToAnsi[static_cast<unsigned char>(bytes[i])]);
}

void ansi_to_oem_bytes(char* bytes, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>(kAnsiToOem[static_cast<unsigned char>(bytes[i])]);
}

} // namespace ko::files
