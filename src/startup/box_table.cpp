// The box-character file "boxtable.set".
#include "startup/box_table.hpp"

#include "startup/text_utils.hpp"

namespace ko::startup {

namespace {

// Lines are at most this long; what follows on an overlong line is ignored with it.
constexpr std::size_t kMaxBoxLine = 81;

// Keywords are told apart by their first three letters.
constexpr std::array<std::string_view, kBoxPieceCount> kBoxKeywords = {
    "BLO", "SUL", "SUM", "SUR", "SMR", "SLR", "BAR",
    "SLM", "SLL", "SML", "SMM", "SHO", "SVE", "MAR"};

// Only a space or a tab separates the keyword from its value; any other character belongs to the
// word.
bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

void apply_box_line(std::string_view line, BoxTable& table) {
    // The cut comes before any parsing, so a value that starts beyond the 81st character is lost
    // and the line is ignored.
    if (line.size() > kMaxBoxLine) line = line.substr(0, kMaxBoxLine);
    // A comment line starts with a space or '#'; a line that starts with a tab is still parsed.
    if (line.empty() || line[0] == ' ' || line[0] == '#') return;

    std::size_t pos = 0;
    while (pos < line.size() && !is_blank(line[pos]))
        ++pos;
    std::string_view keyword = line.substr(0, pos);
    // Only the first three letters are compared, so "BLOCK" and "blo" both select the BLO piece,
    // while a two-letter word never matches.
    if (keyword.size() < 3) return;
    int piece = -1;
    for (int i = 0; i < kBoxPieceCount; ++i)
        if (equals_ignore_case(keyword.substr(0, 3), kBoxKeywords[i])) piece = i;
    if (piece < 0) return;

    // A keyword that fills the whole line has no value.
    if (pos == line.size()) return; // no blank, no value
    while (pos < line.size() && is_blank(line[pos]))
        ++pos;
    std::size_t end = pos;
    while (end < line.size() && !is_blank(line[end]))
        ++end;
    std::string_view value = line.substr(pos, end - pos);
    if (value.empty()) return;

    long code = 0;
    // A single character stands for its own byte, so "SVE |" sets SVE to the code of '|'.
    if (value.size() == 1) {
        code = static_cast<unsigned char>(value[0]);
    } else if (value[0] == '\\') {
        std::size_t used = 0;
        // The number must use every character after the backslash and stay within 0xFF; "\12x" is
        // rejected because of the trailing "x".
        if (!parse_auto_number(value.substr(1), 0xFF, code, used) || used != value.size() - 1)
            return;
    } else {
        return; // neither one character nor a number
    }
    // A zero code leaves the entry as it was, so no entry can be set to zero.
    if (code != 0) table[piece] = static_cast<std::uint8_t>(code);
}

} // namespace

void parse_box_table(std::string_view text, BoxTable& table) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        // A last line without a newline is still applied, and one '\r' is stripped below, so files
        // with CRLF endings read the same.
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        apply_box_line(line, table);
        pos = end + 1;
    }
}

void read_box_table_file(const std::string& path, BoxTable& table) {
    std::string text;
    // Any other status, such as a missing or unreadable file, leaves the table as it was.
    if (read_small_file(path, text) == SmallFileStatus::Read) parse_box_table(text, table);
}

} // namespace ko::startup
