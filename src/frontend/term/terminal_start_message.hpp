#pragma once
// The line the terminal shows whenever the message line has no message, in place of a menu
// bar: how to get help, quit and save, and the function keys that open the menus, as the
// key files bind them.
#include <string>

#include "keys/command_filter.hpp"
#include "keys/key_tables.hpp"

namespace ko::term {

// The keys of help, quitting, saving and the menus whose commands the editor carries out,
// fitted to `width`: shorter names and single spaces before an entry is left out, and help
// and quitting are the last to go.
std::string start_message(const keys::KeyTables& tables, const keys::CommandTable& table,
                          int width);

} // namespace ko::term
