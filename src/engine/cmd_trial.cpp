// A trial command: says that it ran.
#include "engine/commands.hpp"
#include "engine/message_line.hpp"

namespace ko::engine {

void cmd_trial(CommandContext& /*context*/) {
    show_message("The trial command ran");
}

} // namespace ko::engine
