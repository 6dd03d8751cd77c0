// The libFuzzer programs are built from the readers' sources alone; the message line, the
// beep, the command table and the learn buffer of the engine are not part of what they test.
#include "engine/dispatch_table.hpp"
#include "engine/host.hpp"
#include "engine/learn_buffer.hpp"
#include "engine/message_line.hpp"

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
