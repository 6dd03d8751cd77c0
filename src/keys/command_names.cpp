#include "keys/command_names.hpp"

#include "engine/core/dispatch_table.hpp"

namespace ko::keys {

namespace {
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

int command_code_by_prefix(std::string_view name) {
    // An empty name would be a leading part of every name and bind NPAGE silently.
    if (name.empty()) return 0;
    for (const ko::engine::CommandRow& row : ko::engine::command_rows()) {
        const std::string_view row_name = row.name;
        if (row_name.size() < name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = upper(name[i]) == row_name[i];
        if (same) return row.code;
    }
    return 0;
}

std::string_view command_name_of(int code) {
    if (const ko::engine::CommandRow* row = ko::engine::find_command(code)) return row->name;
    return {};
}

} // namespace ko::keys
