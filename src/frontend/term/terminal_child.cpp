// The shell and the commands of key assignments in the terminal: the terminal is handed to
// the child and taken back afterwards.

#include <unistd.h>

#include "engine/learn/child_status.hpp"
#include "frontend/term/terminal_host.hpp"
#include "platform/child_process.hpp"
#include "platform/fd_io.hpp"

namespace ko::term {

platform::Outcome TerminalHost::run_child(const engine::ChildRequest& request) {
    if (before_child) before_child();
    if (request.interactive)
        platform::write_all(STDOUT_FILENO, "Shell, press exit to return ...\n");
    const platform::ChildResult result = platform::run_child_process(request.argv);
    // A command's output stays on the screen until the user has read it.
    if (result.started && !request.interactive && request.pause_after && isatty(STDIN_FILENO)) {
        platform::write_all(STDOUT_FILENO, "\nPress Enter to return to the editor ");
        char c = 0;
        while (platform::read_some(STDIN_FILENO, &c, 1) == 1 && c != '\n') {
        }
    }
    if (after_child) after_child();
    if (result.failed()) return platform::failure(result.error, result.message);
    return engine::child_end(request, result.status);
}

} // namespace ko::term
