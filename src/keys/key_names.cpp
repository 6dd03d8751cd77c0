/*
 * Maps key names to codes and back: key_name_lookup reads a name at the start of a text, trying
 * the computed KEY_ALT_c and KEY_ALT_Fn forms before scanning key_name_table in its stored order.
 * The other functions turn a code into its table name, a built ALT name or a number.
 */
#include "keys/key_names.hpp"

namespace ko::keys {

bool is_key_name_delimiter(std::string_view text, std::size_t pos) {
    // A position at or past the end counts as a delimiter, so a name may close the text.
    if (pos >= text.size()) return true;
    switch (text[pos]) {
    case '=':
    case '#':
    case ',':
    case ':':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
        return true;
    default:
        return false;
    }
}

int key_name_lookup(std::string_view text, std::size_t* end) {
    constexpr std::string_view alt = "KEY_ALT_";
    // KEY_ALT_X= gives key_alt('X') with end 9; in KEY_ALT_F4 the character after F is no
    // delimiter, so the F branch reads 4; KEY_ALT_BACKSPACE fits neither and reaches the table.
    if (text.starts_with(alt) && text.size() > alt.size()) {
        const unsigned char c = static_cast<unsigned char>(text[alt.size()]);
        // Only ASCII: a byte of 80h or above would give the code of another named key.
        if (c > 0x20 && c < 0x7F && is_key_name_delimiter(text, alt.size() + 1)) {
            if (end) *end = alt.size() + 1;
            return key_alt(static_cast<char>(c));
        }
        if (c == 'F') {
            std::size_t pos = alt.size() + 1;
            int n = 0;
            std::size_t digits = 0;
            // At most three digits are read: KEY_ALT_F0123 reads 012 as 12, then stops at 3, which
            // is no delimiter, so it fails.
            while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && digits < 3) {
                n = n * 10 + (text[pos] - '0');
                ++pos;
                ++digits;
            }
            if (digits > 0 && n >= 1 && n <= 12 && is_key_name_delimiter(text, pos)) {
                if (end) *end = pos;
                return key_alt_f(n);
            }
        }
    }
    for (const KeyNameRow& row : key_name_table) {
        if (text.starts_with(row.name)) {
            // The first leading name decides; "KEY_UPPER" is then no key name at all.
            if (!is_key_name_delimiter(text, row.name.size())) return 0;
            if (end) *end = row.name.size();
            return row.code;
        }
    }
    return 0;
}

std::string_view key_name_of(int code) {
    for (const KeyNameRow& row : key_name_table)
        if (row.code == code) return row.name;
    return {};
}

std::string key_display_name(int code) {
    if (const std::string_view name = key_name_of(code); !name.empty()) return std::string(name);
    if (code > KEY_ALT_BASE + 0x20 && code < KEY_ALT_BASE + 0x7F)
        return "KEY_ALT_" + std::string(1, static_cast<char>(code - KEY_ALT_BASE));
    if (code > KEY_ALT_F_BASE && code <= KEY_ALT_F_BASE + 12)
        return "KEY_ALT_F" + std::to_string(code - KEY_ALT_F_BASE);
    return std::to_string(code);
}

std::string key_prompt_name(int code) {
    if (code >= 1 && code < 0x20) return "^" + std::string(1, static_cast<char>(code + 0x40));
    if (code == 0x7F) return "^?";
    if (code > 0x20 && code < 0x7F) return std::string(1, static_cast<char>(code));
    std::string name = key_display_name(code);
    if (!name.starts_with("KEY_")) return name;
    name.erase(0, 4);
    // KEY_ALT_F4 becomes ALT_F4 after the prefix is cut, then Alt+F4.
    if (name.starts_with("ALT_")) name = "Alt+" + name.substr(4);
    return name;
}

} // namespace ko::keys
