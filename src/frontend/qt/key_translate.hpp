#pragma once
// The fixed table from Qt key codes to the virtual keys, scan codes and extended flags of
// the PC keyboard, and the rules that decide which key presses reach the engine.

#include <QString>
#include <Qt>
#include <optional>
#include <vector>

#include "frontend/qt/input_events.hpp"

namespace ko::frontend {

struct PcKey {
    int vk = 0;   // virtual-key code
    int scan = 0; // set-1 scan code
    bool extended = false;
};

// The PC key for a Qt key; keypad keys are told apart by keypad. None for keys the
// PC keyboard does not have.
std::optional<PcKey> pc_key_for(int qt_key, bool keypad);

enum class KeyRoute {
    ignored,    // neither the engine nor the menu wants it
    engine,     // queued for the engine (events below)
    menu_bar,   // Alt+mnemonic letter: left to the menu bar
    system,     // Alt with a function key: left to the window system
    popup_menu, // the application key opens the context menu
};

struct KeyDecision {
    KeyRoute route = KeyRoute::ignored;
    std::vector<WinKeyEvent> events; // one per character; one for a virtual key
};

// Decides what a key press does. text is what Qt reports as typed (may be empty).
KeyDecision translate_key(int qt_key, Qt::KeyboardModifiers mods, const QString& text);

// Characters committed by an input method (dead keys, compose): kind character events.
std::vector<WinKeyEvent> translate_commit(const QString& text);

// True when Alt+key is one the engine takes (so the menu bar must not see it first).
bool alt_key_for_engine(int qt_key, Qt::KeyboardModifiers mods);

} // namespace ko::frontend
