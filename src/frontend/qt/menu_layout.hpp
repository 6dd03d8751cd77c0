#pragma once
// The menus the frame builds: popups of items that carry command codes (or the frame's own
// IDs), their labels with "&" mnemonics and, after a tab, the key that gives the command.

#include <string>
#include <vector>

#include "keys/menu_model.hpp"

namespace ko::frontend {

// The frame's own IDs (everything else in a menu is an editor command code).
inline constexpr int kIdExit = 142;
inline constexpr int kIdCloseAll = 143;
inline constexpr int kIdTileHorizontal = 207;
inline constexpr int kIdTileVertical = 208;
inline constexpr int kIdCascade = 209;
inline constexpr int kIdArrangeIcons = 210;
inline constexpr int kIdAbout = 211;
inline constexpr int kIdClose = 37; // FILE_Q, handled by the frame as "close the active child"

enum class MenuItemKind { command, separator, recent_files };

struct MenuItemLayout {
    MenuItemKind kind = MenuItemKind::command;
    int id = 0;
    std::string label;      // "&Close\tCtrl+F4": the part after the tab is the key column
    bool checkable = false; // a toggle's item, with a check mark
};

struct MenuPopupLayout {
    std::string title;
    std::vector<MenuItemLayout> items;
    bool window_list = false; // the MDI window list follows the items
};

using MenuBarLayout = std::vector<MenuPopupLayout>;

// The text and hex menus with their fixed labels.
MenuBarLayout text_menu_layout();
MenuBarLayout hex_menu_layout();

// The menu bar of the key tables' menu model (labels with the shortcut texts the key files
// added); the popup with the "&Window" title gets the window list.
MenuBarLayout menu_layout_from(const keys::Menu& menu);

// True for the IDs the frame hands to the engine as the pending menu command.
bool is_engine_menu_command(int id);

} // namespace ko::frontend
