#include "startup/shell_arguments.hpp"

#include <optional>

#include "startup/text_utils.hpp"

namespace ko::startup {

namespace {

bool all_digits(std::string_view text) {
    if (text.empty() || text.size() > 9) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// "N" or "N:C" as the value of the line option ("N" or "N,C"); none when it is neither.
std::optional<std::string> line_and_column(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        return all_digits(text) ? std::optional<std::string>(std::string(text)) : std::nullopt;
    const std::string_view line = text.substr(0, colon);
    const std::string_view column = text.substr(colon + 1);
    if (!all_digits(line) || !all_digits(column)) return std::nullopt;
    return std::string(line) + "," + std::string(column);
}

// FILE:N or FILE:N:C split into FILE and the line option's value; none when `text` has
// neither form.
std::optional<std::pair<std::string, std::string>> file_with_line(const std::string& text) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return std::nullopt;
    if (auto position = line_and_column(std::string_view(text).substr(colon + 1))) {
        // A second colon before: FILE:N:C.
        const std::size_t before = text.rfind(':', colon - 1);
        if (before != std::string::npos && before > 0) {
            if (auto both = line_and_column(std::string_view(text).substr(before + 1)))
                return std::make_pair(text.substr(0, before), *both);
        }
        return std::make_pair(text.substr(0, colon), *position);
    }
    return std::nullopt;
}

} // namespace

ShellArguments shell_arguments(const std::vector<std::string>& argv,
                               const std::function<bool(const std::string&)>& exists) {
    ShellArguments out;
    if (argv.empty()) return out;
    out.argv.push_back(argv[0]);
    // A batch run reads "-" itself, and its script is no file to edit.
    bool batch = false;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (equals_ignore_case(a, "-s") || a == "--") break;
        if (a.size() >= 2 && a[0] == '-' && (a[1] == 'x' || a[1] == 'X')) batch = true;
    }
    bool first_file = true;
    for (std::size_t i = 1; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        // Everything behind -s is one file name, as typed.
        if (equals_ignore_case(a, "-s")) {
            out.argv.insert(out.argv.end(), argv.begin() + static_cast<std::ptrdiff_t>(i),
                            argv.end());
            break;
        }
        // Behind -- every argument is a file name, as typed; "-" is still standard input, as
        // the tools of the system have it.
        if (a == "--") {
            out.argv.push_back(a);
            for (std::size_t j = i + 1; j < argv.size(); ++j) {
                if (argv[j] == "-" && !batch)
                    out.standard_input = true;
                else
                    out.argv.push_back(argv[j]);
            }
            break;
        }
        if (a == "--help") {
            out.argv.push_back("-h");
            continue;
        }
        if (a == "--version") {
            out.version = true;
            continue;
        }
        if (a == "-" && !batch) {
            out.standard_input = true;
            continue;
        }
        if ((a == "-x" || a == "-X") && i + 1 < argv.size()) {
            out.argv.push_back(a);
            out.argv.push_back(argv[++i]);
            continue;
        }
        if (a.size() > 1 && a[0] == '+') {
            if (auto position = line_and_column(std::string_view(a).substr(1))) {
                out.argv.push_back("-l" + *position);
                continue;
            }
        }
        if (a.empty() || a[0] == '-' || a[0] == '@') {
            out.argv.push_back(a);
            continue;
        }
        // A name as a compiler prints it: only when no file has the literal name.
        if (!exists(a)) {
            if (auto split = file_with_line(a); split && exists(split->first)) {
                out.argv.push_back(split->first);
                if (first_file) out.argv.push_back("-l" + split->second);
                first_file = false;
                continue;
            }
        }
        out.argv.push_back(a);
        first_file = false;
    }
    return out;
}

std::string version_text(const std::string& base_name, const std::string& qt_version) {
    std::string text = base_name + " 5.0 (Linux edition)\n";
    if (!qt_version.empty()) text += "window front end: Qt " + qt_version + "\n";
    return text;
}

} // namespace ko::startup
