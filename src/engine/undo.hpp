#pragma once
// Undo records of a window. The window record keeps the newest record and the record that
// the next undo reverts; the records themselves and their operations live with undo.

namespace ko::engine {

struct UndoRecord;

}  // namespace ko::engine
