/*
 * A SettingsPort whose reads and writes go to a platform::Registry under the key and value names
 * given.
 */
#pragma once
// The windows' registry values kept in the program's registry file.

#include "frontend/qt/settings_port.hpp"
#include "platform/registry.hpp"

namespace ko::frontend {

class RegistrySettings : public SettingsPort {
  public:
    explicit RegistrySettings(platform::Registry& registry) : m_registry(registry) {}
    std::optional<std::uint32_t> read_dword(const std::string& key,
                                            const std::string& name) override;
    std::optional<std::string> read_string(const std::string& key,
                                           const std::string& name) override;
    void write_dword(const std::string& key, const std::string& name, std::uint32_t value) override;
    void write_string(const std::string& key, const std::string& name,
                      const std::string& value) override;
    // Overrides the base loop so that a batch reaches the registry as one write instead of one per
    // value.
    void write_values(const std::string& key, const std::vector<SettingValue>& values) override;

  private:
    // Referenced, not owned: the registry must outlive this object, since every call uses it.
    platform::Registry& m_registry;
};

} // namespace ko::frontend
