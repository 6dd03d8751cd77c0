/*
 * Turns a toolkit key press into a single engine key event through decide_key_press.
 */
#include "keys/key_event.hpp"

#include <string>

#include "keys/key_press.hpp"

namespace ko::keys {

bool key_event_from_host(const HostKeyPress& press, KeyEvent& event) {
    std::string text;
    // A byte of 0, or -1 for no character, leaves the text empty.
    if (press.text_byte > 0 && press.text_byte <= 255) text += static_cast<char>(press.text_byte);
    const KeyDecision decision = decide_key_press(press.key, press.modifiers, text);
    if (decision.route != KeyRoute::engine || decision.events.empty()) return false;
    event = decision.events.front();
    return true;
}

} // namespace ko::keys
