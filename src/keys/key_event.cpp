#include "keys/key_event.hpp"

#include <initializer_list>

#include "keys/bios_tables.hpp"

namespace ko::keys {

namespace {

struct NavigationKey {
    int host;
    int virtual_key;
    int scan_code;
};

constexpr NavigationKey navigation_keys[] = {
    {host_key::up, 0x26, 0x48},      {host_key::down, 0x28, 0x50},
    {host_key::left, 0x25, 0x4B},    {host_key::right, 0x27, 0x4D},
    {host_key::home, 0x24, 0x47},    {host_key::end, 0x23, 0x4F},
    {host_key::page_up, 0x21, 0x49}, {host_key::page_down, 0x22, 0x51},
    {host_key::insert, 0x2D, 0x52},  {host_key::del, 0x2E, 0x53},
};

constexpr int function_key_scan[12] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40,
                                       0x41, 0x42, 0x43, 0x44, 0x57, 0x58};

void set_modifiers(KeyEvent& e, unsigned modifiers) {
    e.shift = (modifiers & host_shift) != 0;
    e.ctrl = (modifiers & host_ctrl) != 0;
    e.alt = (modifiers & host_alt) != 0;
}

bool character(const HostKeyPress& press, int code, int scan_code, KeyEvent& e) {
    e = {};
    e.kind = key_event_character;
    e.code = code;
    e.scan_code = scan_code;
    set_modifiers(e, press.modifiers);
    return true;
}

bool virtual_key(const HostKeyPress& press, int vk, int scan_code, bool extended, KeyEvent& e) {
    e = {};
    e.kind = key_event_virtual_key;
    e.code = vk;
    e.scan_code = scan_code;
    e.extended = extended;
    set_modifiers(e, press.modifiers);
    return true;
}

} // namespace

bool key_event_from_host(const HostKeyPress& press, KeyEvent& event) {
    const bool shift = (press.modifiers & host_shift) != 0;
    const bool ctrl = (press.modifiers & host_ctrl) != 0;
    const bool alt = (press.modifiers & host_alt) != 0;
    const bool keypad = (press.modifiers & host_keypad) != 0;

    for (const NavigationKey& k : navigation_keys) {
        if (k.host != press.key) continue;
        if (alt) return false;
        // The grey block carries the extended flag; the keypad keys (NumLock off) do not.
        return virtual_key(press, k.virtual_key, k.scan_code, !keypad, event);
    }
    if (press.key >= host_key::f1 && press.key <= host_key::f24) {
        const int n = press.key - host_key::f1 + 1;
        if (alt || n > 12) return false;
        return virtual_key(press, 0x70 + n - 1, function_key_scan[n - 1], false, event);
    }
    switch (press.key) {
    case host_key::menu:
        return false;
    case host_key::backtab:
        if (alt) return false;
        return virtual_key(press, 0x09, 0x0F, false, event);
    case host_key::tab:
        if (alt) return false;
        if (shift) return virtual_key(press, 0x09, 0x0F, false, event);
        if (ctrl) return false; // the window system switches windows with Ctrl+Tab
        return character(press, 9, 0x0F, event);
    case host_key::backspace:
        if (alt) return virtual_key(press, 0x08, 0x0E, false, event);
        return character(press, ctrl ? 0x7F : 8, 0x0E, event);
    case host_key::return_key:
    case host_key::enter:
        if (alt) return false;
        return character(press, ctrl ? 10 : 13, 0x1C, event);
    case host_key::escape:
        if (alt) return false;
        return character(press, 27, 0x01, event);
    default:
        break;
    }
    if (press.key >= host_key::letter_a && press.key <= host_key::letter_z) {
        const char letter = static_cast<char>(press.key);
        if (alt && !ctrl) {
            // These letters open the menus of the menu bar.
            for (const char menu_letter : {'F', 'D', 'O', 'A', 'I', 'N', 'W'})
                if (letter == menu_letter) return false;
            return virtual_key(press, press.key, alt_letter_scan_code(press.key), false, event);
        }
        if (ctrl && !alt && (press.text_byte < 0 || press.text_byte >= 32))
            return character(press, press.key - 'A' + 1, alt_letter_scan_code(press.key), event);
    }
    if (alt && !ctrl) return false; // Alt with any other key goes to the window system
    if (press.text_byte < 0 || press.text_byte > 255) return false;
    // A zero character cannot be told from "no key"; Ctrl+2 on a PC gives no character either.
    if (press.text_byte == 0) return false;
    return character(press, press.text_byte, 0, event);
}

} // namespace ko::keys
