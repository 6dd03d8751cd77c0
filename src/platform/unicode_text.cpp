#include "platform/unicode_text.hpp"

#include <langinfo.h>
#include <locale.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utf8proc.h>

namespace ko::platform {

namespace {

const utf8proc_uint8_t* bytes_of(std::string_view text) {
    return reinterpret_cast<const utf8proc_uint8_t*>(text.data());
}

int bound_class(char32_t ch) {
    return utf8proc_get_property(static_cast<utf8proc_int32_t>(ch))->boundclass;
}

// True when a cluster surely begins at code point `ch`: a character of no joining class
// starts one (unless a prepended mark stands before it, which `previous` tells).
bool sure_break_before(char32_t ch, char32_t previous) {
    const int cls = bound_class(ch);
    const bool plain = cls == UTF8PROC_BOUNDCLASS_OTHER || cls == UTF8PROC_BOUNDCLASS_CONTROL ||
                       cls == UTF8PROC_BOUNDCLASS_CR || cls == UTF8PROC_BOUNDCLASS_LF;
    if (cls == UTF8PROC_BOUNDCLASS_LF && previous == '\r') return false; // CR LF is one
    return plain && bound_class(previous) != UTF8PROC_BOUNDCLASS_PREPEND;
}

// Eight bytes a step: the check runs over every line a search or a width count looks at.
std::size_t first_non_ascii(std::string_view text, std::size_t from, std::size_t to) {
    std::size_t i = from;
    for (; i + 8 <= to; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ULL) break;
    }
    for (; i < to; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80) return i;
    return to;
}

} // namespace

bool is_ascii(std::string_view text) {
    return first_non_ascii(text, 0, text.size()) == text.size();
}

bool is_valid_utf8(std::string_view text) {
    std::size_t i = first_non_ascii(text, 0, text.size());
    while (i < text.size()) {
        if (static_cast<unsigned char>(text[i]) < 0x80) {
            ++i;
            continue;
        }
        utf8proc_int32_t ch = 0;
        const auto used = utf8proc_iterate(bytes_of(text) + i,
                                           static_cast<utf8proc_ssize_t>(text.size() - i), &ch);
        if (used <= 0) return false;
        i += static_cast<std::size_t>(used);
    }
    return true;
}

int code_point_width(char32_t ch) {
    if (ch < 0x20 || ch == 0x7F) return 1;
    if (ch < 0x7F) return 1;
    const int width = utf8proc_charwidth(static_cast<utf8proc_int32_t>(ch));
    const int category = utf8proc_category(static_cast<utf8proc_int32_t>(ch));
    // C1 controls and unassigned code points still take a cell, so that nothing in the
    // text is invisible; marks, joiners and format characters take none.
    if (width == 0 && (category == UTF8PROC_CATEGORY_CC || category == UTF8PROC_CATEGORY_CN ||
                       category == UTF8PROC_CATEGORY_CO))
        return 1;
    return width;
}

char32_t code_point_at(std::string_view text, std::size_t i, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
        length = 1;
        return lead;
    }
    utf8proc_int32_t ch = 0;
    const auto used =
        utf8proc_iterate(bytes_of(text) + i, static_cast<utf8proc_ssize_t>(text.size() - i), &ch);
    if (used <= 0) {
        length = 1;
        return lead;
    }
    length = static_cast<std::size_t>(used);
    return static_cast<char32_t>(ch);
}

std::size_t next_cluster(std::string_view text, std::size_t i) {
    if (i >= text.size()) return text.size();
    std::size_t length = 0;
    char32_t previous = code_point_at(text, i, length);
    i += length;
    // ASCII followed by ASCII is the common case: no state needed.
    if (previous < 0x80 && (i >= text.size() || static_cast<unsigned char>(text[i]) < 0x80)) {
        if (previous == '\r' && i < text.size() && text[i] == '\n') return i + 1;
        return i;
    }
    utf8proc_int32_t state = 0;
    while (i < text.size()) {
        const char32_t ch = code_point_at(text, i, length);
        if (utf8proc_grapheme_break_stateful(static_cast<utf8proc_int32_t>(previous),
                                             static_cast<utf8proc_int32_t>(ch), &state))
            return i;
        previous = ch;
        i += length;
    }
    return text.size();
}

std::size_t cluster_start(std::string_view text, std::size_t i) {
    if (i == 0 || i >= text.size()) return i;
    // Back to a code point where a cluster surely begins, then forward over clusters.
    std::size_t anchor = i;
    while ((static_cast<unsigned char>(text[anchor]) & 0xC0) == 0x80 && anchor > 0)
        --anchor;
    while (anchor > 0) {
        std::size_t before = anchor - 1;
        while (before > 0 && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80)
            --before;
        std::size_t length = 0;
        const char32_t ch = code_point_at(text, anchor, length);
        if (sure_break_before(ch, code_point_at(text, before, length))) break;
        anchor = before;
    }
    std::size_t start = anchor;
    while (true) {
        const std::size_t next = next_cluster(text, start);
        if (next > i) return start;
        start = next;
    }
}

std::size_t previous_cluster(std::string_view text, std::size_t i) {
    if (i == 0) return 0;
    if (i > text.size()) return i - 1;
    return cluster_start(text, i - 1);
}

int cluster_width(std::string_view text, std::size_t i, std::size_t end) {
    int width = 0;
    int regional = 0;
    int spacing_marks = 0;
    const std::size_t start = i;
    while (i < end) {
        std::size_t length = 0;
        const char32_t ch = code_point_at(text, i, length);
        if (ch == 0xFE0F) width = 2; // emoji presentation asked for
        if (ch >= 0x1F1E6 && ch <= 0x1F1FF && ++regional == 2) width = 2; // a flag
        const int w = code_point_width(ch);
        if (w > width) width = w;
        // A spacing mark takes a cell of its own on terminals beside its letter, as the C
        // library counts it: a vowel sign of that category (Devanagari, Tamil, Bengali), or a
        // vowel that the cluster rules join to its letter though it is a letter itself (Thai
        // and Lao sara am).
        if (i > start &&
            (utf8proc_category(static_cast<utf8proc_int32_t>(ch)) == UTF8PROC_CATEGORY_MC ||
             bound_class(ch) == UTF8PROC_BOUNDCLASS_SPACINGMARK))
            ++spacing_marks;
        i += length;
    }
    // A cluster of marks or format characters alone (an accent at a line's start, a joiner,
    // a byte-order mark) still takes a cell, so that nothing in the text is invisible.
    if (width == 0 && end > start) width = 1;
    return width + spacing_marks < 2 ? width + spacing_marks : 2;
}

bool terminal_width_may_differ(std::string_view cluster) {
    if (cluster.empty() || static_cast<unsigned char>(cluster[0]) < 0x80) return false;
    std::size_t length = 0;
    const char32_t first = code_point_at(cluster, 0, length);
    const int cls = bound_class(first);
    if (cls == UTF8PROC_BOUNDCLASS_REGIONAL_INDICATOR) return true;
    if (cls == UTF8PROC_BOUNDCLASS_EXTENDED_PICTOGRAPHIC &&
        (length < cluster.size() || code_point_width(first) == 2))
        return true;
    // Drawn alone, a zero-width character has no cell of its own on a terminal.
    if (code_point_width(first) == 0) return true;
    for (std::size_t i = length; i < cluster.size(); i += length) {
        const char32_t ch = code_point_at(cluster, i, length);
        const bool selector = (ch >= 0xFE00 && ch <= 0xFE0F) || (ch >= 0xE0100 && ch <= 0xE01EF);
        const int category = utf8proc_category(static_cast<utf8proc_int32_t>(ch));
        if (selector || (category != UTF8PROC_CATEGORY_MN && category != UTF8PROC_CATEGORY_ME))
            return true;
    }
    return false;
}

std::size_t display_width(std::string_view text, std::size_t offset) {
    const std::size_t end = offset < text.size() ? offset : text.size();
    std::size_t i = first_non_ascii(text, 0, end);
    if (i > 0 && i < end) --i; // the last ASCII character may carry the marks after it
    std::size_t columns = i;
    while (i < end) {
        if (static_cast<unsigned char>(text[i]) < 0x80 &&
            (i + 1 >= text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
            ++columns;
            ++i;
            continue;
        }
        const std::size_t next = next_cluster(text, i);
        columns += static_cast<std::size_t>(cluster_width(text, i, next));
        i = next;
    }
    if (offset > text.size()) columns += offset - text.size();
    return columns;
}

std::size_t offset_at_display_column(std::string_view text, std::size_t column) {
    std::size_t i = 0;
    std::size_t columns = 0;
    while (i < text.size()) {
        std::size_t next = 0;
        int width = 1;
        if (static_cast<unsigned char>(text[i]) < 0x80 &&
            (i + 1 >= text.size() || static_cast<unsigned char>(text[i + 1]) < 0x80)) {
            next = i + 1;
        } else {
            next = next_cluster(text, i);
            width = cluster_width(text, i, next);
        }
        if (columns + static_cast<std::size_t>(width) > column) return i;
        columns += static_cast<std::size_t>(width);
        i = next;
    }
    return text.size() + (column - columns);
}

bool locale_is_utf8() {
    const locale_t user = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr)) return false;
    const char* codeset = ::nl_langinfo_l(CODESET, user);
    const bool utf8 = codeset != nullptr &&
                      (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
    ::freelocale(user);
    return utf8;
}

std::string code_point_name(char32_t ch) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(ch));
    return buffer;
}

char32_t to_upper_code_point(char32_t ch) {
    return static_cast<char32_t>(utf8proc_toupper(static_cast<utf8proc_int32_t>(ch)));
}

char32_t to_lower_code_point(char32_t ch) {
    return static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(ch)));
}

bool is_alphanumeric_code_point(char32_t ch) {
    switch (utf8proc_category(static_cast<utf8proc_int32_t>(ch))) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO:
    case UTF8PROC_CATEGORY_ND:
    case UTF8PROC_CATEGORY_NL:
    case UTF8PROC_CATEGORY_NO:
    case UTF8PROC_CATEGORY_MN:
    case UTF8PROC_CATEGORY_MC:
        return true;
    default:
        return false;
    }
}

} // namespace ko::platform
