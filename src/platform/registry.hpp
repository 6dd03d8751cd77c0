#pragma once
#include "platform/file_lock.hpp"
#include "platform/registry_file.hpp"

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace ko::platform {

// The program's registry: keys and values under HKEY_CURRENT_USER, kept in one text file,
// $XDG_CONFIG_HOME/kowin/registry (default ~/.config/kowin/registry). Every failure is
// silent to the user: a missing or damaged value leaves the caller's default in force, and
// a failed write only shows in the returned status.

// Identity of the registry file as last read, so that a read notices another program's write.
struct RegFileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

struct Registry {
    std::string file;    // the registry file; empty: values live only for this run
    RegistryImage image; // keys and values as last read or written
    RegFileStamp stamp;
    bool loaded = false;
    // How long a write waits for another program's lock on the file; when it stays held,
    // the value lasts only for this run.
    int lock_wait_ms = kFileLockWaitMs;
};

// $XDG_CONFIG_HOME/kowin/registry, or $HOME/.config/kowin/registry; "" when neither variable
// gives an absolute directory.
std::string registry_file_path();

// A registry on the file of registry_file_path(), or on `file` (tests use a temporary one).
Registry open_registry();
Registry open_registry(std::string file);

// Creates the key when it does not exist. True when it is in the file.
bool create_key(Registry& reg, std::string_view key);
// Creates the keys that do not exist, in their order, with a single rewrite of the file.
// True when all of them are in the file.
bool create_keys(Registry& reg, std::span<const std::string_view> keys);

// The value, or none when the key or the value is missing (or was damaged in the file).
std::optional<RegData> read_value(Registry& reg, std::string_view key, std::string_view name);

// Stores a REG_SZ (cut at its first NUL byte) or a REG_DWORD value, creating the key when
// missing; other types are never written. True when the value is in the file.
bool write_value(Registry& reg, std::string_view key, std::string_view name, const RegData& data);

// Stores several values of one key with a single rewrite of the file.
bool write_values(Registry& reg, std::string_view key, std::span<const RegValue> values);

// Typed reads: the fallback when the value is missing or has another type.
std::uint32_t read_dword(Registry& reg, std::string_view key, std::string_view name,
                         std::uint32_t fallback);
std::optional<std::uint32_t> read_dword(Registry& reg, std::string_view key, std::string_view name);
std::string read_string(Registry& reg, std::string_view key, std::string_view name,
                        std::string_view fallback);

bool write_dword(Registry& reg, std::string_view key, std::string_view name, std::uint32_t value);
bool write_string(Registry& reg, std::string_view key, std::string_view name,
                  std::string_view value);

} // namespace ko::platform
