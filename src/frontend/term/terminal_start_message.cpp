#include "frontend/term/terminal_start_message.hpp"

#include "engine/command_codes.hpp"
#include "engine/dispatch_table.hpp"
#include "keys/key_codes.hpp"

namespace ko::term {

// The start message: the function keys that open the menus, as the key files bind them and
// only for menus whose commands the editor carries out; a name that does not fit is left out.
std::string start_message(const keys::KeyTables& tables, const keys::CommandTable& table,
                          int width) {
    struct Menu {
        int command;
        const char* label;
        int needs; // the command that must work for the key to be named; 0: any of its group
    };
    // The printer group is named only once printing itself works, not for its wrap toggle.
    static constexpr Menu kMenus[] = {
        {engine::PRINT, "print", engine::PRINT_P},
        {engine::FILE, "file", 0},
        {engine::BLOCK, "block", 0},
        {engine::FORMAT, "format", 0},
        {engine::MISC, "misc", 0},
        {engine::LEARN, "learn", 0},
        {engine::WINDOW, "window", 0},
        {engine::WINDOW_P, "previous window", 0},
        // Named last: on a narrow screen the menus come first.
        {engine::HELP, "help", 0},
    };
    const auto works = [&](int command) {
        const engine::CommandRow* row = engine::find_command(command);
        if (row && row->handler) return true;
        // A group works when one of its second keys gives a command the editor carries out.
        for (const keys::CommandEntry& entry : table.entries) {
            if (entry.command != command || entry.second_key == 0) continue;
            const engine::CommandRow* result = engine::find_command(entry.result);
            if (result && result->handler) return true;
        }
        return false;
    };
    std::string text;
    for (const Menu& menu : kMenus) {
        if (!works(menu.needs ? menu.needs : menu.command)) continue;
        for (const keys::KeyDefinition& d : tables.definitions) {
            if (d.command != menu.command || d.keys.size() != 1) continue;
            const int key = d.keys[0];
            if (key < keys::KEY_F1 || key > keys::KEY_F24) continue;
            std::string item(1, 'F');
            item += std::to_string(key - keys::KEY_F0);
            item += ' ';
            item += menu.label;
            if (static_cast<int>(text.size() + item.size() + 2) > width) break;
            if (!text.empty()) text += "  ";
            text += item;
            break;
        }
    }
    return text;
}

} // namespace ko::term
