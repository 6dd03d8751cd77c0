#pragma once
// The registry values the windows read and write (window placement, screen font, caret
// sizes, recent files), reached through one small interface so that tests can give the
// windows a registry of their own.

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace ko::frontend {

inline constexpr const char* kKeyFrame = "Software\\kowin\\MDIWindow";
inline constexpr const char* kKeyChild = "Software\\kowin\\ChildWindow";
inline constexpr const char* kKeyScreen = "Software\\kowin\\Screen";
inline constexpr const char* kKeyCursor = "Software\\kowin\\Cursor";
inline constexpr const char* kKeyRecent = "Software\\kowin\\Recent File List";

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

    std::optional<std::uint32_t> read_dword(const std::string& key,
                                            const std::string& name) override;
    std::optional<std::string> read_string(const std::string& key,
                                           const std::string& name) override;
    void write_dword(const std::string& key, const std::string& name, std::uint32_t value) override;
    void write_string(const std::string& key, const std::string& name,
                      const std::string& value) override;
};

// A DWORD value, or the default when it is missing.
std::uint32_t read_dword_or(SettingsPort& settings, const std::string& key, const std::string& name,
                            std::uint32_t fallback);

} // namespace ko::frontend
