#pragma once
// Keys named in scripts ("KEY_F3", "KEY_SCLEFT", "KEY_ALT_X", "^K") pressed on the window
// front end: the key events a user's key press would queue.
#include <string_view>
#include <vector>

#include "keys/key_event.hpp"

namespace ko::keys {

// The host key press that gives a key code in the "ibm" terminal section; false for codes
// no single key press gives (F25 and above, Alt with digits, KEY_BEG).
bool host_press_for_key(int key_code, HostKeyPress& press);

// Appends the events of one script item: a key name, "^c", or (anything else) the text
// typed character by character. False (nothing appended) for an unknown key name.
bool key_events_for_item(std::string_view item, std::vector<KeyEvent>& events);

} // namespace ko::keys
