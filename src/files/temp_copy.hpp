#pragma once
// Temporary copies of a text: for hex mode and for the emergency save.

#include <cstdint>
#include <string>

#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "storage/position.hpp"

namespace ko::files {

// The directory for temporary files: the first of $TMP, $TEMP and $TMPDIR that is set and not
// empty, else "/tmp".
std::string temp_directory();

struct TempCopyResult {
    std::string name; // the new file; empty on failure
    int error = 0;
    std::string message;               // "Unable to create temporary file" on failure
    std::int64_t position_counter = 0; // bytes written before `cursor`
};

// Writes the whole text (as its flags say) to a new file "koXXXXXX" made by mkstemp (mode
// 0600) in `directory`; when that fails, once more in the current directory.
TempCopyResult create_temp_copy(TextLines& lines, const ReadWriteSettings& settings,
                                const TextFlags& flags, const std::string& directory,
                                ko::storage::Position cursor = {});

// The emergency save of one text: its temporary copy, and the line that reports it,
// "Text saved as \"%-.42s\"" or "Sorry, unable to save file.".
struct EmergencySaveResult {
    std::string name; // empty when the text could not be saved
    std::string report;
};
EmergencySaveResult emergency_save_text(TextLines& lines, const ReadWriteSettings& settings,
                                        const TextFlags& flags, const std::string& directory);

// The crash-signal form of the emergency save: writes the text to a new file made by mkstemp
// from `name_template` (a writable "<dir>/koXXXXXX", filled in place with the name), without
// allocating memory. The caller builds the template at start-up. False when nothing could be
// written; the template then holds no name.
bool emergency_write(char* name_template, TextLines& lines, const ReadWriteSettings& settings,
                     const TextFlags& flags);

} // namespace ko::files
