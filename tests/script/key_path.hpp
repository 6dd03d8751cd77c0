#pragma once
// The key path of scripted cases. A case whose keys file names keys ("KEY_F3", "^K") runs
// them as the window front end would: key events, the PC keyboard's bytes, the "ibm"
// section of the shipped term.cod, the key definitions (the case's own "key_file", else the
// shipped ko.key), and the command filter with its two-key prompts, before the engine
// executes the command. Typed text ("text) of such a case takes the same way.
#include <memory>
#include <string>

#include "engine/run_loop.hpp"
#include "keys/command_filter.hpp"
#include "keys/key_command_source.hpp"
#include "keys/key_reader.hpp"
#include "keys/key_tables.hpp"
#include "keys/window_input.hpp"

namespace ko::script {

// True for a word of the keys file that names a key: "KEY_…" or "^c".
bool is_key_item(const std::string& word);
// True when the word names a key that a key press gives.
bool is_known_key_item(const std::string& word);

class KeyPath {
  public:
    // Called when the key reader waits for a further key (the second key of a two-key
    // command, the next key of a key sequence): pushes the keys of the next item of the
    // case and answers true, or answers false when the next item is no key.
    using MoreKeys = bool (*)(void* context);

    // Loads the tables; false with a message when a file is missing or wrong.
    bool setup(const std::string& case_dir, bool edit_allowed, MoreKeys more, void* context,
               std::string& error);
    // Queues the key events of one item (a key name, "^c", or typed text).
    void push(const std::string& item);
    bool has_keys() const { return !m_input.events.empty() || m_input.pending_byte >= 0; }
    // Reads the queued keys until they give a command or a character; false when they gave
    // nothing and no further key item follows.
    bool next_command(ko::engine::SourceCommand& command);

  private:
    ko::keys::KeyTables m_tables;
    ko::keys::CommandTable m_table;
    ko::keys::WindowInput m_input;
    std::unique_ptr<ko::keys::WindowKeySource> m_source;
    ko::keys::KeyReader m_reader;
    std::unique_ptr<ko::keys::KeyCommandSource> m_commands;
};

} // namespace ko::script
