#pragma once
// Where the program finds term.cod, its key files and its help file.
#include <string>
#include <string_view>

namespace ko::keys {

// The program file's name without directory and extension: "/usr/bin/ko" gives "ko",
// "ya" gives "ya".
std::string program_base_name(std::string_view program_path);

// The directory of a program path with a trailing "/", or "" when it has none.
std::string directory_of(std::string_view path);

// The running executable's path (from /proc/self/exe); empty when it cannot be read.
std::string running_executable_path();

// Where the shipped data (term.cod, key files, help pages) lies for a program in
// `program_dir`: that directory when it holds them, else "../share/ko/" beside it when that
// does, else `program_dir` itself. Ends with "/" unless empty.
std::string installed_data_directory(std::string_view program_dir);

// KO_PATH when set and not empty, else installed_data_directory of the program file's
// directory; always ending with "/" (unless empty).
std::string key_directory(std::string_view program_path);

// The value of an environment variable, or empty when it is unset or empty.
std::string environment_value(const char* name);

// Terminal name: MORVA_TERM, then (terminal front end only) TERM, then "ibm". The window
// front end ignores TERM, which names the terminal the program was started from and would
// select a section no window key produces.
std::string terminal_name(bool window_mode);

// Whether terminal_name(window_mode) is the value of TERM. Such a name comes from whatever
// terminal the user runs, which term.cod may not know; a name chosen through MORVA_TERM
// (or the default) is meant as written.
bool terminal_name_from_term(bool window_mode);

} // namespace ko::keys
