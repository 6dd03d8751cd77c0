#pragma once
// The text menu and the hex menu of the frame window as plain data, without any toolkit, made
// from the command table's menu places (engine/dispatch_table.hpp) and the frame's own items.
// Item identifiers are command codes (or the frame's own identifiers), so a menu choice and
// a key give the same command. Loading the .key files appends the shortcut text of the
// first key bound to a command ("\tCtrl+k", "\tF3"); the frame only shows the result.
#include <string>
#include <string_view>
#include <vector>

namespace ko::keys {

// Identifiers the frame handles itself, not the engine.
enum FrameMenuId : int {
    MENU_EXIT = 142,
    MENU_CLOSE_ALL = 143,
    MENU_TILE_HORIZONTAL = 207,
    MENU_TILE_VERTICAL = 208,
    MENU_CASCADE = 209,
    MENU_ARRANGE_ICONS = 210,
    MENU_ABOUT = 211,
    MENU_RECENT_FIRST = 1001,
    MENU_RECENT_LAST = 1029,
};

enum class MenuRowKind { popup, end_popup, item, separator };

// One row of a constant menu description; popups nest until their end_popup row.
struct MenuRow {
    MenuRowKind kind;
    int id;                 // command code or frame identifier; 0 for popups and separators
    std::string_view label; // with "&" before the mnemonic letter
    bool checkable = false; // a toggle's item: it carries a check mark
};

struct MenuItem {
    int id = 0;        // 0 for popups and separators
    std::string label; // "&" marks the mnemonic; text after "\t" is the shortcut
    bool separator = false;
    std::vector<MenuItem> submenu; // non-empty (or a recent-files popup) for popups
    bool popup = false;
    bool checkable = false; // a toggle's item: checked while its state is on
};

struct Menu {
    std::vector<MenuItem> popups; // the menu bar: one popup item per title
};

struct MenuModel {
    Menu text; // "TextMenu"
    Menu hex;  // "HexMenu"
};

// Menu item texts are kept within this many characters, shortcut included.
constexpr std::size_t menu_text_limit = 255;

Menu build_menu(const MenuRow* rows, std::size_t count);
MenuModel make_menu_model();

// The first item with that identifier, searching popups depth first; null when none.
MenuItem* find_menu_item(Menu& menu, int id);
const MenuItem* find_menu_item(const Menu& menu, int id);

// Appends "\t" + prefix + key_text to the item with that identifier unless it already
// carries a shortcut; returns true when the text changed.
bool add_shortcut_text(Menu& menu, int id, std::string_view prefix, std::string_view key_text);

// True for the frame's own identifiers (window operations, recent files, exit, about).
bool is_frame_menu_id(int id);

// The identifiers of the toggles' items whose check mark is on now: the command table's rows
// say which state each shows.
std::vector<int> checked_menu_ids();

// Every identifier of the menu that is an editor command (not a frame identifier).
std::vector<int> menu_command_ids(const Menu& menu);

} // namespace ko::keys
