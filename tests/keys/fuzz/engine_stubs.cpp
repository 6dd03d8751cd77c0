// The libFuzzer programs are built from the readers' sources alone; the message line and the
// beep of the engine are not part of what they test.
#include "engine/host.hpp"
#include "engine/message_line.hpp"

namespace ko::engine {
void show_message(const char*) {}
void beep() {}
} // namespace ko::engine
