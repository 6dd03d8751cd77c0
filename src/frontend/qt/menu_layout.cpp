#include "frontend/qt/menu_layout.hpp"

#include <algorithm>
#include <array>

namespace ko::frontend {
namespace {

MenuItemLayout item(int id, const char* label) {
    return {MenuItemKind::command, id, label};
}
MenuItemLayout separator() {
    return {MenuItemKind::separator, 0, {}};
}

// Every menu ID that is an editor command rather than a window operation of the frame.
constexpr std::array<int, 81> engine_menu_commands = {
    95, 39, 38,  40,  41, 35, 33,  34, 145, 146, 147, 148, 28,  152, 151, 153, 101, 99, 100, 45, 24,
    25, 26, 21,  43,  44, 55, 141, 56, 46,  47,  97,  51,  54,  52,  53,  58,  155, 57, 59,  50, 48,
    49, 61, 137, 62,  67, 63, 149, 66, 68,  69,  70,  71,  150, 74,  75,  76,  77,  73, 78,  79, 10,
    98, 29, 117, 127, 81, 82, 83,  84, 85,  87,  86,  96,  94,  139, 140, 156, 157, 30,
};

MenuPopupLayout window_popup(bool text) {
    MenuPopupLayout p{
        "&Window",
        {item(kIdCascade, "&Cascade\tShift+F5"), item(kIdTileHorizontal, "Tile &Horizontally"),
         item(kIdTileVertical, "Tile &Vertically"), item(kIdArrangeIcons, "Arrange &Icons")},
        true};
    if (text) {
        p.items.push_back(item(kIdCloseAll, "Close &All"));
        p.items.push_back(separator());
        p.items.push_back(item(96, "C&ompare"));
        p.items.push_back(item(94, "&Previous window"));
        p.items.push_back(item(139, "Ignore &Leading spaces"));
        p.items.push_back(item(140, "Ignore &Trailing spaces"));
        p.items.push_back(item(156, "Ignore a&ll spaces"));
        p.items.push_back(item(157, "Ignore &empty lines"));
    }
    return p;
}

MenuPopupLayout help_popup() {
    return {"&Help", {item(30, "&Contents..."), item(kIdAbout, "&About ko ...")}, false};
}

} // namespace

MenuBarLayout text_menu_layout() {
    MenuBarLayout bar;
    bar.push_back({"&File",
                   {item(95, "&New ..."),
                    item(38, "&Open ..."),
                    item(40, "&Reload"),
                    item(kIdClose, "&Close\tCtrl+F4"),
                    item(41, "&Delete ..."),
                    separator(),
                    item(35, "&Save"),
                    item(33, "Save &As ..."),
                    item(34, "Append &To ..."),
                    separator(),
                    item(146, "Print set&up ..."),
                    item(147, "Print &Font ..."),
                    item(148, "Print &Wrap"),
                    item(145, "&Print..."),
                    separator(),
                    {MenuItemKind::recent_files, 0, "R&ecent files"},
                    separator(),
                    item(159, "Reco&ver copies ..."),
                    item(kIdExit, "E&xit\tAlt+F4")},
                   false});
    bar.push_back({"E&dit",
                   {item(28, "&Undo"), item(152, "Un&do line"), item(151, "&Redo"),
                    item(153, "R&edo line"), separator(), item(101, "Cu&t"), item(99, "&Copy"),
                    item(100, "&Paste"), item(21, "Delete &Line"), separator(),
                    item(24, "&Find ..."), item(25, "Repl&ace ...\tCtrl+H"), item(26, "&Next")},
                   false});
    bar.push_back({"Bl&ock",
                   {item(43, "&Begin"),
                    item(44, "&End"),
                    item(55, "Block &Line"),
                    item(141, "Selec&t all"),
                    item(56, "&Unset"),
                    separator(),
                    item(45, "&Delete"),
                    item(46, "&Copy"),
                    item(47, "&Move"),
                    item(97, "Tra&nsfert"),
                    item(51, "&Flip case"),
                    item(54, "F&ill with character ..."),
                    item(52, "U&pper case"),
                    item(53, "L&ower case"),
                    item(58, "&Shift"),
                    item(155, "&Goto"),
                    separator(),
                    item(57, "&Wrap"),
                    item(59, "Persist"),
                    separator(),
                    item(50, "&Read ..."),
                    item(48, "Save &As ..."),
                    item(49, "Append &To ...")},
                   false});
    bar.push_back({"Form&at",
                   {item(61, "Auto &Indent"), item(137, "&Unicode"), item(62, "&Tab size ..."),
                    item(67, "Last &Column ..."), item(63, "&Match case"), item(66, "&Hex edit"),
                    item(149, "Screen &Font ..."), item(150, "&Cursor size ...")},
                   false});
    bar.push_back({"M&isc",
                   {item(74, "Goto l&ast changed line"), item(75, "Goto &Line ..."),
                    item(76, "Goto &Column ..."), item(77, "Goto &Page ..."),
                    item(73, "&Matching character"), item(78, "Show page &Number"), separator(),
                    item(10, "&Enter code ..."), item(98, "S&hell"), item(29, "&Tab character"),
                    item(117, "&Set marker"), item(127, "&Goto marker")},
                   false});
    bar.push_back({"Lear&n",
                   {item(81, "&Begin"), item(82, "&End"), item(83, "E&xecute once"),
                    item(84, "Execute bl&ock"), item(85, "Execute &File"), separator(),
                    item(87, "&Read ..."), item(86, "Save &As ...")},
                   false});
    bar.push_back(window_popup(true));
    bar.push_back(help_popup());
    return bar;
}

MenuBarLayout hex_menu_layout() {
    MenuBarLayout bar;
    bar.push_back({"&File",
                   {item(38, "&Open ..."), item(kIdClose, "&Close\tCtrl+F4"), separator(),
                    item(35, "&Save"), separator(), item(kIdExit, "E&xit\tAlt+F4")},
                   false});
    bar.push_back({"E&dit",
                   {item(24, "&Find ..."), item(25, "Repl&ace ...\tCtrl+H"), item(26, "&Next")},
                   false});
    bar.push_back(
        {"Bl&ock",
         {item(43, "&Begin"), item(44, "&End"), item(56, "&Unset"), separator(), item(46, "&Copy"),
          separator(), item(50, "&Read ..."), item(48, "Save &As ..."), item(49, "Append &To ...")},
         false});
    bar.push_back({"Form&at",
                   {item(68, "Group by &Byte"), item(69, "Group by &Word"),
                    item(70, "Group by &Double word"), item(71, "Group by &Quad word"), separator(),
                    item(149, "Screen &Font ..."), item(150, "&Cursor size ...")},
                   false});
    bar.push_back(
        {"M&isc",
         {item(74, "Goto &Last changed byte"), item(75, "&Goto block"), item(79, "Goto &Byte"),
          separator(), item(98, "S&hell"), item(117, "&Set marker"), item(127, "&Goto marker")},
         false});
    bar.push_back(window_popup(false));
    bar.push_back(help_popup());
    return bar;
}

MenuBarLayout menu_layout_from(const keys::Menu& menu) {
    MenuBarLayout bar;
    for (const keys::MenuItem& popup : menu.popups) {
        MenuPopupLayout p{popup.label, {}, popup.label == "&Window"};
        for (const keys::MenuItem& item : popup.submenu) {
            if (item.separator)
                p.items.push_back(separator());
            else if (item.popup)
                p.items.push_back({MenuItemKind::recent_files, 0, item.label});
            else
                p.items.push_back({MenuItemKind::command, item.id, item.label});
        }
        bar.push_back(std::move(p));
    }
    return bar;
}

bool is_engine_menu_command(int id) {
    return std::find(engine_menu_commands.begin(), engine_menu_commands.end(), id) !=
           engine_menu_commands.end();
}

} // namespace ko::frontend
