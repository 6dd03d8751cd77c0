#include "keys/key_press.hpp"

#include <array>
#include <string>

#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"

namespace ko::keys {

namespace {

struct KeyRow {
    int key;
    int vk;
    int scan;
    bool extended; // grey key when it does not come from the keypad
};

// Keys that are not letters or digits. The grey cursor block carries the extended flag;
// the same keys from the keypad (NumLock off) do not.
constexpr KeyRow key_rows[] = {
    {host_key::backspace, 0x08, 0x0E, false},
    {host_key::tab, 0x09, 0x0F, false},
    {host_key::backtab, 0x09, 0x0F, false},
    {host_key::clear, 0x0C, 0x4C, false},
    {host_key::return_key, 0x0D, 0x1C, false},
    {host_key::enter, 0x0D, 0x1C, true},
    {host_key::shift, 0x10, 0x2A, false},
    {host_key::control, 0x11, 0x1D, false},
    {host_key::alt, 0x12, 0x38, false},
    {host_key::pause, 0x13, 0x45, false},
    {host_key::caps_lock, 0x14, 0x3A, false},
    {host_key::escape, 0x1B, 0x01, false},
    {' ', 0x20, 0x39, false},
    {host_key::page_up, 0x21, 0x49, true},
    {host_key::page_down, 0x22, 0x51, true},
    {host_key::end, 0x23, 0x4F, true},
    {host_key::home, 0x24, 0x47, true},
    {host_key::left, 0x25, 0x4B, true},
    {host_key::up, 0x26, 0x48, true},
    {host_key::right, 0x27, 0x4D, true},
    {host_key::down, 0x28, 0x50, true},
    {host_key::print, 0x2C, 0x37, true},
    {host_key::insert, 0x2D, 0x52, true},
    {host_key::del, 0x2E, 0x53, true},
    {host_key::meta, 0x5B, 0x5B, true},
    {host_key::menu, 0x5D, 0x5D, true},
    {host_key::num_lock, 0x90, 0x45, true},
    {host_key::scroll_lock, 0x91, 0x46, false},
    // The punctuation keys of the US keyboard, unshifted and shifted.
    {';', 0xBA, 0x27, false},
    {':', 0xBA, 0x27, false},
    {'=', 0xBB, 0x0D, false},
    {'+', 0xBB, 0x0D, false},
    {',', 0xBC, 0x33, false},
    {'<', 0xBC, 0x33, false},
    {'-', 0xBD, 0x0C, false},
    {'_', 0xBD, 0x0C, false},
    {'.', 0xBE, 0x34, false},
    {'>', 0xBE, 0x34, false},
    {'/', 0xBF, 0x35, false},
    {'?', 0xBF, 0x35, false},
    {'`', 0xC0, 0x29, false},
    {'~', 0xC0, 0x29, false},
    {'[', 0xDB, 0x1A, false},
    {'{', 0xDB, 0x1A, false},
    {'\\', 0xDC, 0x2B, false},
    {'|', 0xDC, 0x2B, false},
    {']', 0xDD, 0x1B, false},
    {'}', 0xDD, 0x1B, false},
    {'\'', 0xDE, 0x28, false},
    {'"', 0xDE, 0x28, false},
    // Shifted digits.
    {'!', 0x31, 0x02, false},
    {'@', 0x32, 0x03, false},
    {'#', 0x33, 0x04, false},
    {'$', 0x34, 0x05, false},
    {'%', 0x35, 0x06, false},
    {'^', 0x36, 0x07, false},
    {'&', 0x37, 0x08, false},
    {'*', 0x38, 0x09, false},
    {'(', 0x39, 0x0A, false},
    {')', 0x30, 0x0B, false},
};

// Keypad keys with NumLock on (Qt marks them with the keypad modifier).
constexpr KeyRow keypad_rows[] = {
    {'0', 0x60, 0x52, false}, {'1', 0x61, 0x4F, false}, {'2', 0x62, 0x50, false},
    {'3', 0x63, 0x51, false}, {'4', 0x64, 0x4B, false}, {'5', 0x65, 0x4C, false},
    {'6', 0x66, 0x4D, false}, {'7', 0x67, 0x47, false}, {'8', 0x68, 0x48, false},
    {'9', 0x69, 0x49, false}, {'*', 0x6A, 0x37, false}, {'+', 0x6B, 0x4E, false},
    {'-', 0x6D, 0x4A, false}, {'.', 0x6E, 0x53, false}, {',', 0x6E, 0x53, false},
    {'/', 0x6F, 0x35, true},
};

// US scan codes of the letters A to Z (the key reader uses them for Alt+letter).
constexpr std::array<int, 26> letter_scans = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};

// Scan codes of the digit row 1..9, 0.
constexpr std::array<int, 10> digit_scans = {0x0B, 0x02, 0x03, 0x04, 0x05,
                                             0x06, 0x07, 0x08, 0x09, 0x0A};

// Letters whose Alt combination opens a menu of the menu bar.
constexpr std::string_view menu_mnemonics = "FDOAINW";

bool is_menu_mnemonic(int letter) {
    return menu_mnemonics.find(static_cast<char>(letter)) != std::string_view::npos;
}

bool queued_without_alt(int vk) {
    return (vk >= 33 && vk <= 47) || (vk >= 112 && vk <= 143);
}

KeyEvent make_event(int kind, int code, const PcKey& key, unsigned modifiers) {
    KeyEvent ev;
    ev.kind = kind;
    ev.code = code;
    ev.scan_code = key.scan;
    ev.extended = key.extended;
    ev.shift = (modifiers & host_shift) != 0;
    ev.ctrl = (modifiers & host_ctrl) != 0;
    ev.alt = (modifiers & host_alt) != 0;
    return ev;
}

// The character a Ctrl combination types when the window system reports none.
int control_character(int key) {
    if (key >= 'A' && key <= 'Z') return key - 'A' + 1;
    switch (key) {
    case '[':
        return 27;
    case '\\':
        return 28;
    case ']':
        return 29;
    case '^':
        return 30;
    case '_':
        return 31;
    default:
        return -1;
    }
}

// The character a key types by itself, independent of the text the window system sends.
int key_character(int key, bool ctrl) {
    switch (key) {
    case host_key::backspace:
        return ctrl ? 0x7F : 0x08;
    case host_key::tab:
        return 0x09;
    case host_key::return_key:
    case host_key::enter:
        return ctrl ? 0x0A : 0x0D;
    case host_key::escape:
        return 0x1B;
    default:
        return -1;
    }
}

} // namespace

std::optional<PcKey> pc_key_for(int key, bool keypad) {
    if (keypad) {
        for (const auto& row : keypad_rows) {
            if (row.key == key) return PcKey{row.vk, row.scan, row.extended};
        }
    }
    if (key >= 'A' && key <= 'Z')
        return PcKey{key, letter_scans[static_cast<std::size_t>(key - 'A')], false};
    if (key >= '0' && key <= '9')
        return PcKey{key, digit_scans[static_cast<std::size_t>(key - '0')], false};
    if (key >= host_key::f1 && key <= host_key::f24) {
        const int n = key - host_key::f1; // 0 for F1
        int scan = 0;
        if (n < 10)
            scan = 0x3B + n;
        else if (n == 10)
            scan = 0x57;
        else if (n == 11)
            scan = 0x58;
        else
            scan = 0x64 + (n - 12);
        return PcKey{0x70 + n, scan, false};
    }
    for (const auto& row : key_rows) {
        if (row.key == key) return PcKey{row.vk, row.scan, row.extended && !keypad};
    }
    return std::nullopt;
}

namespace {

// The code of a typed character's event: its Windows-1252 byte, or beyond that table the
// character itself (kUnicodeCharacter + code point); the text it is typed into decides
// whether it can hold it.
int character_code(char32_t ch) {
    const int byte = platform::cp1252_byte(ch);
    if (byte >= 0) return byte;
    return platform::kUnicodeCharacter + static_cast<int>(ch);
}

bool is_character(char32_t ch) {
    return ch != 0 && ch <= 0x10FFFF && (ch < 0xD800 || ch > 0xDFFF);
}

} // namespace

KeyDecision decide_key_press(int key_code, unsigned modifiers, std::string_view text) {
    std::u32string characters;
    characters.reserve(text.size());
    for (const char c : text)
        characters += platform::cp1252_code_point(static_cast<unsigned char>(c));
    return decide_key_press(key_code, modifiers, std::u32string_view(characters));
}

KeyDecision decide_key_press(int key_code, unsigned modifiers, std::u32string_view text) {
    KeyDecision out;
    const bool keypad = (modifiers & host_keypad) != 0;
    const bool alt = (modifiers & host_alt) != 0;
    const bool ctrl = (modifiers & host_ctrl) != 0;
    const bool shift = (modifiers & host_shift) != 0;
    const auto key = pc_key_for(key_code, keypad);

    if (key_code == host_key::menu) {
        out.route = KeyRoute::popup_menu;
        return out;
    }
    // AltGr comes as Ctrl+Alt on some systems: a key that types a printable character with
    // it types that character ("@" on many European keyboards).
    if (alt && ctrl && !text.empty() && text[0] >= 0x20) {
        for (const char32_t ch : text)
            if (is_character(ch))
                out.events.push_back(make_event(key_event_character, character_code(ch),
                                                key.value_or(PcKey{}), modifiers));
        out.route = KeyRoute::engine;
        return out;
    }
    if (alt) {
        if (!key) return out;
        if (key->vk >= 0x70 && key->vk <= 0x7F) {
            out.route = KeyRoute::system;
            return out;
        }
        if (key->vk == 0x08) {
            out.route = KeyRoute::engine;
            out.events.push_back(make_event(key_event_virtual_key, key->vk, *key, modifiers));
            return out;
        }
        if (key->vk >= 'A' && key->vk <= 'Z') {
            if (is_menu_mnemonic(key->vk) || ctrl) {
                out.route = KeyRoute::menu_bar;
                return out;
            }
            out.route = KeyRoute::engine;
            out.events.push_back(make_event(key_event_virtual_key, key->vk, *key, modifiers));
            return out;
        }
        out.route = KeyRoute::system;
        return out;
    }
    if (key && queued_without_alt(key->vk)) {
        out.route = KeyRoute::engine;
        out.events.push_back(make_event(key_event_virtual_key, key->vk, *key, modifiers));
        return out;
    }
    if (key && key->vk == 0x09 && (shift || key_code == host_key::backtab)) {
        // Shift+Tab reaches the key reader as a virtual key, so that it can tell it from Tab.
        out.route = KeyRoute::engine;
        KeyEvent ev = make_event(key_event_virtual_key, 0x09, *key, modifiers);
        ev.shift = true;
        out.events.push_back(ev);
        return out;
    }
    // Everything else types characters.
    const PcKey scan = key.value_or(PcKey{});
    int own = key_character(key_code, ctrl);
    if (own < 0 && ctrl) own = key_code == ' ' ? 0x20 : control_character(key_code);
    if (own < 0 && ctrl && text.size() == 1 && text[0] < 0x20) own = static_cast<int>(text[0]);
    if (own >= 0) {
        if (key_code == host_key::tab && ctrl) return out; // Ctrl+Tab belongs to the window list
        out.route = KeyRoute::engine;
        out.events.push_back(make_event(key_event_character, own, scan, modifiers));
        return out;
    }
    if (ctrl) return out; // Ctrl with a key that types no control character
    for (const char32_t ch : text) {
        if (!is_character(ch)) continue;
        out.events.push_back(make_event(key_event_character, character_code(ch), scan, modifiers));
    }
    if (!out.events.empty()) out.route = KeyRoute::engine;
    return out;
}

bool alt_key_for_engine(int key, unsigned modifiers) {
    if ((modifiers & host_alt) == 0) return false;
    return decide_key_press(key, modifiers, std::u32string_view{}).route == KeyRoute::engine;
}

} // namespace ko::keys
