#pragma once
// The key path of scripted cases: keys ("KEY_F3", "^K") and typed text ("text) become the
// window front end's key events, read as the PC keyboard's bytes through the "ibm" section of
// the shipped term.cod, the key definitions (the case's own "key_file", else the shipped
// ko.key) and the command filter with its two-key prompts.
#include <memory>
#include <string>

#include "keys/command_filter.hpp"
#include "keys/key_reader.hpp"
#include "keys/key_tables.hpp"
#include "keys/window_input.hpp"

namespace ko::script {

// True for a word of the keys file that names a key: "KEY_…" or "^c".
bool is_key_item(const std::string& word);
// True when the word names a key that a key press gives.
bool is_known_key_item(const std::string& word);

// The key tables of a case and the key reader over the window front end's key input: what
// the program builds at its start, so that the case's keys take the program's own path.
class KeyPath {
  public:
    // Called when the key reader waits for a further key (the second key of a two-key
    // command, the next key of a key sequence): pushes the keys of the next item of the
    // case and answers true, or answers false when the next item is no key.
    using MoreKeys = bool (*)(void* context);

    // Loads the tables; false with a message when a file is missing or wrong.
    bool setup(const std::string& case_dir, bool edit_allowed, MoreKeys more, void* context,
               std::string& error);
    // Queues the key events of one key item (a key name or "^c").
    void push(const std::string& item);
    // Queues typed text: one character event per byte.
    void push_text(const std::string& text);
    ko::keys::KeyReader& reader() { return m_reader; }
    const ko::keys::CommandTable& table() const { return m_table; }

  private:
    ko::keys::KeyTables m_tables;
    ko::keys::CommandTable m_table;
    ko::keys::WindowInput m_input;
    std::unique_ptr<ko::keys::WindowKeySource> m_source;
    ko::keys::KeyReader m_reader;
};

} // namespace ko::script
