#pragma once
// The settings store "ko.cfg" on disk: where it lies, the two phases of reading at start-up,
// the look-up of one file's record, and the update at exit. Failures are silent for the user
// (a store that cannot be read is ignored, one that cannot be written is left as it was);
// the status codes tell the caller what happened.
//
// Reading opens the store read-only. Writing takes an exclusive flock on the store, reads it
// again under the lock, and replaces it by a complete new image written to a temporary file in
// the same directory (fsync, rename), so two editors ending together both keep their records
// and a crash or a full disk never leaves a half-written store.

#include <cstdint>
#include <string>
#include <string_view>

#include "files/file_list.hpp"
#include "files/settings_store_format.hpp"
#include "platform/file_lock.hpp"

namespace ko::files {

enum class [[nodiscard]] StoreStatus{
    ok,     // read or written (for a look-up: the record was found)
    absent, // no store, not a store, or (for a look-up) no record of that name
    failed, // the store could not be opened, locked or written
};

constexpr const char* kStoreFileName = "ko.cfg";
// How long a writer waits for another one's lock before it gives up.
constexpr int kStoreLockWaitMs = platform::kFileLockWaitMs;

// The store's path in the directory `ko_cfg` (the value of KO_CFG; null or empty: the current
// directory), joined with one "/".
std::string settings_store_path(const char* ko_cfg);
// The same for the KO_CFG of the environment.
std::string settings_store_path_from_environment();
// The store is used when changes are allowed or the option v+ was given, never in hex mode.
bool settings_store_used(bool edit_allowed, bool view_with_store, bool hex_mode);

// Phase 1 (before the arguments): header settings, learn items and history into `settings`;
// fields the store lacks or breaks keep the caller's values (see ParsedStore).
// `damaged`, when given, is set when damaged records had to be skipped.
StoreStatus read_settings_phase1(const std::string& store_path, StoreSettings& settings,
                                 bool* damaged = nullptr);

// The notice shown once at start-up when the store was damaged.
std::string damaged_store_notice(const std::string& store_path);

// Phase 2 (after the arguments): every file-list entry with a record takes its view, block and
// markers from it (last change untouched) and loses kStateOpened and kStateOnDisk; the first
// record of a name counts. The engine then takes entry 0's values as the current ones.
StoreStatus read_settings_phase2(const std::string& store_path, FileList& list);

// The look-up when a file is opened: copies the first record of entry.name into the entry as in
// phase 2. ok when a record was found (the engine then takes the entry's view as current).
StoreStatus read_file_settings(const std::string& store_path, FileEntry& entry);

// Enters a name as enter_name(list, name, current, true); a new entry then takes its record from
// the store at `store_path` (none when the path is empty) and gets kStateOpened. Returns true
// when a record was restored.
bool enter_name_with_settings(const std::string& store_path, FileList& list, std::string_view name,
                              const FilePositions& current);

// Writes the store: records of the entries with kStateStored are updated or appended with the
// time `now` (seconds since 1970), other records stay (the whole store is read, however
// large, and only records no reader reaches are dropped, see build_settings_store); the header is
// filled from `settings` when the list holds a name; learn items and history follow. A damaged or
// foreign store is replaced by a fresh one. An existing store that is not writable is left alone
// (failed), and so is one whose lock another process holds for longer than `lock_wait_ms`.
StoreStatus write_settings_store(const std::string& store_path, const StoreSettings& settings,
                                 const FileList& list, std::uint32_t now,
                                 int lock_wait_ms = kStoreLockWaitMs);

} // namespace ko::files
