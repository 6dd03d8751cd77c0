#pragma once
// The file a save replaces stays open until the new one has taken its name (its lock is held
// up to the rename). Closing that last descriptor makes the system free the old file's
// blocks and cached pages, which for a large file costs a good part of the save itself. A
// front end that waits for keys asks to have it done while it waits, after the screen shows
// that the save is over; otherwise it is done at once.

namespace ko::files {

// Whether replaced files are let go by release_replaced_files (true) or at once (false, the
// default).
void release_replaced_files_later(bool later);
// Takes the descriptor of a replaced file: closed now, or kept for release_replaced_files.
void hold_replaced_file(int fd);
// Closes the descriptors held; returns how many there were.
int release_replaced_files();
// How many descriptors are held.
int held_replaced_files();

} // namespace ko::files
