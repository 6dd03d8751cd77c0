#pragma once
// Undo records of a window. The window record keeps the newest record and the record that
// the next undo reverts; every change of a line is recorded before it is made.
//
// A line-changed record keeps only the part of the line that the change touched: the bytes
// in front of `start` and the last `tail` bytes of the line are the same before and after
// the change, so typing in a very long line does not copy the line per keystroke.
//
// A pieces record holds the changes of a replace run in many lines at once (engine/
// undo_pieces.hpp): its line is the last line it holds; undo and redo apply all of it, and
// undoing by line takes its last line off into a record of its own first.

#include <cstddef>
#include <cstdint>

#include "engine/undo/undo_pieces.hpp"

namespace ko::engine {

constexpr std::uint8_t kUndoLineChanged = 1;
constexpr std::uint8_t kUndoLineInserted = 2;
constexpr std::uint8_t kUndoLineDeleted = 3;
constexpr std::uint8_t kUndoLinePieces = 4;

struct UndoRecord {
    std::int32_t line = 0;        // the line the record concerns; 0 = unusable
    std::int32_t line_before = 0; // cursor before the change
    std::int32_t line_after = 0;  // cursor after the change (undo_after)
    std::int32_t column_before = 0;
    std::int32_t column_after = 0;
    std::uint8_t kind = 0;    // kUndoLineChanged, kUndoLineInserted, kUndoLineDeleted
    std::uint8_t grouped = 0; // undoing this record also undoes the older one
    char* text0 = nullptr;    // the span before the change (whole text for kind 3)
    char* text1 = nullptr;    // the span as it was before the last undo (for redo)
    std::int32_t length0 = 0;
    std::int32_t length1 = 0;
    std::int32_t start = 0;     // kind 1: bytes in front of this offset are not kept
    std::int32_t tail = 0;      // kind 1: the last `tail` bytes of the line are not kept
    PieceLog* pieces = nullptr; // kind 4: the changed lines, from the first to `line`
    UndoRecord* older = nullptr;
    UndoRecord* newer = nullptr;
};

// Records the change of `line` before it is made: frees the redo records, makes a new record
// (or, with `group`, widens the line-changed record of the same line at the undo position)
// and, with `count`, keeps the change to be counted for the line-count backup once it is made
// (count_recorded_changes). Kind 2 keeps no text.
// Any change also makes the undo records of the other windows on the list unusable.
void undo_record(int line, int line_before, int column_before, int kind, bool group, bool count);
// The same for a line-changed record whose change keeps the bytes in front of `start` and
// the last `tail` bytes of the line as they are (offsets in bytes, 0-based).
void undo_record_span(int line, int line_before, int column_before, bool group, bool count,
                      int start, int tail);
// Records the change of `line` before it is made as the pieces that will differ (offsets in
// the changed line, the bytes they replace). With `group`, a pieces record at the undo
// position that ends before `line` takes the line too; otherwise a new record is made.
// Counts the change for the line-count backup as undo_record_span does.
void undo_record_pieces(int line, int line_before, int column_before, bool group,
                        const LinePiece* pieces, std::size_t count);
// Stores the cursor position after the change in the newest record.
void undo_after(int line_after, int column_after);

void undo();      // MISC_U: "Nothing to undo!" when there is nothing
void undo_line(); // MISC_D
void redo();      // MISC_R: "Nothing to redo!" when there is nothing
void redo_line(); // MISC_E

// Frees all records of a window and their texts; both references become null.
void free_undo(UndoRecord*& head, UndoRecord*& position);
// Frees the list given its newest record (the engine hook for closing windows).
void free_undo_list(UndoRecord* newest);

// Counts one change of the current window for the backup every N changed lines; call it
// after the change is made, so that the backup it may write holds the change.
void count_change();
// Counts the changes recorded with counting since the last call, now that they are made:
// one backup at most, however many changes complete the interval.
void count_recorded_changes();

} // namespace ko::engine
