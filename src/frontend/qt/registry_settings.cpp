/*
 * Adapts SettingsPort to the platform registry. Each call passes to the platform functions on the
 * held Registry. write_values converts the batch into RegValue entries, so that the platform
 * receives them in a single call.
 */
#include "frontend/qt/registry_settings.hpp"

namespace ko::frontend {

std::optional<std::uint32_t> RegistrySettings::read_dword(const std::string& key,
                                                          const std::string& name) {
    return platform::read_dword(m_registry, key, name);
}

std::optional<std::string> RegistrySettings::read_string(const std::string& key,
                                                         const std::string& name) {
    const auto data = platform::read_value(m_registry, key, name);
    // A value that exists with another type than REG_SZ reads as missing, so callers fall back to
    // their defaults just as for an absent value.
    if (!data || data->type != platform::REG_SZ) return std::nullopt;
    return data->text;
}

void RegistrySettings::write_dword(const std::string& key, const std::string& name,
                                   std::uint32_t value) {
    platform::write_dword(m_registry, key, name, value); // failures are silent
}

void RegistrySettings::write_string(const std::string& key, const std::string& name,
                                    const std::string& value) {
    platform::write_string(m_registry, key, name, value);
}

void RegistrySettings::write_values(const std::string& key,
                                    const std::vector<SettingValue>& values) {
    std::vector<platform::RegValue> stored;
    stored.reserve(values.size());
    for (const SettingValue& value : values) {
        platform::RegData data;
        // The is_dword flag picks REG_DWORD with the number or REG_SZ with the text; the other
        // field of the RegData keeps its default.
        if (value.is_dword) {
            data.type = platform::REG_DWORD;
            data.number = value.dword;
        } else {
            data.type = platform::REG_SZ;
            data.text = value.text;
        }
        stored.push_back(platform::RegValue{value.name, std::move(data)});
    }
    platform::write_values(m_registry, key, stored);
}

} // namespace ko::frontend
