#pragma once
// The data inspector's values: the bytes at the hex cursor read as integers, floats, times and
// characters in either byte order, and a typed value turned back into the bytes that hold it.
// Plain functions of a few bytes; the panel and its commands are in inspector_panel.hpp.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ko::hex {

// The fields of the inspector, in the order it lists them.
enum class InspectorField : unsigned char {
    binary,   // the byte at the cursor, bit by bit
    uint8,    // unsigned and signed integers of 8, 16, 32 and 64 bits
    int8,     //
    uint16,   //
    int16,    //
    uint32,   //
    int32,    //
    uint64,   //
    int64,    //
    float16,  // IEEE 754 half, single and double precision
    float32,  //
    float64,  //
    time32,   // seconds since 1970-01-01 00:00:00 UTC, signed 32 and 64 bits
    time64,   //
    dos_time, // an MS-DOS date and time: the time in the low 16 bits, the date in the high 16
    utf8,     // the UTF-8 character that starts at the cursor (1 to 4 bytes)
    utf16,    // the UTF-16 character that starts there (2 or 4 bytes)
};
constexpr int kInspectorFieldCount = 17;
constexpr int kInspectorMaxBytes = 8; // the most bytes a field reads

// What the inspector shows where the bytes left in the file cannot fill a field.
inline constexpr const char* kInspectorAbsent = "-";

// The field's name as the panel shows it ("uint16").
const char* inspector_label(InspectorField field);
// The bytes a field reads (the most, for the characters).
int inspector_size(InspectorField field);

// The value of `field` in the first `count` bytes of `bytes` (those at the cursor), read in
// big-endian order when `big_endian`: kInspectorAbsent when they are too few for it.
std::string inspector_value(InspectorField field, const std::uint8_t* bytes, int count,
                            bool big_endian);

// A typed value for `field` as the bytes that hold it in that order, or the reason it has
// none: the text is no value of the field ("Not a value: …"), or one beyond its range (the
// message names the range).
struct InspectorEncoding {
    std::string bytes; // empty when refused
    std::string error; // why it was refused
};
InspectorEncoding encode_inspector_value(InspectorField field, std::string_view text,
                                         bool big_endian);

} // namespace ko::hex
