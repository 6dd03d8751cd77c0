#pragma once
// The list of recently edited files under "Recent File List": at most 29 names, most recent
// first. File names are compared exactly (case-sensitive file systems).

#include <string>
#include <vector>

#include "frontend/qt/settings_port.hpp"

namespace ko::frontend {

inline constexpr int kMaxRecentFiles = 29;
inline constexpr int kFirstRecentId = 1001; // item n of the submenu has ID 1000 + n

// The stored names in order (missing "File%d" values are skipped).
std::vector<std::string> load_recent_files(SettingsPort& settings);

// Puts `name` first; writes only the values that changed.
void remember_recent_file(SettingsPort& settings, const std::string& name);

// The menu text of item n (1-based): "%2d %s" with "&" before the number's last digit, and
// every "&" of the name doubled so that it shows as itself.
std::string recent_item_text(int n, const std::string& name);

} // namespace ko::frontend
