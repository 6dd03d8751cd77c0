#pragma once
// Temporary copies of a text: for hex mode and for the emergency save.

#include <cstdint>
#include <string>

#include "files/read_settings.hpp"
#include "files/text_lines.hpp"
#include "platform/outcome.hpp"
#include "storage/position.hpp"

namespace ko::files {

// The directory for temporary files: the first of $TMP, $TEMP and $TMPDIR that is set and not
// empty, else "/tmp".
std::string temp_directory();

// On failure the message is "Unable to create temporary file".
struct [[nodiscard]] TempCopyResult : platform::Outcome {
    std::string name;                  // the new file; empty on failure
    std::int64_t position_counter = 0; // bytes written before `cursor`
};

// Writes the whole text (as its flags say) to a new file "koXXXXXX" made by mkstemp (mode
// 0600) in `directory`; when that fails, once more in the current directory.
TempCopyResult create_temp_copy(TextLines& lines, const ReadWriteSettings& settings,
                                const TextFlags& flags, const std::string& directory,
                                ko::storage::Position cursor = {});

} // namespace ko::files
