#pragma once
// The hidden files a save writes beside the file it replaces: ".NAME.ko-saving-XXXXXX".
// While a save runs, the program holds a lock on its temporary file; one whose lock is free
// was left by a save that was killed or crashed, and the next save of that file removes it.

#include <string>

namespace ko::files {

// The part of a save's temporary name behind the file's own name.
constexpr const char* kSavingMark = ".ko-saving-";

// The mkstemp template of a save of `target` (a path): ".NAME.ko-saving-XXXXXX" beside it.
std::string save_temporary_template(const std::string& target);
// The template used when that name is too long for the file system: ".ko-saving-XXXXXX".
std::string short_save_temporary_template(const std::string& target);

// Makes a save's temporary file from `name_template` (filled in place) and takes its lock.
// Returns the descriptor, or −1 with errno set.
int open_save_temporary(std::string& name_template);

// Removes the temporary files that earlier saves of `target` left beside it: those of this
// user whose lock is free and which were not written in the last two seconds (the unlocked
// ".NAME.koXXXXXX" of earlier releases: in the last hour). Returns how many were removed.
int remove_stale_save_temporaries(const std::string& target);

} // namespace ko::files
