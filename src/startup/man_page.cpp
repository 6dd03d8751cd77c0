/*
 * Turns the usage screen's option table into roff paragraphs and splices them, and the version,
 * into a manual page template line by line.
 */
#include "startup/man_page.hpp"

#include <utility>

#include "startup/usage_screen.hpp"

namespace ko::startup {

std::string roff_text(std::string_view text) {
    std::string out;
    // A line starting with "." or "'" would be read by roff as a request; the zero-width "\&" in
    // front keeps it printed as text.
    if (!text.empty() && (text.front() == '.' || text.front() == '\'')) out += "\\&";
    for (char c : text) {
        if (c == '-')
            out += "\\-";
        else if (c == '\\')
            out += "\\e";
        else
            out += c;
    }
    return out;
}

std::string man_page_options(OptionGroup group) {
    std::string out;
    for (const OptionLine& option : usage_options(group)) {
        out += ".TP\n.B ";
        out += roff_text("-" + std::string(option.option));
        out += '\n';
        out += roff_text(option.explanation);
        out += '\n';
        if (!option.continuation.empty()) {
            out += ".br\n";
            out += roff_text(option.continuation);
            out += '\n';
        }
    }
    return out;
}

std::string fill_man_page(std::string_view page_template, std::string_view version) {
    static constexpr std::pair<std::string_view, OptionGroup> kLists[] = {
        {"@TEXT_OPTIONS@", OptionGroup::text},
        {"@HEX_OPTIONS@", OptionGroup::hex},
        {"@COMMON_OPTIONS@", OptionGroup::common},
        {"@KEY_CODE_OPTIONS@", OptionGroup::key_codes},
    };
    std::string out;
    while (!page_template.empty()) {
        std::size_t end = page_template.find('\n');
        std::string_view line = page_template.substr(0, end);
        // Without a further newline the whole rest is the last line; every line gets a newline in
        // the output, so a template lacking a final one gains it.
        page_template.remove_prefix(end == std::string_view::npos ? page_template.size() : end + 1);
        bool replaced = false;
        for (const auto& [mark, group] : kLists) {
            if (line == mark) {
                out += man_page_options(group);
                replaced = true;
            }
        }
        if (replaced) continue;
        for (std::size_t at; (at = line.find("@VERSION@")) != std::string_view::npos;) {
            out += line.substr(0, at);
            out += version;
            // 9 is the length of "@VERSION@"; the search resumes after the mark in the template
            // line, so a version containing the mark is not expanded again.
            line.remove_prefix(at + 9);
        }
        out += line;
        out += '\n';
    }
    return out;
}

} // namespace ko::startup
