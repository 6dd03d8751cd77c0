/*
 * Checks the menu model from make_menu_model: the popup titles of the text and hex menus, and item
 * labels found by command id. It also checks which ids menu_command_ids returns and how
 * add_shortcut_text adds shortcut text to a label. An ampersand marks an access letter, and a tab
 * separates the shortcut.
 */
#include "keys/menu_model.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace ko::keys {
namespace {

std::vector<std::string> titles(const Menu& menu) {
    std::vector<std::string> out;
    for (const MenuItem& p : menu.popups)
        out.push_back(p.label);
    return out;
}

TEST(MenuModel, TextAndHexMenusHaveTheirPopupsAndItems) {
    const MenuModel m = make_menu_model();
    EXPECT_EQ(titles(m.text), (std::vector<std::string>{"&File", "E&dit", "Bl&ock", "Form&at",
                                                        "M&isc", "Lear&n", "&Window", "&Help"}));
    EXPECT_EQ(titles(m.hex), (std::vector<std::string>{"&File", "E&dit", "Bl&ock", "Form&at",
                                                       "M&isc", "&Window", "&Help"}));
    // The recent-files popup is item 17 (from 0) of the File popup, filled at run time.
    const MenuItem& file = m.text.popups[0];
    ASSERT_GT(file.submenu.size(), 17u);
    EXPECT_TRUE(file.submenu[17].popup);
    EXPECT_EQ(file.submenu[17].label, "R&ecent files");
    EXPECT_EQ(file.submenu[5].label, "Reopen w&ith character set ...");
    EXPECT_TRUE(file.submenu[6].separator);
    EXPECT_EQ(file.submenu[10].label, "Save with c&haracter set ...");

    // Each case searches the text or the hex menu, and id 74 has a different label in each of
    // them.
    const struct {
        bool hex;
        int id;
        const char* label;
    } cases[] = {
        {false, 95, "&New ..."},
        {false, 97, "Tra&nsfert"},
        {false, 155, "&Goto"},
        {false, 84, "Execute bl&ock"},
        {false, 209, "&Cascade\tShift+F5"},
        {false, 142, "E&xit\tAlt+F4"},
        {true, 68, "Group by &Byte"},
        {true, 79, "Goto &Byte"},
        {true, 74, "Goto &Last changed byte"},
        {false, 74, "Goto l&ast changed line"},
    };
    for (const auto& c : cases) {
        const MenuItem* item = find_menu_item(c.hex ? m.hex : m.text, c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->label, c.label);
    }
    // New exists only in the text menu, so looking up 95 in the hex menu finds nothing.
    EXPECT_EQ(find_menu_item(m.hex, 95), nullptr);
}

TEST(MenuModel, CommandIdsLeaveOutTheFramesOwn) {
    const MenuModel m = make_menu_model();
    const std::vector<int> ids = menu_command_ids(m.text);
    // Frame ids such as 142 (Exit) and 209 (Cascade) are left out of the list, while an ordinary
    // command such as 43 appears exactly once.
    for (const int frame_id : {142, 143, 207, 208, 209, 210, 211})
        EXPECT_EQ(std::count(ids.begin(), ids.end(), frame_id), 0) << frame_id;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 43), 1);
}

TEST(MenuModel, ShortcutTextIsAddedOnceAndKeptWithinTheLimit) {
    MenuModel m = make_menu_model();
    // The shortcut goes after a tab as prefix plus key. A second call for the same id, or a call
    // with an unknown id, returns false and leaves the label unchanged.
    EXPECT_TRUE(add_shortcut_text(m.text, 43, "Ctrl+", "k"));
    EXPECT_FALSE(add_shortcut_text(m.text, 43, "", "F4"));
    EXPECT_FALSE(add_shortcut_text(m.text, 999, "", "F4"));
    EXPECT_EQ(find_menu_item(m.text, 43)->label, "&Begin\tCtrl+k");
    // An over-long shortcut is still accepted, but the whole label is cut to menu_text_limit
    // characters.
    EXPECT_TRUE(add_shortcut_text(m.text, 44, "", std::string(400, 'x')));
    EXPECT_EQ(find_menu_item(m.text, 44)->label.size(), menu_text_limit);
}

} // namespace
} // namespace ko::keys
