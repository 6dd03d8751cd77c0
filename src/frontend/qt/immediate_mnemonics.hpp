#pragma once
// The option buttons of a dialog take their mnemonic at once. A button's own mnemonic only
// presses it for a moment and checks it when the press ends, so an Enter typed right behind
// Alt+letter would accept the dialog with the option as it was.

class QWidget;

namespace ko::frontend {

// Every button under `dialog` (present now) is clicked the moment its mnemonic is typed.
void take_mnemonics_at_once(QWidget* dialog);

} // namespace ko::frontend
