#pragma once
// The line the terminal shows at the start in place of a menu bar: the function keys that
// open the menus, as the key files bind them.
#include <string>

#include "keys/command_filter.hpp"
#include "keys/key_tables.hpp"

namespace ko::term {

// The function keys of the menus whose commands the editor carries out, within `width`.
std::string start_message(const keys::KeyTables& tables, const keys::CommandTable& table,
                          int width);

} // namespace ko::term
