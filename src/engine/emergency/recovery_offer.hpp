#pragma once
// Getting back what a stop signal saved. When a file is opened and the emergency log names a
// copy of it that is newer than the file, the user is asked what to do with it: recover it
// (the copy's text in the window, under the file's name and changed, so that saving
// replaces the file), show both (the copy in a second window, ready for the window
// compare), delete it (the copy and its log line) or ignore it. FILE_C walks through all the
// copies still present and offers the old ones for deletion first.

#include <string>

#include "engine/core/dispatch_table.hpp"
#include "files/emergency_log.hpp"

namespace ko::engine {

enum class RecoveryChoice { Recover, Both, Delete, Ignore };

// The question for the copy `entry` of `name`; Esc ignores the copy.
RecoveryChoice ask_recovery(const files::EmergencyEntry& entry, const std::string& name);

// After file `name` was read into the current window: when the emergency log names a newer
// copy of it, asks (or, where nobody can be asked, names the copy on the report service of
// file_commands()) and does what was chosen.
void offer_recovery(const std::string& name);

// Carries out `choice` for the copy `entry` of the file shown in the current window.
void carry_out_recovery(RecoveryChoice choice, const files::EmergencyEntry& entry);

// The copies of the log older than this many days are offered for deletion by FILE_C.
constexpr int kOldCopyDays = 30;

void cmd_file_copies(CommandContext& context); // FILE_C

} // namespace ko::engine
