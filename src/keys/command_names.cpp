#include "keys/command_names.hpp"

namespace ko::keys {

namespace {
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

int command_code_by_prefix(std::string_view name) {
    // An empty name would be a leading part of every name and bind NPAGE silently.
    if (name.empty()) return 0;
    for (const CommandNameRow& row : command_name_table) {
        if (row.name.size() < name.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < name.size() && same; ++i)
            same = upper(name[i]) == row.name[i];
        if (same) return row.code;
    }
    return 0;
}

std::string_view command_name_of(int code) {
    for (const CommandNameRow& row : command_name_table)
        if (row.code == code) return row.name;
    return {};
}

} // namespace ko::keys
