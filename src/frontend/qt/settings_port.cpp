/*
 * Implements the in-memory SettingsPort: each value sits in one map under "key\name" with the type
 * it was written as. Also provides the read_dword_or helper.
 */
#include "frontend/qt/settings_port.hpp"

namespace ko::frontend {

std::optional<std::uint32_t> MemorySettings::read_dword(const std::string& key,
                                                        const std::string& name) {
    const auto it = values.find(key + "\\" + name);
    // A value written as a string reads as missing here, and read_string does the reverse, so a
    // read never returns the other type's field.
    if (it == values.end() || !it->second.is_dword) return std::nullopt;
    return it->second.dword;
}

std::optional<std::string> MemorySettings::read_string(const std::string& key,
                                                       const std::string& name) {
    const auto it = values.find(key + "\\" + name);
    if (it == values.end() || it->second.is_dword) return std::nullopt;
    return it->second.text;
}

void MemorySettings::write_dword(const std::string& key, const std::string& name,
                                 std::uint32_t value) {
    // Counted per value, so a batch of three through write_values adds 3 to writes and 1 to
    // batches.
    ++writes;
    values[key + "\\" + name] = Value{true, value, {}};
}

void MemorySettings::write_string(const std::string& key, const std::string& name,
                                  const std::string& value) {
    ++writes;
    values[key + "\\" + name] = Value{false, 0, value};
}

std::uint32_t read_dword_or(SettingsPort& settings, const std::string& key, const std::string& name,
                            std::uint32_t fallback) {
    return settings.read_dword(key, name).value_or(fallback);
}

} // namespace ko::frontend
