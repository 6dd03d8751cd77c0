#pragma once
// The first file of a window run, read on a thread of its own while the window system starts
// up; the window that opens the file takes the text instead of reading it again.

#include <string>

#include "files/file_reading.hpp"
#include "files/read_settings.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

// Starts reading `name` with the read settings in force now. Does nothing when a read is
// already under way or no thread can be made.
void preload_text(const std::string& name);

struct PreloadedText {
    storage::ItemList* list = nullptr; // owned by the taker
    files::ReadFileResult result;
    files::TextFlags flags;
};

// Waits until a read under way has ended.
void wait_for_preloaded_text();

// The text of `name` when it was preloaded with exactly `settings` (waiting for the read to
// end); false otherwise, and any preloaded text is dropped.
bool take_preloaded_text(const std::string& name, const files::ReadWriteSettings& settings,
                         PreloadedText& taken);

// Waits for a read still under way and frees a text nobody took.
void drop_preloaded_text();

} // namespace ko::engine
