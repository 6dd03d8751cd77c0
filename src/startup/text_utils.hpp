#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace ko::startup {

// Longest argument or path the program accepts (PATH_MAX less the terminator). Longer
// ones are refused rather than cut, since a cut name would name another file.
constexpr std::size_t kMaxArgumentLength = 4095;

bool equals_ignore_case(std::string_view a, std::string_view b);
bool starts_with_ignore_case(std::string_view text, std::string_view prefix);

// Reads a non-negative number at the start of `text`: hexadecimal after "0x" or "0X",
// octal after a leading 0, decimal otherwise. Stores the value and the number of characters
// used; false when there are no digits or the value exceeds `limit`.
bool parse_auto_number(std::string_view text, long limit, long& value, std::size_t& used);

// Reads a decimal number that makes up the whole text; false when empty, not all digits
// or above `limit`.
bool parse_whole_decimal(std::string_view text, long limit, long& value);

// Argument files and the box-character file are small; a larger one (an endless device
// named by mistake, say) is refused instead of filling the memory.
constexpr std::size_t kMaxSettingsFileSize = 1 << 20;

enum class [[nodiscard]] SmallFileStatus{Read, Unreadable, TooLarge, NotRegular};

// Reads a whole file of at most kMaxSettingsFileSize bytes into `text`. Only regular files
// are read: a FIFO or a device would keep the start waiting.
SmallFileStatus read_small_file(const std::string& path, std::string& text);

// Joins a directory and a file name with "/" unless the directory already ends in one.
std::string join_path(std::string_view dir, std::string_view name);

} // namespace ko::startup
