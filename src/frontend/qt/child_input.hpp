#pragma once
// What the text child and the hex child do alike with the keys and the placement of their
// subwindow: keys go to the engine's input queue, never to focus moves or menu mnemonics, and
// long work sees Esc and Ctrl+C as a request to stop.

#include <QEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMdiSubWindow>

#include "frontend/qt/frontend_context.hpp"
#include "frontend/qt/key_translate.hpp"

namespace ko::frontend {

// A shortcut override or a Tab of a child's event(): true when `event` was an editor key and
// has been taken (Tab and Shift+Tab go to `key_press`, not to the focus chain).
template <typename KeyPress> bool take_editor_key(QEvent* event, KeyPress&& key_press) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* ke = static_cast<QKeyEvent*>(event);
        // Alt+letters the engine takes must not reach the menu bar's mnemonics first.
        if (alt_key_for_engine(ke->key(), ke->modifiers())) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Tab || ke->key() == Qt::Key_Backtab) {
            key_press(ke);
            return true;
        }
    }
    return false;
}

// A key pressed in a child: queued for the engine, or a stop request while it is busy. The
// route of the key, so that the child can open its popup menu; the event is accepted or
// ignored here except for KeyRoute::popup_menu, which is left to the caller.
KeyRoute forward_child_key(FrontendContext& ctx, QKeyEvent* event);

// Committed input-method text goes to the engine as typed characters.
void forward_input_method(FrontendContext& ctx, QInputMethodEvent* event);

// A child was resized: whether it is maximised is kept for the next child and the next run.
void remember_child_maximized(FrontendContext& ctx, QMdiSubWindow* sub, bool closing);

} // namespace ko::frontend
