#pragma once
// Key events as the window front end queues them for the key reader, and the translation
// of a toolkit key press into such an event. The front end only translates: which keys
// reach the engine, and as what, is decided here.
#include <cstdint>

namespace ko::keys {

enum KeyEventKind : int {
    key_event_none = 0,
    key_event_character = 1,   // code is the character: its Windows-1252 byte, or beyond that
                               // table platform::kUnicodeCharacter + its code point
    key_event_virtual_key = 2, // code is the Windows virtual-key code
    key_event_mouse_click = -2,
    key_event_mouse_double_click = -3,
};

struct KeyEvent {
    int kind = key_event_none;
    int code = 0;          // character (kind 1) or virtual-key code (kind 2)
    int scan_code = 0;     // set-1 scan code of the key, 8 bits
    bool extended = false; // a key of the grey cursor block (extended flag)
    bool shift = false;    // modifier state when the key was pressed
    bool ctrl = false;
    bool alt = false;
};

// Key identifiers of a toolkit key press; the values are those of Qt::Key, so the window
// front end can pass QKeyEvent::key() as it is.
namespace host_key {
constexpr int escape = 0x01000000, tab = 0x01000001, backtab = 0x01000002, backspace = 0x01000003,
              return_key = 0x01000004, enter = 0x01000005, insert = 0x01000006, del = 0x01000007,
              home = 0x01000010, end = 0x01000011, left = 0x01000012, up = 0x01000013,
              right = 0x01000014, down = 0x01000015, page_up = 0x01000016, page_down = 0x01000017,
              f1 = 0x01000030, f24 = 0x01000047, menu = 0x01000055, letter_a = 0x41,
              letter_z = 0x5A, pause = 0x01000008, print = 0x01000009, clear = 0x0100000B,
              shift = 0x01000020, control = 0x01000021, meta = 0x01000022, alt = 0x01000023,
              caps_lock = 0x01000024, num_lock = 0x01000025, scroll_lock = 0x01000026;
} // namespace host_key

enum HostModifier : unsigned {
    host_shift = 1,
    host_ctrl = 2,
    host_alt = 4,
    host_keypad = 8, // the key is on the numeric keypad
};

struct HostKeyPress {
    int key = 0;            // a host_key value (Qt::Key)
    unsigned modifiers = 0; // HostModifier bits
    int text_byte = -1;     // the typed character in Windows-1252, or -1 when there is none
};

// The key event of a key press that types at most one character, as decide_key_press
// (keys/key_press.hpp) gives it; false when the press gives the engine nothing.
bool key_event_from_host(const HostKeyPress& press, KeyEvent& event);

} // namespace ko::keys
