#include "frontend/qt/key_translate.hpp"

#include <QList>
#include <array>

#include "frontend/qt/win1252.hpp"

namespace ko::frontend {
namespace {

struct KeyRow {
    int qt_key;
    int vk;
    int scan;
    bool extended; // grey key when it does not come from the keypad
};

// Keys that are not letters or digits. The grey cursor block carries the extended flag;
// the same keys from the keypad (NumLock off) do not.
constexpr KeyRow key_rows[] = {
    {Qt::Key_Backspace, 0x08, 0x0E, false},
    {Qt::Key_Tab, 0x09, 0x0F, false},
    {Qt::Key_Backtab, 0x09, 0x0F, false},
    {Qt::Key_Clear, 0x0C, 0x4C, false},
    {Qt::Key_Return, 0x0D, 0x1C, false},
    {Qt::Key_Enter, 0x0D, 0x1C, true},
    {Qt::Key_Shift, 0x10, 0x2A, false},
    {Qt::Key_Control, 0x11, 0x1D, false},
    {Qt::Key_Alt, 0x12, 0x38, false},
    {Qt::Key_Pause, 0x13, 0x45, false},
    {Qt::Key_CapsLock, 0x14, 0x3A, false},
    {Qt::Key_Escape, 0x1B, 0x01, false},
    {Qt::Key_Space, 0x20, 0x39, false},
    {Qt::Key_PageUp, 0x21, 0x49, true},
    {Qt::Key_PageDown, 0x22, 0x51, true},
    {Qt::Key_End, 0x23, 0x4F, true},
    {Qt::Key_Home, 0x24, 0x47, true},
    {Qt::Key_Left, 0x25, 0x4B, true},
    {Qt::Key_Up, 0x26, 0x48, true},
    {Qt::Key_Right, 0x27, 0x4D, true},
    {Qt::Key_Down, 0x28, 0x50, true},
    {Qt::Key_Print, 0x2C, 0x37, true},
    {Qt::Key_Insert, 0x2D, 0x52, true},
    {Qt::Key_Delete, 0x2E, 0x53, true},
    {Qt::Key_Meta, 0x5B, 0x5B, true},
    {Qt::Key_Menu, 0x5D, 0x5D, true},
    {Qt::Key_NumLock, 0x90, 0x45, true},
    {Qt::Key_ScrollLock, 0x91, 0x46, false},
    // The punctuation keys of the US keyboard, unshifted and shifted.
    {Qt::Key_Semicolon, 0xBA, 0x27, false},
    {Qt::Key_Colon, 0xBA, 0x27, false},
    {Qt::Key_Equal, 0xBB, 0x0D, false},
    {Qt::Key_Plus, 0xBB, 0x0D, false},
    {Qt::Key_Comma, 0xBC, 0x33, false},
    {Qt::Key_Less, 0xBC, 0x33, false},
    {Qt::Key_Minus, 0xBD, 0x0C, false},
    {Qt::Key_Underscore, 0xBD, 0x0C, false},
    {Qt::Key_Period, 0xBE, 0x34, false},
    {Qt::Key_Greater, 0xBE, 0x34, false},
    {Qt::Key_Slash, 0xBF, 0x35, false},
    {Qt::Key_Question, 0xBF, 0x35, false},
    {Qt::Key_QuoteLeft, 0xC0, 0x29, false},
    {Qt::Key_AsciiTilde, 0xC0, 0x29, false},
    {Qt::Key_BracketLeft, 0xDB, 0x1A, false},
    {Qt::Key_BraceLeft, 0xDB, 0x1A, false},
    {Qt::Key_Backslash, 0xDC, 0x2B, false},
    {Qt::Key_Bar, 0xDC, 0x2B, false},
    {Qt::Key_BracketRight, 0xDD, 0x1B, false},
    {Qt::Key_BraceRight, 0xDD, 0x1B, false},
    {Qt::Key_Apostrophe, 0xDE, 0x28, false},
    {Qt::Key_QuoteDbl, 0xDE, 0x28, false},
    // Shifted digits.
    {Qt::Key_Exclam, 0x31, 0x02, false},
    {Qt::Key_At, 0x32, 0x03, false},
    {Qt::Key_NumberSign, 0x33, 0x04, false},
    {Qt::Key_Dollar, 0x34, 0x05, false},
    {Qt::Key_Percent, 0x35, 0x06, false},
    {Qt::Key_AsciiCircum, 0x36, 0x07, false},
    {Qt::Key_Ampersand, 0x37, 0x08, false},
    {Qt::Key_Asterisk, 0x38, 0x09, false},
    {Qt::Key_ParenLeft, 0x39, 0x0A, false},
    {Qt::Key_ParenRight, 0x30, 0x0B, false},
};

// Keypad keys with NumLock on (Qt marks them with the keypad modifier).
constexpr KeyRow keypad_rows[] = {
    {Qt::Key_0, 0x60, 0x52, false},        {Qt::Key_1, 0x61, 0x4F, false},
    {Qt::Key_2, 0x62, 0x50, false},        {Qt::Key_3, 0x63, 0x51, false},
    {Qt::Key_4, 0x64, 0x4B, false},        {Qt::Key_5, 0x65, 0x4C, false},
    {Qt::Key_6, 0x66, 0x4D, false},        {Qt::Key_7, 0x67, 0x47, false},
    {Qt::Key_8, 0x68, 0x48, false},        {Qt::Key_9, 0x69, 0x49, false},
    {Qt::Key_Asterisk, 0x6A, 0x37, false}, {Qt::Key_Plus, 0x6B, 0x4E, false},
    {Qt::Key_Minus, 0x6D, 0x4A, false},    {Qt::Key_Period, 0x6E, 0x53, false},
    {Qt::Key_Comma, 0x6E, 0x53, false},    {Qt::Key_Slash, 0x6F, 0x35, true},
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
constexpr char menu_mnemonics[] = "FDOAINW";

bool is_menu_mnemonic(int letter) {
    for (const char* p = menu_mnemonics; *p; ++p) {
        if (*p == letter) return true;
    }
    return false;
}

bool queued_without_alt(int vk) {
    return (vk >= 33 && vk <= 47) || (vk >= 112 && vk <= 143);
}

WinKeyEvent make_event(int kind, int code, const PcKey& key, Qt::KeyboardModifiers mods) {
    WinKeyEvent ev;
    ev.kind = kind;
    ev.code = code;
    ev.scan_code = key.scan;
    ev.extended = key.extended;
    ev.shift = mods.testFlag(Qt::ShiftModifier);
    ev.ctrl = mods.testFlag(Qt::ControlModifier);
    ev.alt = mods.testFlag(Qt::AltModifier);
    return ev;
}

// The character a Ctrl combination types when the window system reports none.
int control_character(int qt_key) {
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) return qt_key - Qt::Key_A + 1;
    switch (qt_key) {
    case Qt::Key_BracketLeft:
        return 27;
    case Qt::Key_Backslash:
        return 28;
    case Qt::Key_BracketRight:
        return 29;
    case Qt::Key_AsciiCircum:
        return 30;
    case Qt::Key_Underscore:
        return 31;
    default:
        return -1;
    }
}

// The character a key types by itself, independent of the text the window system sends.
int key_character(int qt_key, bool ctrl) {
    switch (qt_key) {
    case Qt::Key_Backspace:
        return ctrl ? 0x7F : 0x08;
    case Qt::Key_Tab:
        return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return ctrl ? 0x0A : 0x0D;
    case Qt::Key_Escape:
        return 0x1B;
    default:
        return -1;
    }
}

} // namespace

std::optional<PcKey> pc_key_for(int qt_key, bool keypad) {
    if (keypad) {
        for (const auto& row : keypad_rows) {
            if (row.qt_key == qt_key) return PcKey{row.vk, row.scan, row.extended};
        }
    }
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) {
        return PcKey{qt_key, letter_scans[static_cast<std::size_t>(qt_key - Qt::Key_A)], false};
    }
    if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
        return PcKey{qt_key, digit_scans[static_cast<std::size_t>(qt_key - Qt::Key_0)], false};
    }
    if (qt_key >= Qt::Key_F1 && qt_key <= Qt::Key_F24) {
        const int n = qt_key - Qt::Key_F1; // 0 for F1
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
        if (row.qt_key == qt_key) return PcKey{row.vk, row.scan, row.extended && !keypad};
    }
    return std::nullopt;
}

KeyDecision translate_key(int qt_key, Qt::KeyboardModifiers mods, const QString& text) {
    KeyDecision out;
    const bool keypad = mods.testFlag(Qt::KeypadModifier);
    const bool alt = mods.testFlag(Qt::AltModifier);
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    const auto key = pc_key_for(qt_key, keypad);

    if (qt_key == Qt::Key_Menu) {
        out.route = KeyRoute::popup_menu;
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
            out.events.push_back(make_event(keys::key_event_virtual_key, key->vk, *key, mods));
            return out;
        }
        if (key->vk >= 'A' && key->vk <= 'Z') {
            if (is_menu_mnemonic(key->vk) || ctrl) {
                out.route = KeyRoute::menu_bar;
                return out;
            }
            out.route = KeyRoute::engine;
            out.events.push_back(make_event(keys::key_event_virtual_key, key->vk, *key, mods));
            return out;
        }
        out.route = KeyRoute::system;
        return out;
    }
    if (key && queued_without_alt(key->vk)) {
        out.route = KeyRoute::engine;
        out.events.push_back(make_event(keys::key_event_virtual_key, key->vk, *key, mods));
        return out;
    }
    if (key && key->vk == 0x09 && (shift || qt_key == Qt::Key_Backtab)) {
        // Shift+Tab reaches the key reader as a virtual key, so that it can tell it from Tab.
        out.route = KeyRoute::engine;
        auto ev = make_event(keys::key_event_virtual_key, 0x09, *key, mods);
        ev.shift = true;
        out.events.push_back(ev);
        return out;
    }
    // Everything else types characters.
    const PcKey scan = key.value_or(PcKey{});
    int own = key_character(qt_key, ctrl);
    if (own < 0 && ctrl) own = qt_key == Qt::Key_Space ? 0x20 : control_character(qt_key);
    if (own < 0 && ctrl && text.size() == 1 && text[0].unicode() < 0x20) own = text[0].unicode();
    if (own >= 0) {
        if (qt_key == Qt::Key_Tab && ctrl) return out; // Ctrl+Tab belongs to the window list
        out.route = KeyRoute::engine;
        out.events.push_back(make_event(keys::key_event_character, own, scan, mods));
        return out;
    }
    if (ctrl) return out; // Ctrl with a key that types no control character
    for (const char32_t ch : text.toUcs4()) {
        const int byte = ansi_byte(ch);
        if (byte <= 0) continue;
        out.events.push_back(make_event(keys::key_event_character, byte, scan, mods));
    }
    if (!out.events.empty()) out.route = KeyRoute::engine;
    return out;
}

std::vector<WinKeyEvent> translate_commit(const QString& text) {
    std::vector<WinKeyEvent> out;
    for (const char32_t ch : text.toUcs4()) {
        const int byte = ansi_byte(ch);
        if (byte <= 0) continue;
        WinKeyEvent ev;
        ev.kind = keys::key_event_character;
        ev.code = byte;
        out.push_back(ev);
    }
    return out;
}

bool alt_key_for_engine(int qt_key, Qt::KeyboardModifiers mods) {
    if (!mods.testFlag(Qt::AltModifier)) return false;
    const auto d = translate_key(qt_key, mods, QString());
    return d.route == KeyRoute::engine;
}

} // namespace ko::frontend
