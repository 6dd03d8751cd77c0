#pragma once
// The context menu of the text and hex windows: Cut, Copy, Paste, Delete and Select All.

#include "frontend/qt/engine_link.hpp"

class QMenu;
class QWidget;

namespace ko::frontend {

// The menu with its enabled states; each action carries its command code as data.
QMenu* make_popup_menu(QWidget* parent, const MenuStates& states, bool clipboard_has_text);

} // namespace ko::frontend
