#pragma once
// The engine's command source fed by the keyboard: a menu command as it was chosen, a mouse
// event as the mouse character, and key events through the command filter (get_command with
// its two-key prompts). The main loop of start-up and the scripted cases use it.
#include "engine/run_loop.hpp"
#include "keys/command_filter.hpp"
#include "keys/key_reader.hpp"
#include "keys/window_input.hpp"

namespace ko::keys {

class KeyCommandSource final : public ko::engine::CommandSource {
  public:
    // window_input: the queue of the window front end, or null for the terminal.
    KeyCommandSource(KeyReader& reader, const CommandTable& table, WindowInput* window_input)
        : m_reader(reader), m_table(table), m_window(window_input) {}
    // Waits for the next command; false once the key source has ended.
    bool next_command(ko::engine::SourceCommand& command) override;

  private:
    KeyReader& m_reader;
    const CommandTable& m_table;
    WindowInput* m_window;
};

} // namespace ko::keys
