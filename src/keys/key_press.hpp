#pragma once
// The one decision of what a key press on the window front end gives: key events for the key
// reader in the form of the PC keyboard (a character, or a virtual key with its set-1 scan
// code), or a route to the menu bar, the window system or the popup menu. The window front
// end only turns its toolkit's key press into a HostKeyPress; the scripted cases take the
// same way.
#include <optional>
#include <string_view>
#include <vector>

#include "keys/key_event.hpp"

namespace ko::keys {

struct PcKey {
    int vk = 0;   // virtual-key code
    int scan = 0; // set-1 scan code
    bool extended = false;
};

// The PC key of a host key; keypad keys are told apart by `keypad`. None for keys the PC
// keyboard does not have.
std::optional<PcKey> pc_key_for(int key, bool keypad);

enum class KeyRoute {
    ignored,    // neither the engine nor the menu wants it
    engine,     // queued for the engine (events below)
    menu_bar,   // Alt+mnemonic letter: left to the menu bar
    system,     // Alt with a function key: left to the window system
    popup_menu, // the application key opens the context menu
};

struct KeyDecision {
    KeyRoute route = KeyRoute::ignored;
    std::vector<KeyEvent> events; // one per character; one for a virtual key
};

// Decides what a key press does. `key` is a host_key value, `modifiers` HostModifier bits,
// `text` the characters the toolkit reports as typed (a control character as itself). A
// character event carries a character's Windows-1252 byte, or beyond that table
// platform::kUnicodeCharacter + its code point.
KeyDecision decide_key_press(int key, unsigned modifiers, std::u32string_view text);
// The same with `text` as Windows-1252 bytes.
KeyDecision decide_key_press(int key, unsigned modifiers, std::string_view text);

// True when Alt+key is one the engine takes (so the menu bar must not see it first).
bool alt_key_for_engine(int key, unsigned modifiers);

} // namespace ko::keys
