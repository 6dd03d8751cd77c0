/*
 * Turns the key tables' menu model into the frame's menu-bar layout. Each popup becomes a
 * MenuPopupLayout, and each of its items becomes a separator, a recent-files placeholder (any item
 * with a submenu) or a command keeping its id, label and checkable flag. The text and hex bars
 * differ only in which half of the model they read.
 */
#include "frontend/qt/menu_layout.hpp"

#include "engine/core/dispatch_table.hpp"

namespace ko::frontend {
namespace {

MenuItemLayout separator() {
    return {MenuItemKind::separator, 0, {}};
}

} // namespace

MenuBarLayout text_menu_layout() {
    return menu_layout_from(keys::make_menu_model().text);
}

MenuBarLayout hex_menu_layout() {
    return menu_layout_from(keys::make_menu_model().hex);
}

MenuBarLayout menu_layout_from(const keys::Menu& menu) {
    MenuBarLayout bar;
    for (const keys::MenuItem& popup : menu.popups) {
        // Only a popup whose title equals "&Window" exactly gets the MDI window list.
        MenuPopupLayout p{popup.label, {}, popup.label == "&Window"};
        for (const keys::MenuItem& item : popup.submenu) {
            if (item.separator)
                p.items.push_back(separator());
            else if (item.popup)
                p.items.push_back({MenuItemKind::recent_files, 0, item.label});
            else
                p.items.push_back({MenuItemKind::command, item.id, item.label, item.checkable});
        }
        bar.push_back(std::move(p));
    }
    return bar;
}

bool is_engine_menu_command(int id) {
    // Close is the frame's: it closes the active child window (the text's own FILE_Q asks).
    return id != kIdClose && !keys::is_frame_menu_id(id) && engine::find_any_command(id) != nullptr;
}

} // namespace ko::frontend
