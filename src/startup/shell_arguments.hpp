#pragma once
// The command-line habits of shells and other editors, turned into the program's own
// options before they are read: "+N" and "+N:C" (a start line and column, as -lN,C), a
// "FILE:N[:C]" that compilers and grep print (when only FILE exists), "-" for standard
// input, "--help" as -h and "--version".

#include <functional>
#include <string>
#include <vector>

namespace ko::startup {

struct ShellArguments {
    std::vector<std::string> argv; // the program's own form, the program name first
    bool standard_input = false;   // "-" was given: the text comes from standard input
    bool version = false;          // "--version" was given
};

// `exists` tells whether a file of that name is there (tests give their own).
ShellArguments shell_arguments(const std::vector<std::string>& argv,
                               const std::function<bool(const std::string&)>& exists);

// "ko 5.0 (Linux edition)" and, when the window module loads, the Qt version it runs on.
std::string version_text(const std::string& base_name, const std::string& qt_version);

} // namespace ko::startup
