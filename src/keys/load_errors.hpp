#pragma once
// Loading term.cod and the key files: every error is fatal for the program. The message
// goes through a hook (a message box titled "ko" in the window front end, standard error
// in the terminal) that ends the program with exit status 1; tests install a hook that
// only records the message, and the loaders then return their error status.
#include <string>
#include <string_view>

#include "platform/outcome.hpp"

namespace ko::keys {

using FatalLoadHook = void (*)(const char* message);

// Default hook: shows the message through the program's error box (titled "ko"; standard
// error without a window front end) and exits with status 1.
[[noreturn]] void exit_with_load_error(const char* message);

// "File \"<name>\": <error text>" with the name cut so that the whole fits the message
// line, as every file open error of the program reads.
std::string file_open_error_message(std::string_view file_name, int error_number);

} // namespace ko::keys

namespace ko::keys {

// The parsers of the table files report through platform::Outcome: error 0 and no message,
// or error 1 and the message the program stops with.

// Reads a whole file in binary mode; false (with errno kept in *error_number) when it
// cannot be opened or read.
bool read_whole_file(const std::string& path, std::string& content, int* error_number);

// A number as the table files write it (decimal, or hexadecimal after "0x"; leading zeros
// change nothing; optional minus sign) that makes up the whole text.
bool parse_table_number(std::string_view text, long long& value);

} // namespace ko::keys
