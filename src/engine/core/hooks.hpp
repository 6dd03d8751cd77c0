#pragma once
// Services the engine calls but other libraries provide: the per-file settings store and
// file reading (files), undo lists (undo), the learn buffer (keys). Start-up installs them;
// a null hook is "not installed" and the engine does without that service.

#include <string>

namespace ko::engine {

struct UndoRecord;
struct WindowRows;

struct EngineHooks {
    // Moves `name` to the front of the file list; for a known file its stored view, cursor,
    // markers and block become the engine's current values.
    void (*settings_enter_name)(const std::string& name) = nullptr;
    // Stores the current view (top, row, left, col), markers, block and last change into the
    // front entry of the file list.
    void (*settings_store_position)(int top, int row, int left, int col) = nullptr;
    // Reads file `name` into the current window's list; 0 on success.
    int (*read_file)(const std::string& name) = nullptr;
    // Told once a window has opened with file `name` read into it (the offer of a newer
    // emergency copy, which may open a window of its own).
    void (*file_opened)(const std::string& name) = nullptr;
    // The close question of a changed text before the window closes; true = it may close.
    bool (*confirm_close)() = nullptr;
    // Frees an undo list given its newest record.
    void (*free_undo_list)(UndoRecord* newest) = nullptr;
    // Told whenever a command asks to end an execution of the learn buffer (stop_execution).
    void (*stop_execution)(bool interrupted) = nullptr;
    // True when the user asked to stop the running search or replacement (Esc, Ctrl+C).
    // Asked only every few thousand lines, so it may look at the keyboard each time.
    bool (*interrupt_requested)() = nullptr;
    // Passes over a window's rendered rows, in this order: the colours of the text's language,
    // the hits of the last search, the bracket matching the one at the caret.
    void (*mark_syntax)(WindowRows& rows) = nullptr;
    void (*mark_search_hits)(WindowRows& rows) = nullptr;
    void (*mark_bracket)(WindowRows& rows) = nullptr;
};

} // namespace ko::engine
