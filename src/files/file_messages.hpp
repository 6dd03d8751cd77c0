#pragma once
// The message-line texts of reading and writing files, built from the error number.

#include <string>
#include <string_view>

namespace ko::files {

// The platform's text for `error`, cut at its first newline; empty when the number has no
// text of its own (glibc answers "Unknown error N"). kNotRegularError has its own text.
std::string error_text(int error);

// "File \"<name>\": <error text>" ("File read error" when the number has no text); the name
// is cut to at most 71 − (length of the error text) characters.
std::string open_error_message(std::string_view name, int error);

// "Error <verb> file \"<name>\" (<error text>)" within 79 characters; the part in parentheses
// is left out when the number has no text. `verb` is "writing" or "deleting".
std::string write_error_message(std::string_view verb, std::string_view name, int error);

// Outcome of a load, in order of precedence; empty when there is nothing to say.
// "Attention: tabs have been converted to spaces", "This is a unicode file",
// "This is a unicode file with non-ansi characters!".
std::string load_outcome_message(bool file_read, bool edit_allowed, bool tabs_converted,
                                 bool keep_tabs, bool unicode_file, bool all_ansi);

inline constexpr std::string_view kTempFileFailed = "Unable to create temporary file";
// Error number standing for a file that is not a regular file (FIFO, device, socket), and
// its text; directories give EISDIR.
constexpr int kNotRegularError = -1000;
inline constexpr std::string_view kNotRegularFile = "Not a regular file";

} // namespace ko::files
