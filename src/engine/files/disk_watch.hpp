#pragma once
// Files changed on disk by other programs while they are open: a text with no unsaved change
// is read again, a changed one asks once, a file gone is marked on the status line. The
// editor's own saves leave the file as its stamp says, so they never raise it.

namespace ko::engine {

// Starts watching the folders of the open files (a front end that waits for keys calls it
// once); false when the system has no inotify, and the front end then calls
// check_file_on_disk every few seconds and when its window gets the focus.
bool start_disk_watch();
// The descriptor that becomes readable when a watched folder changed; −1 when none.
int disk_watch_fd();
// Watches the folders of the files open now (called while waiting for keys; cheap when
// nothing changed).
void watch_open_folders();
// Reads what the watch reported; true when a watched folder changed.
bool take_disk_events();
// Looks at the current window's file on disk and acts on a change: called between commands,
// never inside one.
void check_file_on_disk();

} // namespace ko::engine
