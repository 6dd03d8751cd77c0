// The data inspector's values read from bytes and typed values turned into bytes.
#include "hex/data_inspector.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ko::hex {
namespace {

using F = InspectorField;

// Parses text such as "AA BB": two hex digits every three characters. The check i + 1 < size
// requires both digits to be there, and an empty string gives no bytes.
std::vector<std::uint8_t> from_hex(const std::string& text) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < text.size(); i += 3)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Does the reverse for a byte string: each byte becomes two upper-case hex digits and a space, and
// the final space is dropped. So "\x0A\x0B" becomes "0A 0B", and an empty input stays empty. piece
// holds the three characters plus the terminator.
std::string to_hex(const std::string& bytes) {
    std::string text;
    char piece[4];
    for (const char c : bytes) {
        std::snprintf(piece, sizeof piece, "%02X ", static_cast<unsigned char>(c));
        text += piece;
    }
    if (!text.empty()) text.pop_back();
    return text;
}

// One row: a field, the byte order, the hex bytes at the cursor, and the exact text
// inspector_value must return for them.
struct ValueCase {
    F field;
    bool big_endian;
    const char* bytes; // the bytes left at the cursor, in hex
    const char* shown;
};

// Worked numbers: uint16 "01 02" reads 0x0201 = 513 little-endian and 0x0102 = 258 big-endian.
// int16 little-endian "FF FE" reads 0xFEFF, which as a signed value is -257. time32 "7F FF FF FF"
// is 2147483647 seconds after the epoch, and "80 00 00 00" is -2147483648. A row may hold more
// bytes than its field uses; binary "41 00" shows only the first byte, 0x41.
const ValueCase kValues[] = {
    {F::binary, false, "41 00", "01000001"},
    {F::binary, true, "80", "10000000"},
    {F::uint8, false, "80", "128"},
    {F::int8, false, "80", "-128"},
    {F::int8, true, "7F", "127"},
    {F::uint16, false, "01 02", "513"},
    {F::uint16, true, "01 02", "258"},
    {F::int16, false, "FF FE", "-257"},
    {F::int16, true, "FF FE", "-2"},
    {F::uint32, false, "01 02 03 04", "67305985"},
    {F::uint32, true, "01 02 03 04", "16909060"},
    {F::int32, false, "FE FF FF FF", "-2"},
    {F::int32, true, "80 00 00 00", "-2147483648"},
    {F::uint64, false, "01 02 03 04 05 06 07 08", "578437695752307201"},
    {F::uint64, true, "01 02 03 04 05 06 07 08", "72623859790382856"},
    {F::uint64, true, "FF FF FF FF FF FF FF FF", "18446744073709551615"},
    {F::int64, false, "FF FF FF FF FF FF FF FF", "-1"},
    {F::int64, true, "80 00 00 00 00 00 00 00", "-9223372036854775808"},
    {F::float16, true, "3C 00", "1"},
    {F::float16, false, "00 3C", "1"},
    {F::float16, true, "C0 00", "-2"},
    {F::float16, true, "7B FF", "65504"},
    {F::float16, true, "00 01", "6e-08"},
    {F::float16, true, "7C 00", "inf"},
    {F::float16, true, "FC 00", "-inf"},
    {F::float16, false, "00 7E", "NaN"},
    {F::float32, true, "C0 49 0F DB", "-3.1415927"},
    {F::float32, false, "DB 0F 49 C0", "-3.1415927"},
    {F::float32, true, "7F C0 00 00", "NaN"},
    {F::float32, false, "00 00 80 7F", "inf"},
    {F::float64, true, "40 09 21 FB 54 44 2D 18", "3.141592653589793"},
    {F::float64, false, "00 00 00 00 00 00 F0 BF", "-1"},
    {F::float64, false, "00 00 00 00 00 00 F8 7F", "NaN"},
    {F::float64, true, "80 00 00 00 00 00 00 00", "-0"},
    {F::time32, true, "00 00 00 00", "1970-01-01T00:00:00Z"},
    {F::time32, false, "FF FF FF FF", "1969-12-31T23:59:59Z"},
    {F::time32, true, "80 00 00 00", "1901-12-13T20:45:52Z"},
    {F::time32, true, "7F FF FF FF", "2038-01-19T03:14:07Z"},
    {F::time64, true, "00 00 00 00 65 92 00 80", "2024-01-01T00:00:00Z"},
    {F::time64, false, "80 00 92 65 00 00 00 00", "2024-01-01T00:00:00Z"},
    {F::time64, false, "80 AE FE FF FF FF FF FF", "1969-12-31T00:00:00Z"},
    {F::time64, true, "7F FF FF FF FF FF FF FF", "+292277026596-12-04T15:30:07Z"},
    {F::dos_time, false, "C5 63 2F 58", "2024-01-15 12:30:10"},
    {F::dos_time, true, "58 2F 63 C5", "2024-01-15 12:30:10"},
    {F::dos_time, false, "00 00 00 00", "invalid"},
    {F::utf8, false, "41 42", "U+0041 'A'"},
    {F::utf8, false, "C3 A9", "U+00E9"},
    {F::utf8, true, "E2 82 AC", "U+20AC"},
    {F::utf8, false, "F0 9F 98 80", "U+1F600"},
    {F::utf8, false, "80 41", "invalid"},
    {F::utf8, false, "C0 80", "invalid"},
    {F::utf8, false, "ED A0 80", "invalid"},
    {F::utf8, false, "E2 41 AC", "invalid"},
    {F::utf16, false, "41 00", "U+0041 'A'"},
    {F::utf16, true, "00 41", "U+0041 'A'"},
    {F::utf16, false, "3D D8 00 DE", "U+1F600"},
    {F::utf16, true, "D8 3D DE 00", "U+1F600"},
    {F::utf16, false, "00 DC 41 00", "invalid"},
    {F::utf16, false, "3D D8 41 00", "invalid"},
    // Near the end of the file: what the bytes left cannot fill is absent.
    {F::binary, false, "", "-"},
    {F::uint16, false, "01", "-"},
    {F::int32, true, "01 02 03", "-"},
    {F::float64, false, "01 02 03 04 05 06 07", "-"},
    {F::time64, false, "01 02 03 04", "-"},
    {F::dos_time, false, "01 02 03", "-"},
    {F::utf8, false, "E2 82", "-"},
    {F::utf16, false, "3D D8", "-"},
    {F::utf16, false, "41", "-"},
};

// The byte count is passed as an int. It is the full length of the row's bytes, so a row shorter
// than its field has to give "-".
TEST(DataInspector, ShowsTheValueOfTheBytesAtTheCursor) {
    for (const ValueCase& c : kValues) {
        const std::vector<std::uint8_t> bytes = from_hex(c.bytes);
        // On a mismatch, the message names the field's label, the byte order and the hex bytes, so
        // the failing row can be found in the table.
        EXPECT_EQ(
            inspector_value(c.field, bytes.data(), static_cast<int>(bytes.size()), c.big_endian),
            c.shown)
            << inspector_label(c.field) << (c.big_endian ? " big " : " little ") << c.bytes;
    }
}

// One row: a field, the byte order, the text typed, and either the expected bytes or the expected
// refusal message.
struct EncodeCase {
    F field;
    bool big_endian;
    const char* typed;
    const char* bytes;   // the bytes written, in hex; null when refused
    const char* refusal; // the message of a refusal
};

// The parser accepts a 0x prefix and surrounding blanks: "0x1234" and " 4660 " both mean 0x1234,
// written 34 12 little-endian and 12 34 big-endian. For binary, leading zeros don't count against
// the 8 digits, so "000011111111" gives FF. Nine significant bits ("100000000", which is 256) are
// out of range. time32 also takes a plain number: "-1" gives FF FF FF FF.
const EncodeCase kEncodings[] = {
    {F::binary, false, "1010", "0A", nullptr},
    {F::binary, false, "000011111111", "FF", nullptr},
    {F::binary, false, "100000000", nullptr, "Out of range: 00000000 to 11111111"},
    {F::binary, false, "102", nullptr, "Not a value: 102"},
    {F::uint8, false, "255", "FF", nullptr},
    {F::uint8, false, "256", nullptr, "Out of range: 0 to 255"},
    {F::uint8, false, "-1", nullptr, "Out of range: 0 to 255"},
    {F::int8, false, "-128", "80", nullptr},
    {F::int8, false, "128", nullptr, "Out of range: -128 to 127"},
    {F::uint16, false, "0x1234", "34 12", nullptr},
    {F::uint16, true, " 4660 ", "12 34", nullptr},
    {F::int16, false, "-32769", nullptr, "Out of range: -32768 to 32767"},
    {F::uint32, true, "4294967296", nullptr, "Out of range: 0 to 4294967295"},
    {F::int32, true, "-2", "FF FF FF FE", nullptr},
    {F::int64, true, "-9223372036854775808", "80 00 00 00 00 00 00 00", nullptr},
    {F::int64, true, "9223372036854775808", nullptr,
     "Out of range: -9223372036854775808 to 9223372036854775807"},
    {F::uint64, false, "18446744073709551615", "FF FF FF FF FF FF FF FF", nullptr},
    {F::uint64, false, "99999999999999999999999", nullptr,
     "Out of range: 0 to 18446744073709551615"},
    {F::uint32, false, "12x", nullptr, "Not a value: 12x"},
    {F::uint32, false, "", nullptr, "Not a value: "},
    {F::float16, true, "1", "3C 00", nullptr},
    {F::float16, true, "-2", "C0 00", nullptr},
    {F::float16, true, "65504", "7B FF", nullptr},
    {F::float16, true, "6e-08", "00 01", nullptr},
    {F::float16, true, "65520", nullptr, "Out of range: -65504 to 65504"},
    {F::float16, false, "nan", "00 7E", nullptr},
    {F::float32, true, "-1.5", "BF C0 00 00", nullptr},
    {F::float32, false, "-3.1415927", "DB 0F 49 C0", nullptr},
    {F::float32, true, "1e39", nullptr, "Out of range: -3.4028235e+38 to 3.4028235e+38"},
    {F::float32, true, "one", nullptr, "Not a value: one"},
    {F::float64, false, "-0.5", "00 00 00 00 00 00 E0 BF", nullptr},
    {F::float64, true, "inf", "7F F0 00 00 00 00 00 00", nullptr},
    {F::float64, true, "1e309", nullptr,
     "Out of range: -1.7976931348623157e+308 to 1.7976931348623157e+308"},
    {F::time32, true, "1969-12-31T23:59:59Z", "FF FF FF FF", nullptr},
    {F::time32, true, "-1", "FF FF FF FF", nullptr},
    {F::time32, true, "2038-01-19T03:14:08Z", nullptr,
     "Out of range: 1901-12-13T20:45:52Z to 2038-01-19T03:14:07Z"},
    {F::time32, true, "2024-13-01T00:00:00Z", nullptr, "Not a value: 2024-13-01T00:00:00Z"},
    {F::time64, true, "2024-01-01 00:00:00", "00 00 00 00 65 92 00 80", nullptr},
    {F::time64, false, "1969-12-31T00:00:00Z", "80 AE FE FF FF FF FF FF", nullptr},
    {F::dos_time, false, "2024-01-15 12:30:10", "C5 63 2F 58", nullptr},
    {F::dos_time, true, "2024-01-15 12:30:10", "58 2F 63 C5", nullptr},
    {F::dos_time, false, "1979-12-31 00:00:00", nullptr,
     "Out of range: 1980-01-01 00:00:00 to 2107-12-31 23:59:58 (even seconds)"},
    {F::dos_time, false, "2024-02-30 00:00:00", nullptr, "Not a value: 2024-02-30 00:00:00"},
    {F::utf8, false, "U+20AC", "E2 82 AC", nullptr},
    {F::utf8, false, "A", "41", nullptr},
    {F::utf8, false, "\xC3\xA9", "C3 A9", nullptr},
    {F::utf8, false, "U+1F600", "F0 9F 98 80", nullptr},
    {F::utf8, false, "U+D800", nullptr,
     "Out of range: U+0000 to U+10FFFF (without U+D800 to U+DFFF)"},
    {F::utf8, false, "U+110000", nullptr,
     "Out of range: U+0000 to U+10FFFF (without U+D800 to U+DFFF)"},
    {F::utf8, false, "AB", nullptr, "Not a value: AB"},
    {F::utf16, false, "U+1F600", "3D D8 00 DE", nullptr},
    {F::utf16, true, "U+1F600", "D8 3D DE 00", nullptr},
    {F::utf16, true, "A", "00 41", nullptr},
};

// Each row expects either bytes with an empty error, or an empty byte string with the given
// refusal text.
TEST(DataInspector, TurnsATypedValueIntoItsBytes) {
    for (const EncodeCase& c : kEncodings) {
        // e.bytes is a byte string, which to_hex turns into the table's spaced hex.
        const InspectorEncoding e = encode_inspector_value(c.field, c.typed, c.big_endian);
        const std::string what = std::string(inspector_label(c.field)) +
                                 (c.big_endian ? " big " : " little ") + "\"" + c.typed + "\"";
        // A null bytes column marks the row as a refusal.
        if (c.bytes) {
            EXPECT_EQ(to_hex(e.bytes), c.bytes) << what;
            EXPECT_EQ(e.error, "") << what;
        } else {
            EXPECT_EQ(e.bytes, "") << what;
            EXPECT_EQ(e.error, c.refusal) << what;
        }
    }
}

// Every value shown, typed back in the same order, gives the bytes it was read from.
TEST(DataInspector, AValueShownTypesBackToItsBytes) {
    for (const ValueCase& c : kValues) {
        const std::vector<std::uint8_t> bytes = from_hex(c.bytes);
        const std::string shown = c.shown;
        // Rows showing "-" or "invalid" have no value to type, and rows showing NaN are left out
        // of the round trip.
        if (shown == "-" || shown == "invalid" || shown == "NaN") continue;
        // The quoted character beside a code point is for reading only.
        const std::string typed = shown.substr(0, shown.find(" '"));
        const InspectorEncoding e = encode_inspector_value(c.field, typed, c.big_endian);
        // ASSERT ends the test at the first refusal, so an empty encoding is never compared below.
        ASSERT_EQ(e.error, "") << inspector_label(c.field) << " " << typed;
        // Only the first e.bytes.size() bytes of the row are compared, because a row may hold more
        // bytes than its field uses. For example, utf8 "41 42" shows U+0041 'A' and types back to
        // the single byte 41.
        EXPECT_EQ(
            to_hex(e.bytes),
            to_hex(std::string(bytes.begin(), bytes.begin() + static_cast<long>(e.bytes.size()))))
            << inspector_label(c.field) << " " << typed;
    }
}

} // namespace
} // namespace ko::hex
