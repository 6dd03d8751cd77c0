/*
 * Converts between the exported-registry text and an in-memory RegistryImage, and finds and
 * changes keys and values in that image. parse_registry reads line by line and skips whatever does
 * not parse, using hash maps on lower-cased names to merge repeated keys and values.
 * format_registry writes the image in the layout parse_registry reads. append_quoted writes only
 * the escapes that parse_quoted accepts, and valid_key_path keeps brackets and control characters
 * out of key headers. Lookups ignore ASCII case, and each name keeps its first spelling and
 * position.
 */
#include "platform/registry_file.hpp"

#include <cstdio>
#include <unordered_map>

#include "platform/ascii_text.hpp"

namespace ko::platform {

namespace {

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER\\";
constexpr std::string_view kDwordPrefix = "dword:";

// Only the end loses '\r', so lines ended by CRLF parse like lines ended by LF.
std::string_view trim_blanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A quoted text starting at s[pos] == '"'; pos ends behind the closing quote. False for an
// unterminated text, an unknown escape or a NUL byte.
bool parse_quoted(std::string_view s, std::size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"') return false;
    out.clear();
    for (std::size_t i = pos + 1; i < s.size(); ++i) {
        char c = s[i];
        if (c == '"') {
            pos = i + 1;
            return true;
        }
        if (c == '\0') return false;
        // Only the four escapes that append_quoted writes are known; any other backslash pair
        // makes the whole text damaged.
        if (c == '\\') {
            if (++i >= s.size()) return false;
            switch (s[i]) {
            case '\\':
                out += '\\';
                break;
            case '"':
                out += '"';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
            }
            continue;
        }
        // The check runs before each plain character is added, so the text fails once it holds
        // kMaxRegString characters and another plain one follows.
        if (out.size() >= kMaxRegString) return false;
        out += c;
    }
    return false;
}

bool parse_dword(std::string_view digits, std::uint32_t& out) {
    // At most 8 hex digits, so the value fits in 32 bits without overflow; "1F" gives 31.
    if (digits.empty() || digits.size() > 8) return false;
    std::uint32_t value = 0;
    for (char c : digits) {
        int d = (c >= '0' && c <= '9')   ? c - '0'
                : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                         : -1;
        if (d < 0) return false;
        value = value * 16 + std::uint32_t(d);
    }
    out = value;
    return true;
}

// One value line, "name"=data; false when the line is damaged.
bool parse_value_line(std::string_view line, RegValue& value) {
    std::size_t pos = 0;
    if (!parse_quoted(line, pos, value.name) || value.name.empty()) return false;
    if (pos >= line.size() || line[pos] != '=') return false;
    std::string_view rest = line.substr(pos + 1);
    // A string must end at the line's end: for "x"="a" b, end stops behind the second quote,
    // before the space, so the line is rejected.
    if (!rest.empty() && rest.front() == '"') {
        std::size_t end = 0;
        if (!parse_quoted(rest, end, value.data.text) || end != rest.size()) return false;
        value.data.type = REG_SZ;
        return true;
    }
    // The size check leaves at least one digit after the prefix, and the prefix matches in any
    // case, so dword:1f and DWORD:0000001F both read as 31.
    if (rest.size() > kDwordPrefix.size() &&
        equal_no_case(rest.substr(0, kDwordPrefix.size()), kDwordPrefix) &&
        parse_dword(rest.substr(kDwordPrefix.size()), value.data.number)) {
        value.data.type = REG_DWORD;
        return true;
    }
    return false;
}

std::string lower_case(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = ascii_lower(c);
    return out;
}

void append_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    out += '"';
}

} // namespace

bool valid_key_path(std::string_view path) {
    if (path.empty()) return false;
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '[' || c == ']') return false;
    return true;
}

RegistryImage parse_registry(std::string_view text) {
    text = without_byte_order_mark(text);
    RegistryImage image;
    // Keys and values are found through maps by their lower-cased names, so that a file of
    // many thousands of them is read in time proportional to its size.
    std::unordered_map<std::string, std::size_t> key_index;
    std::vector<std::unordered_map<std::string, std::size_t>> value_index;
    std::ptrdiff_t current = -1; // index of the key the value lines belong to, -1 for none
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trim_blanks(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // Reset first, so value lines under a header that is skipped below are dropped instead
            // of being joined to the previous key.
            current = -1;
            if (line.size() < 2 || line.back() != ']') continue;
            std::string_view inner = line.substr(1, line.size() - 2);
            // An empty path after the root is skipped, as in [HKEY_CURRENT_USER\]; the root itself
            // matches in any case.
            if (inner.size() <= kRoot.size() ||
                !equal_no_case(inner.substr(0, kRoot.size()), kRoot))
                continue;
            std::string_view path = inner.substr(kRoot.size());
            if (!valid_key_path(path)) continue;
            // A later header for the same path in any case reopens the first key, so its values
            // merge there under the first spelling.
            const auto [at, added] = key_index.emplace(lower_case(path), image.keys.size());
            if (added) {
                image.keys.push_back(RegKey{std::string(path), {}});
                value_index.emplace_back();
            }
            current = static_cast<std::ptrdiff_t>(at->second);
            continue;
        }
        RegValue value;
        if (current < 0 || line.front() != '"' || !parse_value_line(line, value)) continue;
        RegKey& key = image.keys[std::size_t(current)];
        // A repeated name keeps its first position and spelling, and the later line's data
        // replaces the earlier: "A"=dword:1 followed by "a"="x" leaves one value A holding the
        // string x.
        const auto [at, added] =
            value_index[std::size_t(current)].emplace(lower_case(value.name), key.values.size());
        if (added)
            key.values.push_back(std::move(value));
        else
            key.values[at->second].data = std::move(value.data);
    }
    return image;
}

std::string format_registry(const RegistryImage& image) {
    // The header line parses as neither a key nor a value, so parse_registry skips it.
    std::string out(kHeader);
    out += "\n";
    for (const RegKey& key : image.keys) {
        out += "\n[";
        out += kRoot;
        out += key.path;
        out += "]\n";
        for (const RegValue& value : key.values) {
            append_quoted(out, value.name);
            out += '=';
            // Written as eight lower-case hex digits, so 31 becomes dword:0000001f; any other type
            // is written as quoted text.
            if (value.data.type == REG_DWORD) {
                char digits[16];
                std::snprintf(digits, sizeof digits, "%08x", unsigned(value.data.number));
                out += kDwordPrefix;
                out += digits;
            } else {
                append_quoted(out, value.data.text);
            }
            out += '\n';
        }
    }
    return out;
}

RegKey* find_key(RegistryImage& image, std::string_view path) {
    for (RegKey& key : image.keys)
        if (equal_no_case(key.path, path)) return &key;
    return nullptr;
}

const RegKey* find_key(const RegistryImage& image, std::string_view path) {
    for (const RegKey& key : image.keys)
        if (equal_no_case(key.path, path)) return &key;
    return nullptr;
}

const RegValue* find_value(const RegKey& key, std::string_view name) {
    for (const RegValue& value : key.values)
        if (equal_no_case(value.name, name)) return &value;
    return nullptr;
}

RegKey& ensure_key(RegistryImage& image, std::string_view path) {
    if (RegKey* key = find_key(image, path)) return *key;
    // push_back can reallocate, so pointers and references into image.keys that were taken before
    // this call must not be used after it.
    image.keys.push_back(RegKey{std::string(path), {}});
    return image.keys.back();
}

void set_value(RegKey& key, const RegValue& value) {
    for (RegValue& existing : key.values) {
        // A match keeps the stored name's spelling and position and replaces only its data.
        if (equal_no_case(existing.name, value.name)) {
            existing.data = value.data;
            return;
        }
    }
    key.values.push_back(value);
}

} // namespace ko::platform
