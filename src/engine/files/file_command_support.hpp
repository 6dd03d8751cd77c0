#pragma once
// Helpers shared by the file commands: the load flags of a window record seen as the files
// core's TextFlags, the per-list file stamps, and the positions handed to the file list.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "files/file_list.hpp"
#include "files/read_settings.hpp"

namespace ko::engine {

// The record's load flags, read-only state and file stamp.
files::TextFlags text_flags(const WindowRecord& record);
// Stores flags (and the stamp of `name`) into every record that shows `record.list`.
void store_text_flags(WindowRecord& record, const files::TextFlags& flags, const std::string& name);

std::optional<files::FileStamp> list_stamp(const WindowRecord& record);
void set_list_stamp(storage::ItemList* list, const std::string& name,
                    const std::optional<files::FileStamp>& stamp);

// Asks for a character set with `prompt`, offering `current` (UTF-8 when empty); false when
// cancelled or when the name is one iconv does not know (said with a beep). `known` is the
// set's name as iconv knows it, empty for UTF-8.
bool ask_charset(const char* prompt, const std::string& current, std::string& known);

// Whether a window other than record `number` shows the same list.
bool list_shared(int number);
// The record (not `number`) whose file is the same file as `name`, or 0.
int window_of_file(const std::string& name, int number);

// The current engine values as the file list keeps them.
files::FilePositions current_positions(int top, int row, int left, int col);

// Enters `name` in the file list; a file known from this run or from the settings store gives
// the engine its remembered view, cursor and marks.
void enter_file_in_list(const std::string& name);
// The same without touching the engine's values (a window saved under a new name).
void enter_file_in_list_keeping_view(const std::string& name);
// Marks the file-list entry of `name` as existing on disk (after a read or a save).
void mark_file_on_disk(const std::string& name);

// The files named at the start (FileCommands::named_files) that no window shows, in their
// order: the file prompts offer them first.
std::vector<std::string> named_files_not_open();

// The changed text a question is about: "File "NAME"", "Standard input" for the piped text
// that has no name yet, "The new text" for another text without a name.
std::string changed_text_subject(const WindowRecord& record);

// After a new text came into the current window: the cursor, view and marks that the file
// list restored (or line 1, column 1) are written into the record and brought inside the
// text, and the window is repainted.
void settle_loaded_view();
// Reads the current window's file again, without a question, keeping the caret, view,
// markers and block as near as the new text lets them; false (with the message said) when
// the file could not be read, and the text stays.
bool read_again_from_disk();

} // namespace ko::engine
