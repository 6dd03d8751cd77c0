/*
 * Turns a button's mnemonic Shortcut event into an immediate click, through an event filter that
 * take_mnemonics_at_once installs on each button found under a dialog.
 */
#include "frontend/qt/immediate_mnemonics.hpp"

#include <QAbstractButton>
#include <QEvent>
#include <QObject>
#include <QShortcutEvent>
#include <QWidget>

namespace ko::frontend {

namespace {

class ImmediateMnemonics : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Shortcut) return false;
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Two buttons sharing a letter keep Qt's way: the letter moves between them.
        if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous() || !button->isEnabled())
            return false;
        // A button that takes no Tab focus is clicked without getting the focus.
        if (button->focusPolicy() & Qt::TabFocus) button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }
};

} // namespace

void take_mnemonics_at_once(QWidget* dialog) {
    // The filter is a child of the dialog and goes with it; buttons added after this call get no
    // filter.
    auto* filter = new ImmediateMnemonics(dialog);
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>())
        button->installEventFilter(filter);
}

} // namespace ko::frontend
