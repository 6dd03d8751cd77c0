#pragma once
// The key path of a command script: keys ("KEY_F3", "^K") and typed text ("text) become the
// window front end's key events, read as the PC keyboard's bytes through the "ibm" section of
// term.cod, the key definitions and the command filter with its two-key prompts.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "keys/command_filter.hpp"
#include "keys/key_reader.hpp"
#include "keys/key_tables.hpp"
#include "keys/window_byte_reader.hpp"
#include "platform/outcome.hpp"

namespace ko::keys {

// The key tables of a script run and the key reader over the window front end's key input:
// what the program builds at its start, so that the script's keys take the program's own way.
class ScriptKeyPath {
  public:
    // Called when the key reader waits for a further key (the second key of a two-key
    // command, the next key of a key sequence): pushes the keys of the next item of the
    // script and answers true, or answers false when the next item is no key.
    using MoreKeys = bool (*)(void* context);

    // Loads term.cod from `data_dir` and the key definitions from `key_file` ("" = the
    // shipped ko.key of `data_dir`); failed() with the message when a file is missing or
    // wrong (the errno of a file that cannot be read, else the parser's code).
    platform::Outcome setup(const std::string& data_dir, const std::string& key_file,
                            bool edit_allowed, MoreKeys more, void* context);
    // Key assignments as the option "f" gives them ("KEY_F9=make $0"), taken by the next
    // setup; their texts become the engine's negative command codes.
    void set_assignments(std::vector<std::string> assignments) {
        m_assignments = std::move(assignments);
    }
    // Queues the key events of one key item (a key name or "^c").
    void push(const std::string& item);
    // Queues typed text: one character event per byte.
    void push_text(const std::string& text);
    KeyReader& reader() { return m_reader; }
    const CommandTable& table() const { return m_table; }

  private:
    std::vector<std::string> m_assignments;
    KeyTables m_tables;
    CommandTable m_table;
    WindowInput m_input;
    std::unique_ptr<WindowKeySource> m_source;
    KeyReader m_reader;
};

} // namespace ko::keys
