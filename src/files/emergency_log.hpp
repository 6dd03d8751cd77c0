#pragma once
// The log of emergency copies. When the terminal goes away (a hang-up), the report of the
// emergency save reaches nobody; the copies are therefore also kept in a log file, one line
// per copy, and the next start lists those still present. Opening a file whose copy the log
// names offers the copy back (engine/recovery_offer.hpp).
//
// The log is $XDG_STATE_HOME/kowin/emergency.log, else ~/.local/state/kowin/emergency.log.
//
// A line is the copy's name, a TAB, the original's absolute name, a TAB, the original's
// modification time at the stop ("seconds.nanoseconds", "-" when it did not exist), a TAB,
// the copy's size in bytes, a TAB and the time of the stop ("seconds.nanoseconds"). TAB, line
// feed and backslash inside names are written as "\t", "\n" and "\\". Logs of earlier
// versions hold only the copy's name: such a line is still read, with no original. Fields
// behind the fifth (a later version's) are passed over and kept when the log is rewritten. A
// line that is none of these is skipped, and dropped when the log is rewritten.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ko::files {

// The log's path from the environment; empty when neither XDG_STATE_HOME nor HOME gives an
// absolute directory.
std::string emergency_log_path();

// What the save knows of one copy when it logs it. Plain values and C strings: the crash
// handler fills it without allocating.
struct EmergencyRecord {
    const char* copy = "";     // the copy's name (absolute when the save made it so)
    const char* original = ""; // the text's file name; "" for a text without one
    // Put before a relative `original`; null or "": none.
    const char* original_directory = nullptr;
    bool original_existed = false; // the original's time below is known
    timespec original_mtime{};
    std::uint64_t copy_size = 0;
    timespec stop_time{};
};

// Writes the log line of `record` (with its line feed) into `out`; its length, or 0 when it
// does not fit in `capacity`. A text without a file name (or a relative one without an
// absolute directory) gets the line of the copy's name alone. Signal-safe.
std::size_t format_emergency_line(char* out, std::size_t capacity, const EmergencyRecord& record);

// Appends the line of `record` to the log `log_path`, making the log's directories when they
// are missing. Uses only async-signal-safe calls and no allocation, so that the crash handler
// can call it. False when the line could not be written whole.
bool append_emergency_log(const char* log_path, const EmergencyRecord& record);

// One line of the log as read back.
struct EmergencyEntry {
    std::string copy;
    std::string original; // empty: a line of an earlier version, the original unknown
    std::optional<timespec> original_mtime;
    std::uint64_t copy_size = 0;
    std::optional<timespec> stop_time;
    std::string line; // as it stood in the log, without its line feed
};

// The entry of one line (without its line feed); none for a malformed line.
std::optional<EmergencyEntry> parse_emergency_line(std::string_view line);

// The copies the log names that still exist (regular files), in the order they were logged,
// each once (its last line counts). The log is rewritten to hold only them, and removed when
// none is left, so that a copy the user deleted is not reported again.
std::vector<EmergencyEntry> emergency_copies_present(const std::string& log_path);

// Removes the copy `copy` and its lines from the log (the log goes when it is left empty).
// False when the copy exists and could not be removed.
bool delete_emergency_copy(const std::string& log_path, const std::string& copy);

// When the copy was made: the stop time of the line, else the copy's own modification time.
std::optional<timespec> copy_time(const EmergencyEntry& entry);

// Whether the copy holds a later text than the file `path` has now: the file is gone, or it
// was last changed no later than the stop. A line without an original never is.
bool copy_newer_than_file(const EmergencyEntry& entry, const std::string& path);

// The most recent copy among `entries` of the file `path` (same full name, or the same file
// on disk) that is newer than the file; none when there is none.
std::optional<EmergencyEntry> newer_copy_of(const std::vector<EmergencyEntry>& entries,
                                            const std::string& path);

// "YYYY-MM-DD HH:MM" in local time.
std::string emergency_date_text(const timespec& when);

// The start-up message for those copies ("" when there are none).
std::string emergency_copies_message(const std::vector<EmergencyEntry>& copies);

} // namespace ko::files
