// The libFuzzer programs are built from the readers' sources alone; the message line, the
// beep, the command table and the learn buffer of the engine are not part of what they test.
#include "engine/core/dispatch_table.hpp"
#include "engine/screen/host.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/screen/message_line.hpp"

namespace ko::engine {
void show_message(const char*) {}
void beep() {}
bool command_available(int) {
    return true;
}
void learn_record_item(int, int, int) {}
bool learn_item_ready() {
    return false;
}
bool learn_next_played_item(int&, int&) {
    return false;
}
} // namespace ko::engine
