/*
 * Keeps the recent-files list as numbered "File1", "File2"… string values plus a "FileCount" DWORD
 * under the recent key, all through a SettingsPort. Loading reads the capped count and then each
 * numbered name. Remembering rebuilds the list with the new name first and sends back only the
 * values that differ, in one write_values batch. recent_item_text turns one entry into its menu
 * text.
 */
#include "frontend/qt/recent_files.hpp"

#include <algorithm>
#include <cstdio>

namespace ko::frontend {
namespace {

std::string value_name(int n) {
    return "File" + std::to_string(n);
}

int stored_count(SettingsPort& settings) {
    const auto count = settings.read_dword(kKeyRecent, "FileCount").value_or(0);
    // A larger stored count, as from a damaged value, is cut to 29, so no loop reads past File29.
    return static_cast<int>(std::min<std::uint32_t>(count, kMaxRecentFiles));
}

} // namespace

std::vector<std::string> load_recent_files(SettingsPort& settings) {
    std::vector<std::string> names;
    const int count = stored_count(settings);
    for (int n = 1; n <= count; ++n) {
        if (auto name = settings.read_string(kKeyRecent, value_name(n))) {
            names.push_back(std::move(*name));
        }
    }
    return names;
}

void remember_recent_file(SettingsPort& settings, const std::string& name) {
    const auto old_count = settings.read_dword(kKeyRecent, "FileCount");
    const int count = stored_count(settings);
    std::vector<std::optional<std::string>> old(static_cast<std::size_t>(count) + 1);
    std::vector<std::string> fresh{name};
    for (int n = 1; n <= count; ++n) {
        old[static_cast<std::size_t>(n)] = settings.read_string(kKeyRecent, value_name(n));
        const auto& stored = old[static_cast<std::size_t>(n)];
        // A missing value is dropped and the earlier place of `name` is skipped, so it appears
        // once; e.g. old a, b, c with name b gives b, a, c.
        if (!stored || *stored == name) continue;
        if (static_cast<int>(fresh.size()) < kMaxRecentFiles) fresh.push_back(*stored);
    }
    // Only the changed values are written, all at once: a full list that shifts changes every
    // one of them, and each separate write would rewrite the registry file.
    std::vector<SettingValue> changes;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const int n = static_cast<int>(i) + 1;
        const bool same = n <= count && old[static_cast<std::size_t>(n)] &&
                          *old[static_cast<std::size_t>(n)] == fresh[i];
        if (!same) changes.push_back(SettingValue{value_name(n), false, 0, fresh[i]});
    }
    const auto new_count = static_cast<std::uint32_t>(fresh.size());
    // A count that is missing or differs is written; an unchanged count is left alone.
    if (!old_count || *old_count != new_count)
        changes.push_back(SettingValue{"FileCount", true, new_count, {}});
    if (!changes.empty()) settings.write_values(kKeyRecent, changes);
}

std::string recent_item_text(int n, const std::string& name) {
    char number[8];
    std::snprintf(number, sizeof number, "%2d", n);
    std::string text(number);
    // For n = 3 "%2d" gives " 3" and this makes " &3"; for n = 12 it makes "1&2", so the last
    // digit is always the mnemonic.
    text.insert(text.size() - 1, "&");
    text += ' ';
    for (const char c : name) {
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

} // namespace ko::frontend
