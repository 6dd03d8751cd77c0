#pragma once
// The registry values the windows read and write (window placement, screen font, caret
// sizes, recent files), reached through one small interface so that tests can give the
// windows a registry of their own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ko::frontend {

inline constexpr const char* kKeyFrame = "Software\\kowin\\MDIWindow";
inline constexpr const char* kKeyChild = "Software\\kowin\\ChildWindow";
inline constexpr const char* kKeyScreen = "Software\\kowin\\Screen";
inline constexpr const char* kKeyCursor = "Software\\kowin\\Cursor";
inline constexpr const char* kKeyRecent = "Software\\kowin\\Recent File List";

// A value of a key: a DWORD or a string.
struct SettingValue {
    std::string name;
    bool is_dword = false;
    std::uint32_t dword = 0;
    std::string text;
};

class SettingsPort {
  public:
    virtual ~SettingsPort() = default;
    virtual std::optional<std::uint32_t> read_dword(const std::string& key,
                                                    const std::string& name) = 0;
    virtual std::optional<std::string> read_string(const std::string& key,
                                                   const std::string& name) = 0;
    // Failures are silent, as every registry write of the program.
    virtual void write_dword(const std::string& key, const std::string& name,
                             std::uint32_t value) = 0;
    virtual void write_string(const std::string& key, const std::string& name,
                              const std::string& value) = 0;
    // Stores several values of one key together: the registry file is written once for them.
    virtual void write_values(const std::string& key, const std::vector<SettingValue>& values) {
        for (const SettingValue& value : values) {
            if (value.is_dword)
                write_dword(key, value.name, value.dword);
            else
                write_string(key, value.name, value.text);
        }
    }
    // Makes the written values durable (the caret dialog writes at once).
    virtual void flush() {}
};

// Values kept in memory: the tests' registry, and the fallback when none is given.
class MemorySettings : public SettingsPort {
  public:
    struct Value {
        bool is_dword = false;
        std::uint32_t dword = 0;
        std::string text;
    };
    std::map<std::string, Value> values; // "key\\name" → value
    int writes = 0;                      // number of writes, so tests can see unchanged values
    int batches = 0;                     // write_values calls

    std::optional<std::uint32_t> read_dword(const std::string& key,
                                            const std::string& name) override;
    std::optional<std::string> read_string(const std::string& key,
                                           const std::string& name) override;
    void write_dword(const std::string& key, const std::string& name, std::uint32_t value) override;
    void write_string(const std::string& key, const std::string& name,
                      const std::string& value) override;
    void write_values(const std::string& key, const std::vector<SettingValue>& values) override {
        ++batches;
        SettingsPort::write_values(key, values);
    }
};

// A DWORD value, or the default when it is missing.
std::uint32_t read_dword_or(SettingsPort& settings, const std::string& key, const std::string& name,
                            std::uint32_t fallback);

} // namespace ko::frontend
