#pragma once
// The window table: up to 22 window records in order of last use, record 1 the current one.

#include <cstdint>
#include <string>

#include "storage/item_list.hpp"

namespace ko::engine {

// Opens a new window with one empty line and makes it current; `name` may be null (no name).
// Returns the record number (1) or 0 when all 22 records are in use ("Only %d windows can be
// opened at the same time" when `report` is set) or when the file could not be read.
int open_window(int fan_out, const char* name, bool report, bool read_file);
// Stores geometry (text windows only, number > 0), list and name in the record; a new name
// goes to every record of the same list, whose titles are set again.
void set_window(int number, int origin_column, int origin_row, int columns, int rows,
                storage::ItemList* list, const std::string& name);
// Loads the engine values from record |number|, which becomes the current window number.
void make_current(int number);
// Moves record n to position 1 and makes it current (keeping the sign of the window number).
void bring_to_front(int number);
// Writes the view (top, row, left, col) and the marks into the record and the settings store;
// nothing when row and col are both 0.
void save_view(int number, int top, int row, int left, int col);
// Reads the view and marks of the record back, brought inside the list.
void load_view(int number);
// Makes record n current when it is used and not already record 1; refreshes the status.
void switch_window(int n);
// Closes the current window and makes the neighbouring one current.
void close_window();
// Sets the change flags of every record of the list whose flags `flags` points into.
void set_change_flags(std::uint8_t* flags, std::uint8_t value);
// Title of every child window showing the list of record `number`.
void set_title(int number);
void repaint_list();
void repaint_all();
void create_child(int number, bool hex);

// The child window reports the size of its text area: `columns` is the cell count + 1.
void set_window_size(int number, int columns, int rows);
// Number of used records.
int used_windows();
// The quit step of the current window: the close question (when installed), then
// close_window. Returns whether the window was closed.
bool quit_file_step();

} // namespace ko::engine
