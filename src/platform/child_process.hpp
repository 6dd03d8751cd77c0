#pragma once
// Running a child process while the program waits for it, the way system(3) does: the
// program ignores the interrupt and quit signals meanwhile (a Ctrl+C typed to the child must
// not end the editor), the child gets their default actions.

#include <string>
#include <vector>

#include "platform/outcome.hpp"

namespace ko::platform {

// A child that could not be started has failed(): `error` is the errno, `message` says why.
struct [[nodiscard]] ChildResult : Outcome {
    bool started = false;
    int status = 0; // the child's exit status (128 + signal when a signal ended it)
};

// Runs argv[0] (looked up in PATH) with `argv` and waits for it to end.
ChildResult run_child_process(const std::vector<std::string>& argv);

} // namespace ko::platform
