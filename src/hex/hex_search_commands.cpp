// Hex search and replace are not part of this build yet: hex_search_available() keeps the
// three commands out of the hex command table, so these are reached only by mistake.

#include "hex/hex_search_commands.hpp"

namespace ko::hex {

namespace {

bool not_available(HexEditor& hex, const char* name) {
    hex.ui->message(std::string(name) + " is not available in this version");
    hex.ui->beep();
    return false;
}

} // namespace

bool hex_search_available() {
    return false;
}

bool hex_find(HexEditor& hex) {
    return not_available(hex, "FINDSTR");
}

bool hex_replace(HexEditor& hex) {
    return not_available(hex, "REPLSTR");
}

bool hex_find_next(HexEditor& hex) {
    return not_available(hex, "NEXTSTR");
}

} // namespace ko::hex
