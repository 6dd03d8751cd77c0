/*
 * Builds the key tables and key reader that a scripted case uses, then turns key names and typed
 * text into queued window key events. setup must run first. It reads the terminal table, the key
 * definitions and any assignments, and copies the assignment texts into the engine's loop state.
 * It then builds the command table, and only after that does it wire the window input into a key
 * source for the reader. push and push_text only queue events onto that same input.
 */
#include "key_path.hpp"

#include <cstdlib>
#include <vector>

#include "engine/engine_state.hpp"
#include "keys/key_file.hpp"
#include "keys/key_script.hpp"
#include "keys/terminal_table.hpp"

namespace ko::script {

namespace {

// The KO_TEST_DATA environment variable wins when it is set and not empty; otherwise the build's
// KO_DATA_DIR is used.
std::string data_directory() {
    if (const char* d = std::getenv("KO_TEST_DATA"); d && *d) return d;
    return KO_DATA_DIR;
}

} // namespace

bool is_key_item(const std::string& word) {
    // Only the form is checked: "KEY_" followed by anything passes, as does any two-byte word
    // starting with a caret, such as "^K".
    return word.rfind("KEY_", 0) == 0 || (word.size() == 2 && word[0] == '^');
}

bool is_known_key_item(const std::string& word) {
    // The events themselves are dropped; only whether the item maps to key events counts.
    std::vector<ko::keys::KeyEvent> events;
    return ko::keys::key_events_for_item(word, events);
}

bool KeyPath::setup(const std::string& case_dir, bool edit_allowed, MoreKeys more, void* context,
                    std::string& error) {
    using namespace ko::keys;
    const std::string data = data_directory() + "/";
    std::string content;
    int error_number = 0;
    // term.cod has no per-case override, so a missing term.cod fails setup.
    if (!read_whole_file(data + "term.cod", content, &error_number)) {
        error = file_open_error_message(data + "term.cod", error_number);
        return false;
    }
    TerminalParse parsed;
    if (LoadResult r = parse_terminal_file(content, "ibm", parsed); r.status != 0) {
        error = r.message;
        return false;
    }
    m_tables.terminal = std::move(parsed.table);

    std::string key_file = case_dir + "/key_file";
    // A missing case key_file is no error, so no error number is asked for and the shipped ko.key
    // is read instead; only if that also fails does setup report it.
    if (!read_whole_file(key_file, content, nullptr)) {
        key_file = data + "ko.key";
        if (!read_whole_file(key_file, content, &error_number)) {
            error = file_open_error_message(key_file, error_number);
            return false;
        }
    }
    if (LoadResult r = parse_key_file(content, key_file, m_tables.definitions, nullptr);
        r.status != 0) {
        error = r.message;
        return false;
    }
    // Key assignments as the option "f" gives them, one per line ("KEY_F9=text").
    if (read_whole_file(case_dir + "/assignments", content, nullptr)) {
        // Lines split on LF alone, and a last line without LF is still taken;
        // "KEY_F9=a\n\nKEY_F3=b" adds two assignments, and setup stops at the first rejected line.
        std::size_t at = 0;
        while (at < content.size()) {
            std::size_t end = content.find('\n', at);
            if (end == std::string::npos) end = content.size();
            const std::string line = content.substr(at, end - at);
            at = end + 1;
            if (line.empty()) continue;
            if (!add_key_assignment(m_tables, line)) {
                error = "assignments: cannot read \"" + line + "\"";
                return false;
            }
        }
    }
    ko::engine::LoopState& loop = ko::engine::engine().loop;
    loop.key_assignment_count = static_cast<int>(m_tables.assignments.size());
    loop.key_assignment_texts.clear();
    for (const KeyAssignment& a : m_tables.assignments)
        loop.key_assignment_texts.push_back(a.text);
    // Any nonzero result is reported as a full command table.
    if (build_text_command_table(m_table, edit_allowed, m_tables.assignments.size()) != 0) {
        error = command_table_full_message;
        return false;
    }
    m_input.wait_for_event = more;
    m_input.wait_context = context;
    // The reader then holds pointers to this object's own members, so the KeyPath must stay in
    // place after setup.
    m_source = std::make_unique<WindowKeySource>(m_input);
    m_reader.source = m_source.get();
    m_reader.tables = &m_tables;
    return true;
}

void KeyPath::push(const std::string& item) {
    std::vector<ko::keys::KeyEvent> events;
    // The result is ignored: whatever events the call leaves are queued in order.
    ko::keys::key_events_for_item(item, events);
    for (const ko::keys::KeyEvent& e : events)
        ko::keys::push_key_event(m_input, e);
}

void KeyPath::push_text(const std::string& text) {
    for (const char ch : text) {
        ko::keys::KeyEvent event;
        event.kind = ko::keys::key_event_character;
        // The cast keeps bytes above 127 positive, so '\xe1' gives 225; NUL bytes give 0 and are
        // skipped.
        event.code = static_cast<unsigned char>(ch);
        if (event.code != 0) ko::keys::push_key_event(m_input, event);
    }
}

} // namespace ko::script
