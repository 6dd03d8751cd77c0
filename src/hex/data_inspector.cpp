/*
 * Shows the few bytes at a place in the file as each kind of value the inspector offers, and turns
 * text typed for one of those kinds back into bytes. A table indexed by InspectorField gives each
 * kind its label and byte count. inspector_value reads the bytes as an unsigned number in the
 * chosen byte order and then reads that number as signed, float, time or character.
 * encode_inspector_value parses the trimmed text for the kind and writes the bytes through
 * write_unsigned in the same order. When text does not parse or does not fit, the result has no
 * bytes and a message that begins "Not a value" or "Out of range" and names the bounds.
 */
#include "hex/data_inspector.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/ascii_text.hpp"
#include "platform/utf8.hpp"

namespace ko::hex {

namespace {

using F = InspectorField;

// One row of the table. For the two character kinds, size is the most bytes a character can take
// (4); inspector_value asks for fewer before it will show one.
struct FieldRow {
    F field;
    const char* label;
    int size; // bytes read (the most, for the characters)
};

// Rows must stand in the order of InspectorField, because row_of indexes the table with the enum's
// value.
constexpr std::array<FieldRow, kInspectorFieldCount> kFields{{
    {F::binary, "binary", 1},
    {F::uint8, "uint8", 1},
    {F::int8, "int8", 1},
    {F::uint16, "uint16", 2},
    {F::int16, "int16", 2},
    {F::uint32, "uint32", 4},
    {F::int32, "int32", 4},
    {F::uint64, "uint64", 8},
    {F::int64, "int64", 8},
    {F::float16, "float16", 2},
    {F::float32, "float32", 4},
    {F::float64, "float64", 8},
    {F::time32, "time32", 4},
    {F::time64, "time64", 8},
    {F::dos_time, "DOS time", 4},
    {F::utf8, "UTF-8", 4},
    {F::utf16, "UTF-16", 4},
}};

// Runs at compile time, so a row out of place stops the build through the static_assert below
// instead of giving a field another field's label or size.
constexpr bool fields_in_order() {
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (static_cast<std::size_t>(kFields[i].field) != i) return false;
    return true;
}
static_assert(fields_in_order(), "the field table follows the order of InspectorField");

const FieldRow& row_of(F field) {
    return kFields[static_cast<std::size_t>(field)];
}

// Builds the value most significant byte first: big endian takes bytes[0] first, little endian
// takes bytes[size − 1] first. For bytes 01 02 and size 2, big endian gives 0x0102 = 258 and
// little endian gives 0x0201 = 513.
std::uint64_t read_unsigned(const std::uint8_t* bytes, int size, bool big_endian) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int at = big_endian ? i : size - 1 - i;
        value = (value << 8) | bytes[at];
    }
    return value;
}

// The inverse of read_unsigned, low byte first: little endian puts it at index 0, big endian at
// the end. Bytes above `size` are dropped, so a negative number's two's complement form keeps only
// its low bytes. For 0x0102, size 2 and little endian, the result is 02 01.
std::string write_unsigned(std::uint64_t value, int size, bool big_endian) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < size; ++i) {
        const int at = big_endian ? size - 1 - i : i;
        bytes[static_cast<std::size_t>(at)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
    return bytes;
}

// The signed value of the low `size` bytes of `value` (two's complement).
std::int64_t to_signed(std::uint64_t value, int size) {
    // Sign extension: when the top bit of the low `size` bytes is set, every higher bit is set
    // too. For size 1 and 0xFF, sign is 0x80, the mask ~0xFF fills the upper bytes, and the result
    // is −1. Eight bytes need no extension.
    if (size < 8) {
        const std::uint64_t sign = std::uint64_t{1} << (size * 8 - 1);
        if (value & sign) value |= ~((sign << 1) - 1);
    }
    std::int64_t result = 0;
    std::memcpy(&result, &value, sizeof result);
    return result;
}

std::string decimal(std::uint64_t value) {
    return std::to_string(value);
}
std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

// ---- floats --------------------------------------------------------------------------------

double half_to_double(std::uint16_t h) {
    const bool negative = (h & 0x8000) != 0;
    const int exponent = (h >> 10) & 0x1F;
    const int fraction = h & 0x3FF;
    double value = 0;
    // Exponent 0 is zero or a subnormal, the fraction counting 2^−24. Exponent 31 is infinity or
    // NaN. Otherwise (1024 + fraction) × 2^(exponent − 25) equals 1.fraction × 2^(exponent − 15);
    // for 0x3C00, exponent 15 and fraction 0 give 1024 × 2^−10 = 1.
    if (exponent == 0)
        value = std::ldexp(fraction, -24);
    else if (exponent == 31)
        value = fraction ? std::numeric_limits<double>::quiet_NaN()
                         : std::numeric_limits<double>::infinity();
    else
        value = std::ldexp(1024 + fraction, exponent - 25);
    return negative ? -value : value;
}

// The half nearest to `value` (ties to even); false when a finite value lies beyond the
// largest half.
bool double_to_half(double value, std::uint16_t& h) {
    // The sign comes from signbit, so −0 and a negative NaN keep their sign bit.
    const std::uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    const double a = std::fabs(value);
    if (std::isnan(value)) {
        h = sign | 0x7E00;
        return true;
    }
    if (std::isinf(value)) {
        h = sign | 0x7C00;
        return true;
    }
    int e = 0;
    // frexp gives e with a = m × 2^e and m in [0.5, 1), so the half's biased exponent is e − 1 +
    // 15. For 1.0, m is 0.5, e is 1 and the exponent is 15.
    std::frexp(a, &e); // a = m × 2^e, m in [0.5, 1)
    int exponent = e - 1 + 15;
    if (a == 0 || exponent < 1) {
        // Subnormal (or zero): the fraction counts 2^−24.
        const auto f = static_cast<std::uint32_t>(std::nearbyint(std::ldexp(a, 24)));
        h = static_cast<std::uint16_t>(sign | f); // 1024 rounds up to the smallest normal
        return true;
    }
    // ldexp(a, 1 − e) scales a into [1, 2); the part above 1 times 1024 is the 10-bit fraction,
    // rounded by nearbyint. For 1.5, e is 1 and (1.5 − 1) × 1024 = 512, which gives 0x3E00.
    auto f = static_cast<std::uint32_t>(std::nearbyint((std::ldexp(a, 1 - e) - 1.0) * 1024));
    // Rounding can carry out of the fraction: a value just under a power of two rounds to f =
    // 1024, so it becomes fraction 0 with the next exponent.
    if (f == 1024) {
        f = 0;
        ++exponent;
    }
    // Exponent 31 is kept for infinity and NaN. For 65520, e is 16 and the fraction 1023.5 rounds
    // to even 1024, which carries into exponent 31 and fails; 65504 gives 1023 and fits.
    if (exponent >= 31) return false;
    h = static_cast<std::uint16_t>(sign | (exponent << 10) | f);
    return true;
}

// Only infinity carries a sign; every NaN shows as "NaN".
std::string special_float(double value) {
    if (std::isnan(value)) return "NaN";
    return value < 0 ? "-inf" : "inf";
}

// to_chars without a format writes the shortest text that reads back as the same T, so a float is
// not widened to double digits first. 64 characters hold any float or double in that form.
template <typename T> std::string shortest(T value) {
    if (!std::isfinite(value)) return special_float(static_cast<double>(value));
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

// The shortest decimal that reads back as the same half.
std::string shortest_half(std::uint16_t h) {
    const double value = half_to_double(h);
    if (!std::isfinite(value)) return special_float(value);
    char text[64];
    // Tries more and more significant digits until the text, read back and rounded to a half,
    // gives the same bits. For 0x7BFF (65504), "7e+04" is past the largest half, "6.6e+04" rounds
    // to another half, and "6.55e+04" matches. That text has an exponent, so it is written again
    // with max(0, 3 − 5) decimals as "65504". Seventeen digits give the double back exactly, and
    // the double came from this half.
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, value);
        std::uint16_t back = 0;
        if (!double_to_half(std::strtod(text, nullptr), back) || back != h) continue;
        // A whole number up to the largest half reads better without an exponent.
        if (std::strchr(text, 'e') && std::fabs(value) >= 1) {
            const int before = static_cast<int>(std::floor(std::log10(std::fabs(value)))) + 1;
            std::snprintf(text, sizeof text, "%.*f", std::max(0, precision - before), value);
        }
        break;
    }
    return text;
}

// ---- times ---------------------------------------------------------------------------------

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
std::int64_t days_from_civil(std::int64_t y, int m, int d) {
    // Counts years from March, so January and February belong to the year before and a leap day
    // falls at the year's end.
    y -= m <= 2;
    // Splits the year into 400-year eras of 146097 days; the subtraction makes the division round
    // down for negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Day of the year counted from March 1: (153 × months since March + 2) / 5 gives the days
    // before that month.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080, so era × 146097 + doe is
    // 719468 and the result is 0.
    return era * 146097 + doe - 719468;
}

struct Civil {
    std::int64_t year = 0;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

Civil civil_from_seconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Floor division keeps the time of day in 0 … 86399 for times before 1970: −1 second gives
    // days −1 and rest 86399, so 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    Civil c;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the calendar year after the March-based one.
    c.year = yoe + era * 400 + (c.month <= 2);
    c.hour = static_cast<int>(rest / 3600);
    c.minute = static_cast<int>(rest / 60 % 60);
    c.second = static_cast<int>(rest % 60);
    return c;
}

bool leap(std::int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m must be 1 … 12, since it indexes kDays; both callers check the month before they call.
int days_in_month(std::int64_t y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// "YYYY-MM-DD" and the time of day, with `between` between them; a year beyond 0 … 9999
// carries its sign and all its digits, as ISO 8601 writes an expanded year.
std::string civil_text(const Civil& c, char between) {
    char text[96];
    char year[32];
    // A year of 12345 is written "+12345", and a year of −1 is written "-1".
    if (c.year >= 0 && c.year <= 9999)
        std::snprintf(year, sizeof year, "%04" PRId64, c.year);
    else
        std::snprintf(year, sizeof year, "%+" PRId64, c.year);
    std::snprintf(text, sizeof text, "%s-%02d-%02d%c%02d:%02d:%02d", year, c.month, c.day, between,
                  c.hour, c.minute, c.second);
    return text;
}

// Seconds since 1970 in UTC, each day counted as 86400 seconds.
std::string unix_time_text(std::int64_t seconds) {
    return civil_text(civil_from_seconds(seconds), 'T') + "Z";
}

// The high 16 bits hold the date (7 bits of years since 1980, 4 bits of month, 5 bits of day). The
// low 16 bits hold the time (5 bits of hours, 6 bits of minutes, 5 bits of two-second units).
// 0x00210000 gives 1980-01-01 00:00:00.
std::string dos_time_text(std::uint32_t value) {
    const unsigned date = value >> 16;
    const unsigned time = value & 0xFFFF;
    Civil c;
    c.year = 1980 + (date >> 9);
    c.month = static_cast<int>((date >> 5) & 0x0F);
    c.day = static_cast<int>(date & 0x1F);
    c.hour = static_cast<int>(time >> 11);
    c.minute = static_cast<int>((time >> 5) & 0x3F);
    c.second = static_cast<int>((time & 0x1F) * 2);
    // The fields can hold a month or day of 0, hours up to 31, minutes up to 63 and seconds up to
    // 62; such a value is no time.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > days_in_month(c.year, c.month) ||
        c.hour > 23 || c.minute > 59 || c.second > 59)
        return "invalid";
    return civil_text(c, ' ');
}

// ---- characters ----------------------------------------------------------------------------

std::string code_point_text(char32_t c) {
    char text[32];
    // Printable ASCII also shows the character itself.
    if (c >= 0x20 && c < 0x7F)
        std::snprintf(text, sizeof text, "U+%04X '%c'", static_cast<unsigned>(c),
                      static_cast<char>(c));
    else
        std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
    return text;
}

std::string utf8_text(const std::uint8_t* bytes, int count) {
    const std::uint8_t lead = bytes[0];
    int length = 0;
    char32_t c = 0;
    char32_t least = 0;
    // Lead bytes C0, C1 (which could only start overlong forms) and F5 and above (past U+10FFFF)
    // are refused at once, as are continuation bytes.
    if (lead < 0x80) {
        length = 1;
        c = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1F;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0F;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07;
        least = 0x10000;
    } else {
        return "invalid";
    }
    for (int i = 1; i < length; ++i) {
        // `count` is the number of bytes present: a character cut short by the end of the file
        // shows as absent, not as invalid.
        if (i >= count) return kInspectorAbsent; // the rest of the character is missing
        if ((bytes[i] & 0xC0) != 0x80) return "invalid";
        c = (c << 6) | (bytes[i] & 0x3F);
    }
    // `least` refuses overlong forms: E0 80 80 would decode to 0, below 0x800. Surrogate code
    // points are refused too.
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return "invalid";
    return code_point_text(c);
}

std::string utf16_text(const std::uint8_t* bytes, int count, bool big_endian) {
    const auto first = static_cast<char32_t>(read_unsigned(bytes, 2, big_endian));
    if (first < 0xD800 || first > 0xDFFF) return code_point_text(first);
    if (first >= 0xDC00) return "invalid"; // a low surrogate starts no character
    if (count < 4) return kInspectorAbsent;
    const auto second = static_cast<char32_t>(read_unsigned(bytes + 2, 2, big_endian));
    if (second < 0xDC00 || second > 0xDFFF) return "invalid";
    // For D83D DE00, (0x3D << 10) + 0x200 + 0x10000 gives U+1F600.
    return code_point_text(0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00));
}

// ---- reading typed values ------------------------------------------------------------------

InspectorEncoding not_a_value(std::string_view text) {
    // At most 40 bytes of the typed text go into the message.
    std::string shown(text.substr(0, 40));
    return {{}, "Not a value: " + shown};
}

InspectorEncoding out_of_range(const std::string& low, const std::string& high) {
    return {{}, "Out of range: " + low + " to " + high};
}

// A whole number: optional sign, then decimal digits or 0x and hex digits. `overflow` when its
// magnitude exceeds 64 bits.
struct WholeNumber {
    bool ok = false;
    bool negative = false;
    bool overflow = false;
    std::uint64_t magnitude = 0;
};

// The sign comes before any 0x. The 0x prefix counts only when a digit follows, so "0x" alone is
// read as decimal and fails at the x. from_chars takes no sign of its own, so "+-5" is refused.
WholeNumber whole_number(std::string_view text) {
    WholeNumber n;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        n.negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return n;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n.magnitude, base);
    // An out-of-range result is still a number when every character is a digit of the base; it is
    // then marked as overflowing, not refused.
    if (r.ptr != text.data() + text.size()) {
        // Digits that run on past 64 bits still make a number, just too large a one.
        if (r.ec != std::errc::result_out_of_range) return n;
        const char* p = text.data();
        while (p < text.data() + text.size() && std::isxdigit(static_cast<unsigned char>(*p)) &&
               (base == 16 || std::isdigit(static_cast<unsigned char>(*p))))
            ++p;
        if (p != text.data() + text.size()) return n;
    }
    n.ok = true;
    n.overflow = r.ec == std::errc::result_out_of_range;
    return n;
}

InspectorEncoding encode_integer(std::string_view text, int size, bool is_signed, bool big_endian) {
    const WholeNumber n = whole_number(text);
    if (!n.ok) return not_a_value(text);
    const int bits = size * 8;
    // Shifting by 64 bits is undefined, so the 64-bit maximum is written out.
    const std::uint64_t unsigned_max =
        bits == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
    // For int8, unsigned_max is 255, the positive limit is 127 and the negative limit is 128; for
    // uint8 a negative number fits only as −0.
    const std::uint64_t positive_max = is_signed ? unsigned_max >> 1 : unsigned_max;
    const std::uint64_t negative_max = is_signed ? (unsigned_max >> 1) + 1 : 0;
    const bool fits =
        !n.overflow && (n.negative ? n.magnitude <= negative_max : n.magnitude <= positive_max);
    if (!fits) {
        if (is_signed)
            return out_of_range(decimal(-static_cast<std::int64_t>(negative_max - 1) - 1),
                                decimal(positive_max));
        return out_of_range("0", decimal(unsigned_max));
    }
    // Two's complement negation in unsigned arithmetic: −1 for int16 gives all bits set, and
    // write_unsigned keeps FF FF.
    const std::uint64_t value = n.negative ? ~n.magnitude + 1 : n.magnitude;
    return {write_unsigned(value, size, big_endian), {}};
}

// A float of the text: from_chars also takes "inf", "infinity" and "nan" in any case.
template <typename T> bool parse_float(std::string_view text, T& value, bool& too_large) {
    too_large = false;
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return false;
    const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (r.ptr != digits.data() + digits.size()) return false;
    if (r.ec == std::errc::result_out_of_range) too_large = true;
    return r.ec == std::errc() || too_large;
}

InspectorEncoding encode_float16(std::string_view text, bool big_endian) {
    double value = 0;
    bool too_large = false;
    std::uint16_t h = 0;
    if (!parse_float(text, value, too_large)) return not_a_value(text);
    // The text is read as a double and then rounded to the nearest half; 65504 is the largest
    // finite half.
    if (too_large || !double_to_half(value, h)) return out_of_range("-65504", "65504");
    return {write_unsigned(h, 2, big_endian), {}};
}

template <typename T, typename Bits>
InspectorEncoding encode_float(std::string_view text, bool big_endian) {
    T value = 0;
    bool too_large = false;
    if (!parse_float(text, value, too_large)) return not_a_value(text);
    if (too_large) {
        // The bounds come from the type's largest finite value in its shortest form, for float
        // "3.4028235e+38".
        const std::string max = shortest(std::numeric_limits<T>::max());
        return out_of_range("-" + max, max);
    }
    Bits bits = 0;
    // The float's bits are copied into an unsigned integer of the same size, which then goes out
    // in the chosen byte order.
    std::memcpy(&bits, &value, sizeof bits);
    return {write_unsigned(bits, sizeof bits, big_endian), {}};
}

// Reads an unsigned decimal field of exactly `width` digits (any width when 0).
bool take_digits(std::string_view& text, int width, std::int64_t& value) {
    std::size_t n = 0;
    while (n < text.size() && text[n] >= '0' && text[n] <= '9')
        ++n;
    // At most 15 digits, so value × 10 + digit stays well inside int64. Width 0 is for the year,
    // which may have any length up to that.
    if (n == 0 || (width > 0 && n != static_cast<std::size_t>(width)) || n > 15) return false;
    value = 0;
    for (std::size_t i = 0; i < n; ++i)
        value = value * 10 + (text[i] - '0');
    text.remove_prefix(n);
    return true;
}

bool take_char(std::string_view& text, std::string_view choices) {
    if (text.empty() || choices.find(text.front()) == std::string_view::npos) return false;
    text.remove_prefix(1);
    return true;
}

// "YYYY-MM-DD HH:MM:SS" (or with a T between, a Z behind when `zone_allowed`).
bool parse_civil(std::string_view text, Civil& c, bool zone_allowed) {
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    std::int64_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!take_digits(text, 0, year) || !take_char(text, "-") || !take_digits(text, 2, month) ||
        !take_char(text, "-") || !take_digits(text, 2, day) || !take_char(text, " T") ||
        !take_digits(text, 2, hour) || !take_char(text, ":") || !take_digits(text, 2, minute) ||
        !take_char(text, ":") || !take_digits(text, 2, second))
        return false;
    // One Z may follow; any other text left over refuses the whole date.
    if (zone_allowed && !text.empty()) take_char(text, "Zz");
    if (!text.empty()) return false;
    c.year = negative ? -year : year;
    // The month is checked before days_in_month, which indexes its table with it.
    if (month < 1 || month > 12 || day < 1 ||
        day > days_in_month(c.year, static_cast<int>(month)) || hour > 23 || minute > 59 ||
        second > 59)
        return false;
    c.month = static_cast<int>(month);
    c.day = static_cast<int>(day);
    c.hour = static_cast<int>(hour);
    c.minute = static_cast<int>(minute);
    c.second = static_cast<int>(second);
    return true;
}

InspectorEncoding encode_unix_time(std::string_view text, int size, bool big_endian) {
    // time32 holds signed 32-bit seconds and time64 signed 64-bit seconds.
    const std::int64_t low = size == 4 ? std::numeric_limits<std::int32_t>::min()
                                       : std::numeric_limits<std::int64_t>::min();
    const std::int64_t high = size == 4 ? std::numeric_limits<std::int32_t>::max()
                                        : std::numeric_limits<std::int64_t>::max();
    std::int64_t seconds = 0;
    bool fits = true;
    Civil c;
    // Plain digits are read as seconds, so "86400" is one day after 1970; only other text is read
    // as a date.
    if (const WholeNumber n = whole_number(text); n.ok) {
        // A number of seconds.
        const std::uint64_t limit =
            n.negative ? std::uint64_t(-(low + 1)) + 1 : std::uint64_t(high);
        fits = !n.overflow && n.magnitude <= limit;
        if (fits)
            seconds = n.negative ? static_cast<std::int64_t>(~n.magnitude + 1)
                                 : static_cast<std::int64_t>(n.magnitude);
    } else if (parse_civil(text, c, true)) {
        std::int64_t day_seconds = 0;
        // The year bound keeps the arithmetic inside days_from_civil within int64; the overflow
        // builtins then catch days × 86400 and the added time of day.
        fits =
            c.year > -300000000000 && c.year < 300000000000 &&
            !__builtin_mul_overflow(days_from_civil(c.year, c.month, c.day), 86400, &day_seconds) &&
            !__builtin_add_overflow(day_seconds, c.hour * 3600 + c.minute * 60 + c.second,
                                    &seconds);
    } else {
        return not_a_value(text);
    }
    if (!fits || seconds < low || seconds > high)
        return out_of_range(unix_time_text(low), unix_time_text(high));
    return {write_unsigned(static_cast<std::uint64_t>(seconds), size, big_endian), {}};
}

InspectorEncoding encode_dos_time(std::string_view text, bool big_endian) {
    Civil c;
    if (!parse_civil(text, c, false)) return not_a_value(text);
    // The 7-bit year field covers 1980 … 2107, and seconds are stored in units of two, so odd
    // seconds cannot be written.
    if (c.year < 1980 || c.year > 2107 || c.second % 2 != 0)
        return out_of_range("1980-01-01 00:00:00", "2107-12-31 23:59:58 (even seconds)");
    // For 1980-01-01 00:00:00, date is (0 << 9) | (1 << 5) | 1 = 0x0021 and time is 0.
    const auto date = static_cast<std::uint32_t>(((c.year - 1980) << 9) | (c.month << 5) | c.day);
    const auto time = static_cast<std::uint32_t>((c.hour << 11) | (c.minute << 5) | (c.second / 2));
    return {write_unsigned((date << 16) | time, 4, big_endian), {}};
}

// A character: "U+" and its hex code, or the character itself (ASCII, or one UTF-8 character).
bool parse_code_point(std::string_view text, char32_t& c, bool& beyond) {
    beyond = false;
    // A U+ code too large for 64 bits, above 0x10FFFF or a surrogate still parses, with `beyond`
    // set, so the caller reports the range rather than "Not a value".
    if (text.size() > 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '+') {
        std::uint64_t value = 0;
        const auto r = std::from_chars(text.data() + 2, text.data() + text.size(), value, 16);
        if (r.ptr != text.data() + text.size() && r.ec != std::errc::result_out_of_range)
            return false;
        beyond = r.ec == std::errc::result_out_of_range || value > 0x10FFFF ||
                 (value >= 0xD800 && value <= 0xDFFF);
        c = static_cast<char32_t>(value);
        return true;
    }
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x80) {
        c = static_cast<unsigned char>(text[0]);
        return true;
    }
    // One UTF-8 character typed as it is.
    const auto* b = reinterpret_cast<const std::uint8_t*>(text.data());
    // A first byte below C2 is a continuation byte or would start an overlong form, so it cannot
    // begin a character typed in UTF-8.
    if (text.empty() || b[0] < 0xC2) return false;
    // utf8_text decodes and checks the character; only a valid one gives text that begins with
    // "U+".
    const std::string shown = utf8_text(b, static_cast<int>(text.size()));
    if (shown.rfind("U+", 0) != 0) return false;
    const int length = b[0] < 0xE0 ? 2 : b[0] < 0xF0 ? 3 : 4;
    // The text must be exactly that one character; a second character after it is refused.
    if (static_cast<std::size_t>(length) != text.size()) return false;
    // The code point is read back from the hex that utf8_text wrote after "U+".
    c = static_cast<char32_t>(std::strtoul(shown.c_str() + 2, nullptr, 16));
    return true;
}

InspectorEncoding encode_character(F field, std::string_view text, bool big_endian) {
    char32_t c = 0;
    bool beyond = false;
    if (!parse_code_point(text, c, beyond)) return not_a_value(text);
    if (beyond) return out_of_range("U+0000", "U+10FFFF (without U+D800 to U+DFFF)");
    std::string bytes;
    if (field == F::utf16) {
        // Code points below 0x10000 take one 16-bit unit. Above that, v is split into two
        // surrogates: U+1F600 gives v = 0xF600, so D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (c < 0x10000) return {write_unsigned(c, 2, big_endian), {}};
        const char32_t v = c - 0x10000;
        return {write_unsigned(0xD800 + (v >> 10), 2, big_endian) +
                    write_unsigned(0xDC00 + (v & 0x3FF), 2, big_endian),
                {}};
    }
    platform::append_utf8(bytes, c);
    return {bytes, {}};
}

InspectorEncoding encode_binary(std::string_view text) {
    if (text.empty() || text.find_first_not_of("01") != std::string_view::npos)
        return not_a_value(text);
    // Leading zeros do not count, so "000000001" fits. For all zeros, find gives npos, the minimum
    // gives the text's size, and the value is 0.
    const std::size_t first_one = std::min(text.find('1'), text.size());
    if (text.size() - first_one > 8) return out_of_range("00000000", "11111111");
    unsigned value = 0;
    for (const char c : text.substr(first_one))
        value = (value << 1) | static_cast<unsigned>(c - '0');
    return {std::string(1, static_cast<char>(value)), {}};
}

} // namespace

const char* inspector_label(InspectorField field) {
    return row_of(field).label;
}

int inspector_size(InspectorField field) {
    return row_of(field).size;
}

std::string inspector_value(InspectorField field, const std::uint8_t* bytes, int count,
                            bool big_endian) {
    // The characters read as many bytes as their first ones ask for; the rest all theirs.
    const int needed = field == F::utf8 ? 1 : field == F::utf16 ? 2 : inspector_size(field);
    if (count < needed) return kInspectorAbsent;
    const int size = inspector_size(field);
    switch (field) {
    case F::binary: {
        std::string bits;
        // Bits are shown most significant first, so the byte 0x05 shows as 00000101.
        for (int bit = 7; bit >= 0; --bit)
            bits += (bytes[0] >> bit) & 1 ? '1' : '0';
        return bits;
    }
    case F::uint8:
    case F::uint16:
    case F::uint32:
    case F::uint64:
        return decimal(read_unsigned(bytes, size, big_endian));
    case F::int8:
    case F::int16:
    case F::int32:
    case F::int64:
        return decimal(to_signed(read_unsigned(bytes, size, big_endian), size));
    case F::float16:
        return shortest_half(static_cast<std::uint16_t>(read_unsigned(bytes, 2, big_endian)));
    case F::float32: {
        const auto bits = static_cast<std::uint32_t>(read_unsigned(bytes, 4, big_endian));
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return shortest(value);
    }
    case F::float64: {
        const std::uint64_t bits = read_unsigned(bytes, 8, big_endian);
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return shortest(value);
    }
    case F::time32:
    case F::time64:
        return unix_time_text(to_signed(read_unsigned(bytes, size, big_endian), size));
    case F::dos_time:
        return dos_time_text(static_cast<std::uint32_t>(read_unsigned(bytes, 4, big_endian)));
    case F::utf8:
        return utf8_text(bytes, count);
    case F::utf16:
        return utf16_text(bytes, count, big_endian);
    }
    // Reached only for a value outside InspectorField.
    return kInspectorAbsent;
}

InspectorEncoding encode_inspector_value(InspectorField field, std::string_view text,
                                         bool big_endian) {
    // Spaces around the typed text are dropped before any kind parses it.
    const std::string_view typed = platform::trimmed(text);
    const int size = inspector_size(field);
    switch (field) {
    case F::binary:
        return encode_binary(typed);
    case F::uint8:
    case F::uint16:
    case F::uint32:
    case F::uint64:
        return encode_integer(typed, size, false, big_endian);
    case F::int8:
    case F::int16:
    case F::int32:
    case F::int64:
        return encode_integer(typed, size, true, big_endian);
    case F::float16:
        return encode_float16(typed, big_endian);
    case F::float32:
        return encode_float<float, std::uint32_t>(typed, big_endian);
    case F::float64:
        return encode_float<double, std::uint64_t>(typed, big_endian);
    case F::time32:
    case F::time64:
        return encode_unix_time(typed, size, big_endian);
    case F::dos_time:
        return encode_dos_time(typed, big_endian);
    case F::utf8:
    case F::utf16:
        return encode_character(field, typed, big_endian);
    }
    // Reached only for a value outside InspectorField.
    return not_a_value(typed);
}

} // namespace ko::hex
