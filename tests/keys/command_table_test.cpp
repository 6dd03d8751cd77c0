// Every row of the command table reaches what is made from it: its key-file name, its items in
// the text and hex menus, its letter and word in the two-key prompts, its key in the text and
// hex tables, and view mode's refusal in both editors. A command added as one row is checked
// here without a test of its own.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/hex/hex_session.hpp"
#include "hex/hex_search_commands.hpp"
#include "hex/hex_test_support.hpp"
#include "keys/command_filter.hpp"
#include "keys/command_names.hpp"
#include "keys/hex_command_table.hpp"
#include "keys/key_file.hpp"
#include "keys/menu_model.hpp"

namespace ko::keys {
namespace {

using namespace ko::engine;

bool has_entry(const CommandTable& table, int command, char second_key, int result) {
    for (const CommandEntry& e : table.entries)
        if (e.command == command && e.second_key == second_key && e.result == result) return true;
    return false;
}

bool gives(const CommandTable& table, int result) {
    for (const CommandEntry& e : table.entries)
        if (e.result == result) return true;
    return false;
}

std::string prompt_of(const CommandTable& table, int group) {
    for (const GroupPrompt& p : table.prompts)
        if (p.command == group) return p.text;
    return {};
}

TEST(CommandTable, EveryNameFindsItsRow) {
    for (const CommandRow& row : all_command_rows()) {
        if (!*row.name) continue;
        EXPECT_EQ(command_code_by_prefix(row.name), row.code) << row.name;
        EXPECT_EQ(command_name_of(row.code), row.name);
        EXPECT_EQ(command_code(row.name), row.code) << row.name;
    }
}

// A toggle's row names the state its check mark shows; its items in both menus carry the mark,
// and no other item does.
TEST(CommandTable, TheTogglesItemsAndOnlyThoseAreCheckable) {
    const MenuModel menus = make_menu_model();
    int checkable = 0;
    for (const Menu* menu : {&menus.text, &menus.hex}) {
        for (const int id : menu_command_ids(*menu)) {
            const CommandRow* row = find_any_command(id);
            ASSERT_NE(row, nullptr) << id;
            EXPECT_EQ(find_menu_item(*menu, id)->checkable, row->checked != nullptr) << id;
            checkable += row->checked != nullptr;
        }
    }
    EXPECT_EQ(checkable, 18); // 14 toggles of the text menu, four group sizes of the hex menu
}

TEST(CommandTable, EveryMenuPlaceIsAnItemOfItsMenu) {
    const MenuModel menus = make_menu_model();
    for (const CommandRow& row : all_command_rows()) {
        SCOPED_TRACE(row.code);
        const MenuItem* text = find_menu_item(menus.text, row.code);
        if (row.menu.popup == MenuPopup::none) {
            // The frame places its own items (Close All) where no row places them.
            if (!is_frame_menu_id(row.code)) {
                EXPECT_EQ(text, nullptr);
            }
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->label, row.menu.label);
            const MenuItem& popup = menus.text.popups[static_cast<std::size_t>(row.menu.popup) - 1];
            EXPECT_NE(find_menu_item(Menu{{popup}}, row.code), nullptr) << "in its popup";
        }
        const MenuItem* hex = find_menu_item(menus.hex, row.code);
        if (row.hex_menu.popup == MenuPopup::none) {
            EXPECT_EQ(hex, nullptr);
        } else {
            ASSERT_NE(hex, nullptr);
            EXPECT_EQ(hex->label, row.hex_menu.label ? row.hex_menu.label : row.menu.label);
        }
    }
}

TEST(CommandTable, EveryPromptKeyIsInTheTextTableAndItsPrompt) {
    CommandTable edit;
    ASSERT_EQ(build_text_command_table(edit, true, 0), 0);
    CommandTable view;
    ASSERT_EQ(build_text_command_table(view, false, 0), 0);
    for (const CommandRow& row : command_rows()) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(command_available(row.code), row.handler != nullptr);
        if (row.key.group != 0) {
            EXPECT_TRUE(has_entry(edit, row.key.group, row.key.letter, row.code));
            EXPECT_EQ(has_entry(view, row.key.group, row.key.letter, row.code), !row.changes_text);
            if (*row.key.word && row.handler) {
                EXPECT_NE(prompt_of(edit, row.key.group).find(row.key.word), std::string::npos)
                    << prompt_of(edit, row.key.group);
            }
        }
        EXPECT_EQ(has_entry(edit, row.code, 0, row.code), row.key.alone);
        EXPECT_EQ(has_entry(view, row.code, 0, row.code), row.key.alone && !row.changes_text);
        // View mode takes no key that leads to a command changing the text.
        if (row.changes_text) {
            EXPECT_FALSE(gives(view, row.code));
        }
    }
}

TEST(CommandTable, EveryHexRowIsOfferedWhereItsModeAllowsIt) {
    for (const bool held : {false, true}) {
        CommandTable edit;
        build_hex_command_table(edit, true, held);
        CommandTable view;
        build_hex_command_table(view, false, held);
        for (const CommandRow& row : all_command_rows()) {
            SCOPED_TRACE(row.code);
            if (!row.hex) {
                EXPECT_FALSE(gives(edit, row.code));
                continue;
            }
            bool mode = row.hex_offer == HexOffer::always ||
                        (row.hex_offer == HexOffer::own_file && !held) ||
                        (row.hex_offer == HexOffer::held_as_text && held);
            if (row.hex_offer == HexOffer::search) mode = hex::hex_search_available();
            EXPECT_EQ(gives(edit, row.code), mode);
            EXPECT_EQ(gives(view, row.code), mode && !row.changes_text);
            if (row.hex_key.group != 0 && mode) {
                EXPECT_TRUE(has_entry(edit, row.hex_key.group, row.hex_key.letter, row.code));
                if (*row.hex_key.word) {
                    EXPECT_NE(prompt_of(edit, row.hex_key.group).find(row.hex_key.word),
                              std::string::npos);
                }
            }
        }
    }
}

// The hex loop refuses in view mode what changes the file, whichever way the command came.
TEST(CommandTable, HexViewModeRefusesWhatChangesTheFile) {
    ko::testing::TempDir dir;
    for (const CommandRow& row : all_command_rows()) {
        if (!row.hex || !row.changes_text) continue;
        reset_engine();
        hex::test::QueueUi ui;
        hex::HexEditor editor;
        ASSERT_TRUE(hex::test::open_editor(editor, ui, dir.write("f", "0123456789")));
        editor.edit_allowed = false;
        hex_command(editor, row.code, 0);
        ASSERT_FALSE(ui.messages.empty()) << row.code;
        EXPECT_EQ(ui.messages.back(), "Unknown command !") << row.code;
        EXPECT_FALSE(editor.done) << row.code;
        hex::hex_close(editor);
    }
}

// The prompts that name a group's key name the key the key file in use binds to it, in both
// editors; a group bound to no key names none.
TEST(CommandTable, PromptsNameTheKeysOfTheKeyFileInUse) {
    const struct {
        const char* key_file;
        int group;
        const char* text_prompt; // null: the text editor has no prompt of its own for it
        const char* hex_prompt;
    } cases[] = {
        {"MARK_SET=^B\nMARK_GO=^J\n", MARK_SET, "^B set marker 0-9", "^B set marker 0-9"},
        {"MARK_SET=^B\nMARK_GO=^J\n", MARK_GO, "^J goto marker 0-9", "^J goto marker 0-9"},
        {"MARK_GO=KEY_F11\nMARK_GO=^J\n", MARK_GO, "F11 goto marker 0-9", "F11 goto marker 0-9"},
        {"MARK_GO=KEY_ALT_G\n", MARK_GO, "Alt+G goto marker 0-9", "Alt+G goto marker 0-9"},
        {"", MARK_GO, "goto marker 0-9", "goto marker 0-9"},
        {"FILE=KEY_F3\nFILE=KEY_ALT_F\n", FILE, nullptr, "F3 FILE: Quit  Write-to"},
        {"MISC=KEY_ALT_M\n", MISC, nullptr, "Alt+M MISC: Last-changed-byte"},
    };
    for (const auto& c : cases) {
        KeyTables tables;
        ASSERT_FALSE(parse_key_file(c.key_file, "test.key", tables.definitions, nullptr).failed());
        CommandTable text;
        ASSERT_EQ(build_text_command_table(text, true, 0, nullptr, &tables), 0);
        CommandTable hex;
        build_hex_command_table(hex, true, false, &tables);
        if (c.text_prompt) {
            EXPECT_EQ(prompt_of(text, c.group), c.text_prompt) << c.key_file;
        }
        EXPECT_TRUE(prompt_of(hex, c.group).starts_with(c.hex_prompt))
            << c.key_file << ": " << prompt_of(hex, c.group);
    }
}

} // namespace
} // namespace ko::keys
