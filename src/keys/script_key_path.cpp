/*
 * Builds a script run's key path the way the program builds its own at start. setup reads the
 * "ibm" section of term.cod and the key definitions, adds the queued assignments and passes their
 * texts to the engine's loop state. It then builds the text command table, hooks the window
 * input's wait to the caller's MoreKeys, and points the key reader at a new key source over that
 * input. push and push_text then queue key events into the same input, which the reader consumes,
 * so they take effect only after setup has succeeded.
 */
#include "keys/script_key_path.hpp"

#include <cerrno>

#include <vector>

#include "engine/core/engine_state.hpp"
#include "keys/key_file.hpp"
#include "keys/key_script.hpp"
#include "keys/terminal_table.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::keys {

platform::Outcome ScriptKeyPath::setup(const std::string& data_dir, const std::string& key_file,
                                       bool edit_allowed, MoreKeys more, void* context) {
    // A directory without a trailing slash gets one ("data" gives "data/term.cod"); an empty one
    // stays empty, so the files are looked up relative to the working directory.
    const std::string data = data_dir.empty() || data_dir.back() == '/' ? data_dir : data_dir + "/";
    std::string content;
    int error_number = 0;
    if (!read_whole_file(data + "term.cod", content, &error_number))
        return platform::failure(error_number,
                                 file_open_error_message(data + "term.cod", error_number));
    TerminalParse parsed;
    if (platform::Outcome r = parse_terminal_file(content, "ibm", parsed); r.failed()) return r;
    m_tables.terminal = std::move(parsed.table);

    // A given key_file is used as it stands, not joined with data_dir; only the default ko.key is
    // looked for there.
    const std::string definitions = key_file.empty() ? data + "ko.key" : key_file;
    if (!read_whole_file(definitions, content, &error_number))
        return platform::failure(error_number, file_open_error_message(definitions, error_number));
    if (platform::Outcome r = parse_key_file(content, definitions, m_tables.definitions, nullptr);
        r.failed())
        return r;
    for (const std::string& assignment : m_assignments) {
        if (!add_key_assignment(m_tables, assignment))
            return platform::failure(EINVAL,
                                     "cannot read the key assignment \"" + assignment + "\"");
    }
    // The engine's loop state is refilled from these tables on every successful pass, so a second
    // setup replaces the earlier assignment texts rather than adding to them.
    engine::LoopState& loop = engine::engine().loop;
    loop.key_assignment_count = static_cast<int>(m_tables.assignments.size());
    loop.key_assignment_texts.clear();
    for (const KeyAssignment& a : m_tables.assignments)
        loop.key_assignment_texts.push_back(a.text);
    // Any nonzero result is reported as a full command table, with ENOSPC.
    if (build_text_command_table(m_table, edit_allowed, m_tables.assignments.size(), nullptr,
                                 &m_tables) != 0)
        return platform::failure(ENOSPC, command_table_full_message);
    // The wait hook lets the reader ask the script for its next keys when a two-key command or key
    // sequence needs more than is queued.
    m_input.wait_for_event = more;
    m_input.wait_context = context;
    m_source = std::make_unique<WindowKeySource>(m_input);
    m_reader.source = m_source.get();
    m_reader.tables = &m_tables;
    return {};
}

void ScriptKeyPath::push(const std::string& item) {
    std::vector<KeyEvent> events;
    key_events_for_item(item, events);
    for (const KeyEvent& e : events)
        push_key_event(m_input, e);
}

void ScriptKeyPath::push_text(const std::string& text) {
    // Scripts are UTF-8: each character is typed once, as its Windows-1252 byte when it has
    // one (the key path's form of it), else whole; a byte that begins no character is typed
    // as itself.
    for (std::size_t i = 0; i < text.size();) {
        KeyEvent event;
        event.kind = key_event_character;
        std::size_t length = 0;
        const char32_t ch = platform::decode_utf8(text, i, length);
        // A length of 0 means no character begins here: the single byte is typed as itself and the
        // scan moves on by one.
        if (length == 0) {
            event.code = static_cast<unsigned char>(text[i]);
            ++i;
        } else {
            const int byte = platform::cp1252_byte(ch);
            // A character without a Windows-1252 byte is typed as kUnicodeCharacter plus its code
            // point, so the two ranges of codes stay apart.
            event.code = byte >= 0 ? byte : platform::kUnicodeCharacter + static_cast<int>(ch);
            i += length;
        }
        // A code of 0 is never queued, so a zero byte or character in the text is dropped.
        if (event.code != 0) push_key_event(m_input, event);
    }
}

} // namespace ko::keys
