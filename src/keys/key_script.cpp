/*
 * Turns the items of a key script into the KeyEvents the window front end would produce for them.
 * key_events_for_item handles one item in one of three ways. A "KEY_" name goes through
 * key_name_lookup to a key code, host_press_for_key maps that code back to a HostKeyPress, and
 * key_event_from_host builds the event. A "^X" item gives one Ctrl character. Any other text gives
 * one character event per nonzero byte.
 */
#include "keys/key_script.hpp"

#include "keys/key_codes.hpp"
#include "keys/key_names.hpp"

namespace ko::keys {

namespace {

struct MatrixRow {
    int host;
    // The four columns follow the modifiers array in host_press_for_key: plain, Shift, Ctrl,
    // Shift+Ctrl.
    int plain, shift, ctrl, shift_ctrl; // 0: no such key code
};

constexpr MatrixRow cursor_matrix[] = {
    {host_key::down, KEY_DOWN, KEY_SDOWN, KEY_CDOWN, KEY_SCDOWN},
    {host_key::up, KEY_UP, KEY_SUP, KEY_CUP, KEY_SCUP},
    {host_key::left, KEY_LEFT, KEY_SLEFT, KEY_CLEFT, KEY_SCLEFT},
    {host_key::right, KEY_RIGHT, KEY_SRIGHT, KEY_CRIGHT, KEY_SCRIGHT},
    {host_key::home, KEY_HOME, KEY_SHOME, KEY_CHOME, KEY_SCHOME},
    {host_key::end, KEY_END, KEY_SEND, KEY_CEND, KEY_SCEND},
    {host_key::page_down, KEY_NPAGE, KEY_SNPAGE, KEY_CNPAGE, KEY_SCNPAGE},
    {host_key::page_up, KEY_PPAGE, KEY_SPPAGE, KEY_CPPAGE, KEY_SCPPAGE},
    {host_key::del, KEY_DC, KEY_SDC, KEY_CDC, 0},
    {host_key::insert, KEY_IC, KEY_SIC, KEY_CIC, 0},
};

} // namespace

bool host_press_for_key(int code, HostKeyPress& press) {
    press = {};
    for (const MatrixRow& row : cursor_matrix) {
        const int columns[4] = {row.plain, row.shift, row.ctrl, row.shift_ctrl};
        constexpr unsigned modifiers[4] = {0, host_shift, host_ctrl, host_shift | host_ctrl};
        // The first matching cell wins, and its column index picks the modifier bits.
        for (int i = 0; i < 4; ++i)
            if (columns[i] == code) {
                // The third field holds the character the key types (9 for Tab, 27 for Esc), or -1
                // when it types none.
                press = {row.host, modifiers[i], -1};
                return true;
            }
    }
    if (code >= KEY_F1 && code <= KEY_F12) {
        // Example: KEY_F1 + 4 gives host F1 + 4 (F5) with no modifiers.
        press = {host_key::f1 + code - KEY_F1, 0, -1};
        return true;
    }
    if (code >= KEY_F13 && code <= KEY_F24) { // Shift with F1 … F12
        // Example: KEY_F13 + 2 gives host F3 with Shift.
        press = {host_key::f1 + code - KEY_F13, host_shift, -1};
        return true;
    }
    switch (code) {
    case KEY_TAB:
        press = {host_key::tab, 0, 9};
        return true;
    case KEY_ESC:
        press = {host_key::escape, 0, 27};
        return true;
    case KEY_BACKSPACE:
        press = {host_key::backspace, 0, 8};
        return true;
    case KEY_ENTER:
        // Enter is sent as the keypad Enter key.
        press = {host_key::enter, host_keypad, 13};
        return true;
    case KEY_BTAB:
        press = {host_key::backtab, host_shift, -1};
        return true;
    case KEY_ALT_BACKSPACE:
        press = {host_key::backspace, host_alt, -1};
        return true;
    case KEY_ALT_SBACKSPACE:
        press = {host_key::backspace, host_alt | host_shift, -1};
        return true;
    default:
        break;
    }
    // Alt+letter codes are KEY_ALT_BASE plus the letter, and lower case is folded, so KEY_ALT_BASE
    // + 'a' gives host key 'A' with Alt.
    const int c = code - KEY_ALT_BASE;
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
        const int letter = c >= 'a' ? c - ('a' - 'A') : c;
        press = {letter, host_alt, -1};
        return true;
    }
    return false;
}

bool key_events_for_item(std::string_view item, std::vector<KeyEvent>& events) {
    if (item.starts_with("KEY_")) {
        std::size_t end = 0;
        const int code = key_name_lookup(item, &end);
        HostKeyPress press;
        KeyEvent event;
        // The item is rejected for an unknown name, for text after the name, or for a code with no
        // host press.
        if (code == 0 || end != item.size() || !host_press_for_key(code, press) ||
            !key_event_from_host(press, event))
            return false;
        events.push_back(event);
        return true;
    }
    if (item.size() == 2 && item[0] == '^') {
        char c = item[1];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c < '?' || c > '_') return false;
        KeyEvent event;
        event.kind = key_event_character;
        // Example: "^a" folds to 'A' and gives 65 - 64 = 1, "^[" gives 27, and "^?" gives 127.
        event.code = c == '?' ? 127 : c - 64;
        event.ctrl = true;
        events.push_back(event);
        return true;
    }
    // Plain text: each byte becomes a character event without a scan code. An empty item adds
    // nothing and still succeeds.
    for (const char ch : item) {
        KeyEvent event;
        event.kind = key_event_character;
        event.code = static_cast<unsigned char>(ch);
        if (event.code == 0) continue;
        events.push_back(event);
    }
    return true;
}

} // namespace ko::keys
