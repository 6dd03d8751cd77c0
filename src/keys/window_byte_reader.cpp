/*
 * Turns the front end's queued key events and menu commands into the raw bytes the key reader
 * consumes. The front end fills a shared WindowInput; read_first takes the oldest key event, gives
 * a character its byte, and gives a virtual key the pair that virtual_key_pair finds in the
 * tables. The second byte is parked in pending_byte, with the Shift state beside it, so read_next
 * must follow to deliver it. Whenever the queue is empty, waiting goes through the front end's
 * hook.
 */
#include "keys/window_byte_reader.hpp"

#include "keys/bios_tables.hpp"
#include "platform/unicode_text.hpp"

namespace ko::keys {

void push_key_event(WindowInput& input, const KeyEvent& event) {
    input.events.push_back(event);
}

void post_menu_command(WindowInput& input, int command) {
    input.pending_menu_command = command;
}

// Reading also clears the command, so each command is handed out once.
int take_menu_command(WindowInput& input) {
    const int command = input.pending_menu_command;
    input.pending_menu_command = 0;
    return command;
}

bool virtual_key_pair(const KeyEvent& event, int& first, int& second) {
    int scan = event.scan_code;
    // Alt+letter gives the US letter's code whatever the keyboard layout.
    if (event.alt && event.code >= 'A' && event.code <= 'Z')
        scan = alt_letter_scan_code(event.code);
    // Modifiers are ranked rather than combined: Ctrl+Shift uses the Ctrl column, and Alt+Ctrl the
    // Alt column.
    const int column = event.alt     ? column_alt
                       : event.ctrl  ? column_ctrl
                       : event.shift ? column_shift
                                     : column_plain;
    BytePair pair;
    const bool found =
        event.extended ? extended_key_pair(scan, column, pair) : scan_code_pair(scan, column, pair);
    if (!found) return false;
    first = pair.first;
    second = pair.second;
    return true;
}

bool WindowKeySource::wait() {
    if (m_input.ended || !m_input.wait_for_event) return false;
    return m_input.wait_for_event(m_input.wait_context);
}

RawRead WindowKeySource::deliver(int byte, bool starts_pair) {
    // A zero byte goes out as 255; read_next tests last_byte against 255 to know the pending byte
    // follows such a lead byte.
    if (byte == 0) byte = 255;
    m_input.last_byte = byte;
    return {RawRead::byte, byte, starts_pair};
}

RawRead WindowKeySource::read_first(int, bool) {
    // A parked second byte always goes out before any new event is taken.
    if (m_input.pending_byte >= 0) return read_next();
    for (;;) {
        if (m_input.events.empty()) {
            // A pending menu command ends the read without waiting, so the main loop can handle
            // it. The queue may still be empty after the wait returns.
            if (m_input.pending_menu_command != 0 || !wait()) return {};
            if (m_input.events.empty()) return {};
        }
        const KeyEvent event = m_input.events.front();
        // Mouse events and menu commands go to the main loop, not through the key reader.
        if (event.kind != key_event_character && event.kind != key_event_virtual_key) return {};
        m_input.events.pop_front();
        if (event.kind == key_event_character) {
            // A character beyond Windows-1252 goes on whole, as the terminal's do.
            if (platform::is_unicode_character(event.code))
                return {RawRead::byte, event.code, false};
            // A code that is neither a Unicode character passed whole nor a byte from 1 to 255 is
            // dropped, and the next event is tried.
            if (event.code <= 0 || event.code > 255) continue;
            return deliver(event.code, false);
        }
        int first = 0, second = 0;
        if (!virtual_key_pair(event, first, second)) continue; // a key without a code: ignored
        // Keypad Enter and "/" give a plain character; no second byte follows it.
        if (second != 0) {
            m_input.pending_byte = second;
            m_input.pending_shift = event.shift;
        }
        return deliver(first, second != 0);
    }
}

RawRead WindowKeySource::read_next() {
    if (m_input.pending_byte < 0) return {RawRead::key_end, 0, false};
    int byte = m_input.pending_byte;
    m_input.pending_byte = -1;
    // Shift remaps the byte only when the option is on, Shift was held, and the lead byte just
    // delivered was 255.
    if (m_input.extension_shifted_keys && m_input.last_byte == 255 && m_input.pending_shift)
        byte = shifted_second_byte(static_cast<std::uint8_t>(byte));
    return deliver(byte, false);
}

bool WindowKeySource::key_waiting() {
    for (const KeyEvent& e : m_input.events)
        if (e.kind == key_event_character || e.kind == key_event_virtual_key) return true;
    return false;
}

bool WindowKeySource::discard_waiting_keys() {
    bool stop = false;
    bool any = false;
    // Only key events are erased; mouse events and others stay queued in their order.
    for (auto it = m_input.events.begin(); it != m_input.events.end();) {
        if (it->kind == key_event_character || it->kind == key_event_virtual_key) {
            any = true;
            // stop is overwritten for every key removed, so it reflects the last one: Esc then 'a'
            // gives false.
            stop = (it->kind == key_event_character && (it->code == 3 || it->code == 27)) ||
                   (it->kind == key_event_virtual_key && it->code == 'C' && it->ctrl);
            it = m_input.events.erase(it);
        } else {
            ++it;
        }
    }
    return any && stop;
}

bool WindowKeySource::wait_for_key() {
    // Any earlier command is dropped, so only one posted while waiting ends the wait. A mouse
    // event at the front also returns false.
    m_input.pending_menu_command = 0;
    for (;;) {
        if (!m_input.events.empty()) {
            const int kind = m_input.events.front().kind;
            return kind == key_event_character || kind == key_event_virtual_key;
        }
        if (m_input.pending_menu_command != 0) return false;
        if (!wait()) return false;
    }
}

} // namespace ko::keys
