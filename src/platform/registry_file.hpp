#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ko::platform {

// Value types the program stores; the numbers are those of the registry.
enum RegType : std::uint32_t { REG_NONE = 0, REG_SZ = 1, REG_BINARY = 3, REG_DWORD = 4 };

// Longest string value kept; longer ones in the file are damage and are skipped.
constexpr std::size_t kMaxRegString = 32 * 1024;
// Only this much of the registry file is read; anything behind it is ignored.
constexpr std::size_t kMaxRegFile = 4 * 1024 * 1024;

struct RegData {
    std::uint32_t type = REG_NONE;
    std::string text;         // REG_SZ; never contains a NUL byte
    std::uint32_t number = 0; // REG_DWORD
};

struct RegValue {
    std::string name;
    RegData data;
};

// A key under HKEY_CURRENT_USER, e.g. "Software\kowin\Screen", with its values in the order
// they were first stored. Key paths and value names are compared without regard to case,
// as the registry does.
struct RegKey {
    std::string path;
    std::vector<RegValue> values;
};

struct RegistryImage {
    std::vector<RegKey> keys;
};

// Reads the exported-registry text layout:
//   [HKEY_CURRENT_USER\Software\kowin\Screen]
//   "FaceName"="Courier New"
//   "Show"=dword:00000001
// Lines that do not parse, values outside a HKEY_CURRENT_USER key, types other than strings
// and DWORDs and overlong strings are skipped one by one; the rest is kept.
RegistryImage parse_registry(std::string_view text);

// The text of the registry file for `image`.
std::string format_registry(const RegistryImage& image);

// True when `path` can name a key in the file: not empty, no brackets, no control characters.
bool valid_key_path(std::string_view path);

RegKey* find_key(RegistryImage& image, std::string_view path);
const RegKey* find_key(const RegistryImage& image, std::string_view path);
const RegValue* find_value(const RegKey& key, std::string_view name);

// The key, added at the end when missing.
RegKey& ensure_key(RegistryImage& image, std::string_view path);

// Stores a value under its name, replacing one of the same name.
void set_value(RegKey& key, const RegValue& value);

} // namespace ko::platform
