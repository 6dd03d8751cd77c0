#pragma once
// File name patterns of find in files: a list of patterns separated by "," or ";", each with
// "*" (any run of characters) and "?" (one character), letters compared without regard to
// case.

#include <string>
#include <string_view>
#include <vector>

namespace ko::search {

// The parts of a list separated by "," or ";", blanks around each part dropped; empty parts
// are left out.
std::vector<std::string> split_name_list(std::string_view text);

// Whether `name` (the last part of a path) matches one pattern of `patterns`.
bool match_name(std::string_view name, std::string_view patterns);
// The same for one pattern.
bool match_one_name(std::string_view name, std::string_view pattern);

} // namespace ko::search
