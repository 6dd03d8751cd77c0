#pragma once
// The command loop's entry: one command (or a typed character) on the current window.

namespace ko::engine {

// Performs one command. `code` is a command code, 0 for typing `character`, or −1 … −n for
// the n-th key assignment; `character` is 1–255 (256 for the character 0) or −2 for the
// mouse. `previous` and `quit` may be null; then private ones are used.
void execute_command(int code, int character, int* previous, bool* quit);

// Ends an execution of the learn buffer over the block or the file; with `interrupted` it
// beeps and reports the interruption. Nothing happens when no such execution runs.
void stop_execution(bool interrupted);

} // namespace ko::engine
