// The libFuzzer programs are built from the readers' sources alone; the message line, the
// beep and the command table of the engine are not part of what they test.
#include "engine/dispatch_table.hpp"
#include "engine/host.hpp"
#include "engine/message_line.hpp"

namespace ko::engine {
void show_message(const char*) {}
void beep() {}
bool command_available(int) {
    return true;
}
} // namespace ko::engine
