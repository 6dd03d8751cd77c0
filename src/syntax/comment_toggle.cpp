/*
 * Decides from the non-blank lines whether a selection is fully commented, then either strips the
 * markers from every non-blank line or adds them at the smallest indentation; blank lines are
 * passed through untouched. The helpers treat only spaces and tabs as blanks, so a line of other
 * whitespace counts as text.
 */
#include "syntax/comment_toggle.hpp"

#include <algorithm>

namespace ko::syntax {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

std::size_t indentation(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && is_blank(line[n]))
        ++n;
    return n;
}

bool blank_line(std::string_view line) {
    return indentation(line) == line.size();
}

std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return text;
}

bool commented(std::string_view line, const CommentMarkers& markers) {
    const std::string_view body = line.substr(indentation(line));
    if (!markers.line.empty()) return body.starts_with(markers.line);
    const std::string_view trimmed = without_trailing_blanks(body);
    return trimmed.size() >= markers.block_start.size() + markers.block_end.size() &&
           trimmed.starts_with(markers.block_start) && trimmed.ends_with(markers.block_end);
}

// Precondition: `line` satisfies commented(), as toggle_comments only calls this when every
// non-blank line does; otherwise the prefix removal or the inner length would run past the text.
// Blanks after the block end are kept in `tail`.
std::string uncomment(const std::string& line, const CommentMarkers& markers) {
    const std::size_t indent = indentation(line);
    std::string_view body = std::string_view(line).substr(indent);
    std::string_view tail; // the blanks after a block comment's end
    if (!markers.line.empty()) {
        body.remove_prefix(markers.line.size());
        if (!body.empty() && body.front() == ' ') body.remove_prefix(1);
    } else {
        const std::string_view trimmed = without_trailing_blanks(body);
        tail = body.substr(trimmed.size());
        body =
            trimmed.substr(markers.block_start.size(),
                           trimmed.size() - markers.block_start.size() - markers.block_end.size());
        if (!body.empty() && body.front() == ' ') body.remove_prefix(1);
        if (!body.empty() && body.back() == ' ') body.remove_suffix(1);
    }
    return line.substr(0, indent) + std::string(body) + std::string(tail);
}

std::string comment(const std::string& line, std::size_t at, const CommentMarkers& markers) {
    if (!markers.line.empty()) {
        return line.substr(0, at) + std::string(markers.line) + " " + line.substr(at);
    }
    return line.substr(0, at) + std::string(markers.block_start) + " " + line.substr(at) + " " +
           std::string(markers.block_end);
}

} // namespace

std::optional<std::vector<std::string>> toggle_comments(const std::vector<std::string>& lines,
                                                        const CommentMarkers& markers) {
    const bool block = markers.line.empty();
    if (block && (markers.block_start.empty() || markers.block_end.empty())) return std::nullopt;
    bool any = false;
    bool all_commented = true;
    // Starts at npos so the first non-blank line sets it; `any` guarantees it is replaced before
    // use.
    std::size_t smallest = std::string::npos;
    for (const std::string& line : lines) {
        if (blank_line(line)) continue;
        any = true;
        all_commented = all_commented && commented(line, markers);
        smallest = std::min(smallest, indentation(line));
    }
    if (!any) return std::nullopt;
    std::vector<std::string> result;
    result.reserve(lines.size());
    for (const std::string& line : lines) {
        if (blank_line(line)) {
            result.push_back(line);
        } else if (all_commented) {
            result.push_back(uncomment(line, markers));
        } else {
            // Example with "//": "  a" and "    // b" are not all commented, smallest is 2, giving
            // "  // a" and "  //   // b".
            result.push_back(comment(line, smallest, markers));
        }
    }
    return result;
}

} // namespace ko::syntax
