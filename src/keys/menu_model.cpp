#include "keys/menu_model.hpp"

#include <iterator>

#include "engine/core/command_codes.hpp"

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

constexpr MenuRow text_menu_rows[] = {
    popup("&File"),
    item(WINDOW_N, "&New ..."),
    item(FILE_P, "&Open ..."),
    item(FILE_R, "&Reload"),
    item(FILE_Q, "&Close\tCtrl+F4"),
    item(FILE_D, "&Delete ..."),
    separator(),
    item(FILE_S, "&Save"),
    item(FILE_W, "Save &As ..."),
    item(FILE_A, "Append &To ..."),
    separator(),
    item(PRINT_S, "Print set&up ..."),
    item(PRINT_F, "Print &Font ..."),
    item(PRINT_W, "Print &Wrap"),
    item(PRINT_P, "&Print..."),
    separator(),
    popup("R&ecent files"),
    end(), // filled at run time
    separator(),
    item(FILE_C, "Reco&ver copies ..."),
    item(MENU_EXIT, "E&xit\tAlt+F4"),
    end(),
    popup("E&dit"),
    item(MISC_U, "&Undo"),
    item(MISC_D, "Un&do line"),
    item(MISC_R, "&Redo"),
    item(MISC_E, "R&edo line"),
    separator(),
    item(CUTCLIP, "Cu&t"),
    item(COPYCLIP, "&Copy"),
    item(PASTECLIP, "&Paste"),
    item(DELLINE, "Delete &Line"),
    separator(),
    item(FINDSTR, "&Find ..."),
    item(REPLSTR, "Repl&ace ...\tCtrl+H"),
    item(NEXTSTR, "&Next"),
    end(),
    popup("Bl&ock"),
    item(BLOCK_B, "&Begin"),
    item(BLOCK_E, "&End"),
    item(BLOCK_L, "Block &Line"),
    item(BLOCK_ALL, "Selec&t all"),
    item(BLOCK_U, "&Unset"),
    separator(),
    item(BLOCK_Y, "&Delete"),
    item(BLOCK_C, "&Copy"),
    item(BLOCK_M, "&Move"),
    item(WINDOW_T, "Tra&nsfert"),
    item(BLOCK_F, "&Flip case"),
    item(BLOCK_I, "F&ill with character ..."),
    item(BLOCK_P, "U&pper case"),
    item(BLOCK_O, "L&ower case"),
    item(BLOCK_H, "&Shift"),
    item(GOTO_BLOCK, "&Goto"),
    separator(),
    item(BLOCK_W, "&Wrap"),
    item(BLOCK_T, "Persist"),
    separator(),
    item(BLOCK_R, "&Read ..."),
    item(BLOCK_S, "Save &As ..."),
    item(BLOCK_A, "Append &To ..."),
    end(),
    popup("Form&at"),
    item(FORMAT_I, "Auto &Indent"),
    item(FORMAT_U, "&Unicode"),
    item(FORMAT_8, "UTF-&8 text"),
    item(FORMAT_T, "&Tab size ..."),
    item(FORMAT_L, "Last &Column ..."),
    item(FORMAT_C, "&Match case"),
    item(FORMAT_H, "&Hex edit"),
    item(FORMAT_F, "Screen &Font ..."),
    item(FORMAT_CUR, "&Cursor size ..."),
    end(),
    popup("M&isc"),
    item(MISC_L, "Goto l&ast changed line"),
    item(MISC_G, "Goto &Line ..."),
    item(MISC_C, "Goto &Column ..."),
    item(MISC_P, "Goto &Page ..."),
    item(MISC_M, "&Matching character"),
    item(MISC_N, "Show page &Number"),
    separator(),
    item(CODE, "&Enter code ..."),
    item(SHELL, "S&hell"),
    item(TABCHAR, "&Tab character"),
    item(MARK_SET, "&Set marker"),
    item(MARK_GO, "&Goto marker"),
    end(),
    popup("Lear&n"),
    item(LEARN_B, "&Begin"),
    item(LEARN_E, "&End"),
    item(LEARN_X, "E&xecute once"),
    item(LEARN_BLOCK, "Execute bl&ock"),
    item(LEARN_FILE, "Execute &File"),
    separator(),
    item(LEARN_R, "&Read ..."),
    item(LEARN_W, "Save &As ..."),
    end(),
    popup("&Window"),
    item(MENU_CASCADE, "&Cascade\tShift+F5"),
    item(MENU_TILE_HORIZONTAL, "Tile &Horizontally"),
    item(MENU_TILE_VERTICAL, "Tile &Vertically"),
    item(MENU_ARRANGE_ICONS, "Arrange &Icons"),
    item(MENU_CLOSE_ALL, "Close &All"),
    separator(),
    item(WINDOW_C, "C&ompare"),
    item(WINDOW_P, "&Previous window"),
    item(SWITCH_WINDOW_L, "Ignore &Leading spaces"),
    item(SWITCH_WINDOW_I, "Ignore &Trailing spaces"),
    item(SWITCH_WINDOW_G, "Ignore a&ll spaces"),
    item(SWITCH_WINDOW_E, "Ignore &empty lines"),
    end(),
    popup("&Help"),
    item(HELP, "&Contents..."),
    item(MENU_ABOUT, "&About ko ..."),
    end(),
};

// The hex editor's group-size commands have codes but no names.
constexpr int group_byte = 68, group_word = 69, group_dword = 70, group_qword = 71;

constexpr MenuRow hex_menu_rows[] = {
    popup("&File"),
    item(FILE_P, "&Open ..."),
    item(FILE_Q, "&Close\tCtrl+F4"),
    separator(),
    item(FILE_S, "&Save"),
    separator(),
    item(MENU_EXIT, "E&xit\tAlt+F4"),
    end(),
    popup("E&dit"),
    item(MISC_U, "&Undo"),
    item(MISC_R, "&Redo"),
    item(INSREPL, "&Insert mode\tIns"),
    separator(),
    item(FINDSTR, "&Find ..."),
    item(REPLSTR, "Repl&ace ...\tCtrl+H"),
    item(NEXTSTR, "&Next"),
    end(),
    popup("Bl&ock"),
    item(BLOCK_B, "&Begin"),
    item(BLOCK_E, "&End"),
    item(BLOCK_U, "&Unset"),
    separator(),
    item(BLOCK_Y, "&Delete"),
    item(BLOCK_C, "&Copy"),
    separator(),
    item(BLOCK_R, "&Read ..."),
    item(BLOCK_S, "Save &As ..."),
    item(BLOCK_A, "Append &To ..."),
    end(),
    popup("Form&at"),
    item(group_byte, "Group by &Byte"),
    item(group_word, "Group by &Word"),
    item(group_dword, "Group by &Double word"),
    item(group_qword, "Group by &Quad word"),
    separator(),
    item(FORMAT_F, "Screen &Font ..."),
    item(FORMAT_CUR, "&Cursor size ..."),
    end(),
    popup("M&isc"),
    item(MISC_L, "Goto &Last changed byte"),
    item(MISC_G, "&Goto block"),
    item(MISC_B, "Goto &Byte"),
    separator(),
    item(SHELL, "S&hell"),
    item(MARK_SET, "&Set marker"),
    item(MARK_GO, "&Goto marker"),
    end(),
    popup("&Window"),
    item(MENU_CASCADE, "&Cascade\tShift+F5"),
    item(MENU_TILE_HORIZONTAL, "Tile &Horizontally"),
    item(MENU_TILE_VERTICAL, "Tile &Vertically"),
    item(MENU_ARRANGE_ICONS, "Arrange &Icons"),
    end(),
    popup("&Help"),
    item(HELP, "&Contents..."),
    item(MENU_ABOUT, "&About ko ..."),
    end(),
};

bool is_frame_id(int id) {
    return id == MENU_EXIT || id == MENU_CLOSE_ALL ||
           (id >= MENU_TILE_HORIZONTAL && id <= MENU_ABOUT) ||
           (id >= MENU_RECENT_FIRST && id <= MENU_RECENT_LAST);
}

MenuItem* find_in(std::vector<MenuItem>& items, int id) {
    for (MenuItem& it : items) {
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
            if (open.size() > 1) open.pop_back();
            break;
        case K::item: {
            MenuItem it;
            it.id = row.id;
            it.label = std::string(row.label);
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
    return {build_menu(text_menu_rows, std::size(text_menu_rows)),
            build_menu(hex_menu_rows, std::size(hex_menu_rows))};
}

MenuItem* find_menu_item(Menu& menu, int id) {
    return find_in(menu.popups, id);
}

const MenuItem* find_menu_item(const Menu& menu, int id) {
    return find_in(const_cast<std::vector<MenuItem>&>(menu.popups), id);
}

bool add_shortcut_text(Menu& menu, int id, std::string_view prefix, std::string_view key_text) {
    MenuItem* it = find_menu_item(menu, id);
    if (!it || it->label.find('\t') != std::string::npos) return false;
    std::string text = it->label;
    text += '\t';
    text += prefix;
    text += key_text;
    if (text.size() > menu_text_limit) text.resize(menu_text_limit);
    it->label = std::move(text);
    return true;
}

std::vector<int> menu_command_ids(const Menu& menu) {
    std::vector<int> ids;
    collect_ids(menu.popups, ids);
    return ids;
}

} // namespace ko::keys
