// Key assignments of the command line: their text is worked through in segments separated by
// "#". A segment is a shell command; "#name#" plays the learn file "name", after which the key
// reader delivers kContinueAssignment and the text goes on behind the closing "#".

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/learn/cmd_learn.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/learn/shell_command.hpp"
#include "engine/screen/message_line.hpp"

namespace ko::engine {

namespace {

void end_assignment() {
    LoopState& loop = engine().loop;
    loop.key_assignment_active = 0;
    loop.key_assignment_position = 0;
}

void work_through_assignment() {
    LoopState& loop = engine().loop;
    const int number = loop.key_assignment_active;
    if (number < 1 || number > static_cast<int>(loop.key_assignment_texts.size())) {
        end_assignment();
        return;
    }
    // A copy: a command run from the text may not change it under our feet.
    const std::string text = loop.key_assignment_texts[static_cast<std::size_t>(number - 1)];
    std::size_t at = static_cast<std::size_t>(loop.key_assignment_position);
    bool clean = true; // no command failed: the status line comes back at the end
    while (at < text.size()) {
        if (text[at] == '#') {
            const std::size_t close = text.find('#', at + 1);
            if (close != std::string::npos) {
                const std::string name = text.substr(at + 1, close - at - 1);
                loop.key_assignment_position = static_cast<int>(close + 1);
                // The key reader plays the file and then continues this text.
                if (!learn_start_file_playback(name).failed()) return;
                break; // the file could not be read: its message stands, the text ends
            }
            // A "#" without a partner is passed over; the rest is a shell command.
            const std::string rest = text.substr(at + 1);
            clean = run_shell(&rest) && clean;
            break;
        }
        std::size_t end = text.find('#', at);
        if (end == std::string::npos) end = text.size();
        const std::string command = text.substr(at, end - at);
        clean = run_shell(&command) && clean;
        at = end;
    }
    end_assignment();
    if (clean) show_message(nullptr);
}

} // namespace

void cmd_key_assignment(CommandContext& context) {
    LoopState& loop = engine().loop;
    if (context.code == kContinueAssignment) {
        if (loop.key_assignment_active != 0) work_through_assignment();
        return;
    }
    const int number = -context.code;
    if (number < 1 || number > static_cast<int>(loop.key_assignment_texts.size())) return;
    loop.key_assignment_active = number;
    loop.key_assignment_position = 0;
    work_through_assignment();
}

} // namespace ko::engine
