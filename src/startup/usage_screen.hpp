#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ko::startup {

// One option of the usage screen (and of the manual page, which is made from the same table).
struct OptionLine {
    std::string_view option;       // without the leading "-"
    std::string_view explanation;  // the text after ": "
    std::string_view continuation; // an indented second line, or empty
};

enum class OptionGroup {
    text,      // options of the text editor
    hex,       // options of the hex editor
    common,    // options of both
    key_codes, // the key-code display, a program of its own
};

std::span<const OptionLine> usage_options(OptionGroup group);

// What the usage screen shows besides its fixed texts.
struct UsageInfo {
    bool hex_mode = false;
    std::string base_name = "ko";      // the program's base name
    std::string help_base_name = "ko"; // base name of the help file
};

// The lines of the usage screen, with the current values of the environment variables.
std::vector<std::string> usage_lines(const UsageInfo& info);

// Writes the lines to `out`; with `pause`, waits for a key on standard input after every
// 23 lines. Returns false when writing failed.
bool write_usage(std::FILE* out, const std::vector<std::string>& lines, bool pause);

// Shows the usage screen (asked for with -h) on standard output, pausing only when standard
// input and output are both terminals. Returns the exit status: 0, or 1 when it could not be
// written.
int show_usage(const UsageInfo& info);

} // namespace ko::startup
