#include "keys/key_command_source.hpp"

namespace ko::keys {

bool KeyCommandSource::next_command(ko::engine::SourceCommand& command) {
    for (;;) {
        if (m_window) {
            if (const int menu = take_menu_command(*m_window); menu != 0) {
                command = {menu, 0, false};
                return true;
            }
            if (!m_window->events.empty()) {
                const KeyEvent& front = m_window->events.front();
                if (front.kind == key_event_mouse_click ||
                    front.kind == key_event_mouse_double_click) {
                    // The engine reads the mouse fields the child window stored with the event.
                    m_window->events.pop_front();
                    command = {0, -2, false};
                    return true;
                }
            } else if (m_window->pending_byte < 0) {
                if (m_window->ended || !m_window->wait_for_event ||
                    !m_window->wait_for_event(m_window->wait_context))
                    return false;
                continue;
            }
        } else if (m_reader.source->ended()) {
            return false;
        }
        int code = 0;
        const int result = get_command(m_reader, m_table, true, code);
        if (result >= 32) {
            command = {0, result, false};
            return true;
        }
        if (result == 0 && code != 0) {
            command = {code, 0, false};
            return true;
        }
        if (result < -1) {
            command = {0, -2, false};
            return true;
        }
        if (m_reader.source->ended()) return false;
        // Nothing to do (an unbound key, a cancelled prompt): wait for the next key.
    }
}

} // namespace ko::keys
