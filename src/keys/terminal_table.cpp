#include "keys/terminal_table.hpp"

#include <algorithm>
#include <cstdio>

#include "keys/key_names.hpp"
#include "platform/ascii_text.hpp"
#include "platform/shown_bytes.hpp"

namespace ko::keys {

namespace {

// A names line longer than this was too long for the table reader from the start.
constexpr std::size_t line_limit = 2048;

bool is_separator(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

platform::Outcome fail(std::string message) {
    return {1, std::move(message)};
}

platform::Outcome bad_format(std::string_view content, std::size_t entry_start) {
    const std::string shown = platform::escape_control_bytes(content.substr(entry_start, 30));
    return fail("Keyboard table for this terminal has bad format (" + shown + ")");
}

// Looks for the names line that holds the terminal name as a whole "|" field; on success
// *section_start is the position of that line's end.
platform::Outcome find_section(std::string_view content, std::string_view name,
                               std::size_t* section_start) {
    std::size_t line_start = content.size() - platform::without_byte_order_mark(content).size();
    while (line_start < content.size()) {
        std::size_t line_end = content.find_first_of("\n\r", line_start);
        if (line_end == std::string_view::npos) line_end = content.size();
        const std::string_view line = content.substr(line_start, line_end - line_start);
        const bool has_line_end = line_end < content.size();
        if (!line.empty() && line[0] != '#' && !name.empty()) {
            for (std::size_t pos = line.find(name); pos != std::string_view::npos;
                 pos = line.find(name, pos + 1)) {
                const std::size_t after = pos + name.size();
                const bool starts_field = pos == 0 || line[pos - 1] == '|';
                const bool ends_field = after < line.size() ? line[after] == '|' : has_line_end;
                if (!starts_field || !ends_field) continue;
                if (line.size() > line_limit)
                    return fail("Terminal name(s) in keyboard table too long");
                *section_start = line_end;
                return {};
            }
        }
        if (line.size() > line_limit)
            return fail("The keyboard table for this terminal has a bad format (line too long)");
        line_start = line_end + 1;
    }
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "Terminal %-.60s unknown !", std::string(name).c_str());
    return fail(buffer);
}

// The code of an entry; false when the text is no code at all (not an entry).
bool entry_code(std::string_view text, long long& code) {
    if (text.starts_with("KEY_")) {
        std::size_t end = 0;
        const int found = key_name_lookup(text, &end);
        // An unknown or misspelt key name is skipped, as code 0.
        code = (found != 0 && end == text.size()) ? found : 0;
        return true;
    }
    if (!parse_table_number(text, code)) return false;
    if (code > 65535) code = 0; // no such key code
    return true;
}

} // namespace

bool has_terminal_section(std::string_view content, std::string_view terminal_name) {
    std::size_t start = 0;
    return find_section(content, terminal_name, &start).error == 0;
}

namespace {

// Whether a text at the start of a line that is no entry was meant as one (a key name or a
// number, not a names line with "|"): the list must not end there unnoticed.
bool meant_as_entry(std::string_view text) {
    if (text.empty() || text.find('|') != std::string_view::npos) return false;
    return text.starts_with("KEY_") || text[0] == '-' || (text[0] >= '0' && text[0] <= '9');
}

platform::Outcome entry_without_equals(std::string_view content, std::size_t entry_start,
                                       std::string_view text, std::string_view file_name) {
    const auto line =
        1 + std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(entry_start),
                       '\n');
    const std::string_view name =
        file_name.substr(file_name.size() > 60 ? file_name.size() - 60 : 0);
    return fail("file " + platform::escape_control_bytes(name) + ", line " + std::to_string(line) +
                ": entry " + platform::escape_control_bytes(text.substr(0, 30)) + " has no = sign");
}

} // namespace

platform::Outcome parse_terminal_file(std::string_view content, std::string_view terminal_name,
                                      TerminalParse& out, std::string_view file_name) {
    out = {};
    std::size_t p = 0;
    if (platform::Outcome found = find_section(content, terminal_name, &p); found.failed())
        return found;

    // The whole section is read, however long it is.
    for (;;) {
        while (p < content.size() && is_separator(content[p]))
            ++p;
        if (p >= content.size()) break;
        const std::size_t entry_start = p;
        const bool at_line_start = p == 0 || content[p - 1] == '\n' || content[p - 1] == '\r';

        std::size_t q = p;
        while (q < content.size() && content[q] != '=' && !is_separator(content[q]))
            ++q;
        long long code = 0;
        const bool is_entry =
            q < content.size() && content[q] == '=' && entry_code(content.substr(p, q - p), code);
        if (!is_entry) {
            const std::string_view text = content.substr(p, q - p);
            const bool has_equals = q < content.size() && content[q] == '=';
            if (at_line_start && (has_equals || !meant_as_entry(text)))
                break; // normally the names line of the next terminal
            if (at_line_start) return entry_without_equals(content, entry_start, text, file_name);
            return bad_format(content, entry_start);
        }

        p = q + 1;
        std::string bytes;
        for (;;) {
            if (p < content.size() && content[p] == ':') {
                ++p;
                break;
            }
            if (p + 1 >= content.size()) return bad_format(content, entry_start);
            const int high = hex_value(content[p]);
            const int low = hex_value(content[p + 1]);
            if (high < 0 || low < 0) return bad_format(content, entry_start);
            if (bytes.size() == max_sequence_bytes) return bad_format(content, entry_start);
            const int byte = high * 16 + low;
            bytes += static_cast<char>(byte == 0 ? 0xFF : byte);
            p += 2;
        }

        if (code == 0) continue;
        if (code == -1) {
            out.screen_output.push_back(std::move(bytes));
            continue;
        }
        if (code < 0) {
            char buffer[64];
            // -code cannot overflow: the number was read within long long and is below -1.
            std::snprintf(buffer, sizeof buffer, "Undefined screen function (%lld)",
                          code == (-9223372036854775807LL - 1) ? 9223372036854775807LL : -code);
            return fail(buffer);
        }
        if (out.table.entries.size() == max_terminal_entries)
            return fail("Too many key definitions");
        out.table.entries.push_back({std::move(bytes), static_cast<int>(code)});
    }

    std::stable_sort(out.table.entries.begin(), out.table.entries.end(),
                     [](const TerminalEntry& a, const TerminalEntry& b) {
                         return a.bytes.size() < b.bytes.size();
                     });
    out.table.longest = out.table.entries.empty() ? 0 : out.table.entries.back().bytes.size();
    return {};
}

} // namespace ko::keys
