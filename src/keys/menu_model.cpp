/*
 * Builds the text menu and the hex menu as plain data. menu_rows walks each popup title, gathers
 * the command table's items and the frame's own items placed in that popup, sorts them by slot and
 * emits a flat row list with separators. build_menu then nests those rows into MenuItem trees,
 * using a stack of open submenus. The lookups search those trees depth first, and
 * add_shortcut_text edits their labels in place.
 */
#include "keys/menu_model.hpp"

#include <algorithm>
#include <iterator>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"

namespace ko::keys {

namespace {

using K = MenuRowKind;
using namespace ko::engine;

constexpr MenuRow popup(std::string_view label) {
    return {K::popup, 0, label};
}
constexpr MenuRow end() {
    return {K::end_popup, 0, {}};
}
constexpr MenuRow item(int id, std::string_view label) {
    return {K::item, id, label};
}
constexpr MenuRow separator() {
    return {K::separator, 0, {}};
}

// The popups of the menu bar by MenuPopup, after none.
constexpr std::string_view popup_titles[] = {"",      "&File",  "E&dit",   "Bl&ock", "Form&at",
                                             "M&isc", "Lear&n", "&Window", "&Help"};

// The frame's own items, placed among the commands' items as the command table places those.
struct FrameItem {
    // A popup here gets its end row right after it, so its submenu starts empty.
    MenuRowKind kind; // item, or popup for the recent files (filled at run time)
    int id;
    std::string_view label;
    // An empty place has the zero popup value, which menu_rows never visits, so the item is left
    // out of that menu (Close All and Recent files have no hex place).
    MenuPlace text;
    MenuPlace hex;
};

using P = MenuPopup;
constexpr FrameItem frame_items[] = {
    {K::popup, 0, "R&ecent files", {P::file, 401}, {}},
    {K::item, MENU_EXIT, "E&xit\tAlt+F4", {P::file, 501}, {P::file, 301}},
    {K::item, MENU_CASCADE, "&Cascade\tShift+F5", {P::window, 101}, {P::window, 101}},
    {K::item, MENU_TILE_HORIZONTAL, "Tile &Horizontally", {P::window, 102}, {P::window, 102}},
    {K::item, MENU_TILE_VERTICAL, "Tile &Vertically", {P::window, 103}, {P::window, 103}},
    {K::item, MENU_ARRANGE_ICONS, "Arrange &Icons", {P::window, 104}, {P::window, 104}},
    {K::item, MENU_CLOSE_ALL, "Close &All", {P::window, 105}, {}},
    {K::item, MENU_ABOUT, "&About ko ...", {P::help, 102}, {P::help, 102}},
};

struct Placed {
    int slot;
    MenuRow row;
};

// The menu rows of the text menu or the hex menu, made from the command table and the frame's
// items: each popup's items by slot, a separator between two hundreds.
std::vector<MenuRow> menu_rows(bool hex) {
    std::vector<MenuRow> rows;
    // Starts at 1: index 0 is the "none" popup, which has no title.
    for (std::size_t p = 1; p < std::size(popup_titles); ++p) {
        const auto which = static_cast<MenuPopup>(p);
        std::vector<Placed> items;
        for (const CommandRow& command : all_command_rows()) {
            const MenuPlace& place = hex ? command.hex_menu : command.menu;
            if (place.popup != which) continue;
            // A hex place without its own label takes the text menu's label, then an empty one.
            const char* label = place.label ? place.label : command.menu.label;
            MenuRow row = item(command.code, label ? label : "");
            row.checkable = command.checked != nullptr;
            items.push_back({place.slot, row});
        }
        for (const FrameItem& f : frame_items) {
            const MenuPlace& place = hex ? f.hex : f.text;
            if (place.popup == which) items.push_back({place.slot, {f.kind, f.id, f.label}});
        }
        // A popup with no items gets no title row at all.
        if (items.empty()) continue;
        // Stable, so items with the same slot keep their gathering order: commands in table order,
        // then frame items.
        std::stable_sort(items.begin(), items.end(),
                         [](const Placed& a, const Placed& b) { return a.slot < b.slot; });
        rows.push_back(popup(popup_titles[p]));
        for (std::size_t i = 0; i < items.size(); ++i) {
            // Only a change in the hundreds makes a group: in the text File popup, Recent files
            // (401) and Exit (501) give 4 and 5, so a separator goes between them, while 101 and
            // 102 share a group.
            if (i > 0 && items[i].slot / 100 != items[i - 1].slot / 100)
                rows.push_back(separator());
            rows.push_back(items[i].row);
            if (items[i].row.kind == K::popup) rows.push_back(end());
        }
        rows.push_back(end());
    }
    return rows;
}

bool is_frame_id(int id) {
    // The range 207 to 211 covers Tile Horizontally, Tile Vertically, Cascade, Arrange Icons and
    // About, so those enum values must stay contiguous.
    return id == MENU_EXIT || id == MENU_CLOSE_ALL ||
           (id >= MENU_TILE_HORIZONTAL && id <= MENU_ABOUT) ||
           (id >= MENU_RECENT_FIRST && id <= MENU_RECENT_LAST);
}

MenuItem* find_in(std::vector<MenuItem>& items, int id) {
    for (MenuItem& it : items) {
        // Popups and separators carry id 0, so only real items match, and popup labels are
        // searched through instead.
        if (!it.popup && !it.separator && it.id == id) return &it;
        if (it.popup)
            if (MenuItem* found = find_in(it.submenu, id)) return found;
    }
    return nullptr;
}

void collect_ids(const std::vector<MenuItem>& items, std::vector<int>& out) {
    for (const MenuItem& it : items) {
        if (it.popup)
            collect_ids(it.submenu, out);
        else if (!it.separator && !is_frame_id(it.id))
            out.push_back(it.id);
    }
}

} // namespace

Menu build_menu(const MenuRow* rows, std::size_t count) {
    Menu menu;
    // The path of open popups, as indexes from the menu bar down.
    std::vector<std::vector<MenuItem>*> open{&menu.popups};
    for (std::size_t i = 0; i < count; ++i) {
        const MenuRow& row = rows[i];
        std::vector<MenuItem>& into = *open.back();
        switch (row.kind) {
        case K::popup: {
            MenuItem p;
            p.label = std::string(row.label);
            p.popup = true;
            into.push_back(std::move(p));
            open.push_back(&into.back().submenu);
            break;
        }
        case K::end_popup:
            // An unmatched end row never pops the menu bar itself. Popups still open when the rows
            // run out are simply closed.
            if (open.size() > 1) open.pop_back();
            break;
        case K::item: {
            MenuItem it;
            it.id = row.id;
            it.label = std::string(row.label);
            it.checkable = row.checkable;
            into.push_back(std::move(it));
            break;
        }
        case K::separator: {
            MenuItem s;
            s.separator = true;
            into.push_back(std::move(s));
            break;
        }
        }
    }
    return menu;
}

MenuModel make_menu_model() {
    const std::vector<MenuRow> text = menu_rows(false);
    const std::vector<MenuRow> hex = menu_rows(true);
    return {build_menu(text.data(), text.size()), build_menu(hex.data(), hex.size())};
}

MenuItem* find_menu_item(Menu& menu, int id) {
    return find_in(menu.popups, id);
}

const MenuItem* find_menu_item(const Menu& menu, int id) {
    return find_in(const_cast<std::vector<MenuItem>&>(menu.popups), id);
}

bool add_shortcut_text(Menu& menu, int id, std::string_view prefix, std::string_view key_text) {
    MenuItem* it = find_menu_item(menu, id);
    // An item that already has a tab keeps its shortcut, so the first key bound to a command wins.
    if (!it || it->label.find('\t') != std::string::npos) return false;
    std::string text = it->label;
    text += '\t';
    text += prefix;
    text += key_text;
    // The cut may shorten the key text, which counts toward the limit.
    if (text.size() > menu_text_limit) text.resize(menu_text_limit);
    it->label = std::move(text);
    return true;
}

bool is_frame_menu_id(int id) {
    return is_frame_id(id);
}

// Calls each toggle's state function at this moment, so the list is only current until the state
// changes.
std::vector<int> checked_menu_ids() {
    std::vector<int> ids;
    for (const CommandRow& command : all_command_rows())
        if (command.checked && command.checked()) ids.push_back(command.code);
    return ids;
}

// Walks popups recursively and skips separators and frame identifiers, so only engine command
// codes remain.
std::vector<int> menu_command_ids(const Menu& menu) {
    std::vector<int> ids;
    collect_ids(menu.popups, ids);
    return ids;
}

} // namespace ko::keys
