#pragma once
// A Qt key press as the key reader's host key press: the decision what it gives (key events,
// the menu bar, the window system, the popup menu) is the key reader's own
// (keys/key_press.hpp), the same for the windows and the scripted cases.

#include <QString>
#include <Qt>
#include <optional>
#include <vector>

#include "frontend/qt/input_events.hpp"
#include "keys/key_press.hpp"

namespace ko::frontend {

using keys::KeyDecision;
using keys::KeyRoute;
using keys::PcKey;

// The PC key for a Qt key; keypad keys are told apart by keypad.
std::optional<PcKey> pc_key_for(int qt_key, bool keypad);

// Decides what a key press does. text is what Qt reports as typed (may be empty).
KeyDecision translate_key(int qt_key, Qt::KeyboardModifiers mods, const QString& text);

// Characters committed by an input method (dead keys, compose): kind character events.
std::vector<WinKeyEvent> translate_commit(const QString& text);

// True when Alt+key is one the engine takes (so the menu bar must not see it first).
bool alt_key_for_engine(int qt_key, Qt::KeyboardModifiers mods);

} // namespace ko::frontend
