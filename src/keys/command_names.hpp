#pragma once
// Command names of the .key files with their codes, taken from the command table's rows
// (engine/dispatch_table.hpp). The rows' order is the search order: a .key line may abbreviate
// a name, and the first name in this order that begins with the abbreviation is taken (so "B"
// is BACKSPACE).
#include <string_view>

#include "engine/core/command_codes.hpp"

namespace ko::keys {

// Code of the first command whose name begins with the given text, compared without regard
// to letter case; 0 for an empty text or when no name begins with it.
int command_code_by_prefix(std::string_view name);

// The name of a command code, or empty for the codes that have none (84, 85, 155, markers).
std::string_view command_name_of(int code);

} // namespace ko::keys
