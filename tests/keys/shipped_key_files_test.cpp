// The key files shipped beside the program load cleanly and reach every menu command.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "key_test_support.hpp"
#include "keys/command_filter.hpp"
#include "keys/command_names.hpp"
#include "keys/menu_model.hpp"

namespace ko::keys {
namespace {

using namespace ko::engine;

// Commands of the menus that only the window front end carries out (font and caret
// dialogs): no editor table accepts them from a key.
const std::set<int> menu_only = {FORMAT_F, FORMAT_CUR};

// The hex editor's groups (its command table is built by the hex editor): first command →
// results of its second keys.
const std::vector<std::pair<int, std::vector<int>>> hex_groups = {
    {FILE, {FILE_Q, FILE_P, FILE_S, FILE_N}},
    {BLOCK, {BLOCK_B, BLOCK_E, BLOCK_C, BLOCK_S, BLOCK_A, BLOCK_R, BLOCK_U, BLOCK_Y}},
    {FORMAT, {FORMAT_T, 68, 69, 70, 71}},
    {MISC, {MISC_L, MISC_G, MISC_B, MISC_U, MISC_R}},
    {MARK_SET, {MARK_SET}},
    {MARK_GO, {MARK_GO}},
};

struct Loaded {
    std::vector<KeyDefinition> definitions;
    MenuModel menus = make_menu_model();
};

Loaded load(const std::string& name) {
    Loaded l;
    const platform::Outcome r = parse_key_file(test::read_text(test::data_dir() + "/" + name), name,
                                               l.definitions, &l.menus);
    EXPECT_EQ(r.error, 0) << r.message;
    return l;
}

bool bound(const Loaded& l, int command) {
    return std::any_of(l.definitions.begin(), l.definitions.end(),
                       [&](const KeyDefinition& d) { return d.command == command; });
}

// Reachable through the text editor's table: bound and passed on, or the result of a group
// whose first command is bound.
bool reachable_in_text_editor(const Loaded& l, const CommandTable& table, int command) {
    for (const CommandEntry& e : table.entries) {
        if (e.result != command) continue;
        if (e.second_key == 0 && bound(l, command)) return true;
        if (e.second_key != 0 && bound(l, e.command)) return true;
    }
    return false;
}

// Every line of a shipped key file binds its keys to a command of the table, by the
// command's full name, and each line gives one definition.
TEST(ShippedKeyFiles, EveryBindingNamesACommandOfTheTable) {
    for (const char* name : {"ko.key", "ya.key"}) {
        SCOPED_TRACE(name);
        const Loaded l = load(name);
        std::istringstream lines(test::read_text(test::data_dir() + "/" + name));
        std::size_t bindings = 0;
        for (std::string line; std::getline(lines, line);) {
            if (line.empty() || line[0] == '#') continue;
            const std::string command = line.substr(0, line.find('='));
            ASSERT_NE(command, line) << "not a binding: " << line;
            const engine::CommandRow* row =
                engine::find_any_command(engine::command_code(command.c_str()));
            ASSERT_NE(row, nullptr) << line;
            EXPECT_EQ(command_name_of(row->code), command);
            ASSERT_LT(bindings, l.definitions.size());
            EXPECT_EQ(l.definitions[bindings].command, row->code) << line;
            ++bindings;
        }
        EXPECT_EQ(bindings, l.definitions.size());
        EXPECT_GT(bindings, 50u);
    }
}

TEST(ShippedKeyFiles, TextMenuCommandsAreAllReachable) {
    for (const char* name : {"ko.key", "ya.key"}) {
        const Loaded l = load(name);
        CommandTable table;
        ASSERT_EQ(build_text_command_table(table, true, 0), 0);
        for (const int id : menu_command_ids(l.menus.text)) {
            if (menu_only.count(id)) continue;
            EXPECT_TRUE(reachable_in_text_editor(l, table, id)) << name << ": menu command " << id;
        }
        // Every command the text editor accepts on its own has a key.
        for (const CommandEntry& e : table.entries) {
            if (e.second_key == 0) {
                EXPECT_TRUE(reachable_in_text_editor(l, table, e.result))
                    << name << ": " << e.result;
            }
        }
    }
}

TEST(ShippedKeyFiles, HexMenuCommandsAreAllReachable) {
    const Loaded l = load("ya.key");
    for (const int id : menu_command_ids(l.menus.hex)) {
        if (menu_only.count(id)) continue;
        bool ok = bound(l, id);
        for (const auto& [first, results] : hex_groups)
            if (std::find(results.begin(), results.end(), id) != results.end() && bound(l, first))
                ok = true;
        EXPECT_TRUE(ok) << "hex menu command " << id;
    }
}

TEST(ShippedKeyFiles, MenusShowTheFirstKeys) {
    const Loaded l = load("ko.key");
    const struct {
        int id;
        const char* label;
    } cases[] = {
        {FILE_S, "&Save\tCtrl+S"},         {COPYCLIP, "&Copy\tCtrl+C"},
        {MISC_U, "&Undo\tCtrl+Z"},         {HELP, "&Contents...\tF1"},
        {REPLSTR, "Repl&ace ...\tCtrl+H"}, {MARK_SET, "&Set marker\tCtrl+B"},
        {MISC_R, "&Redo\tCtrl+Y"},         {FINDSTR, "&Find ...\tCtrl+F"},
        {FILE_Q, "&Close\tCtrl+F4"},
    };
    for (const auto& c : cases) {
        const MenuItem* item = find_menu_item(l.menus.text, c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->label, c.label);
    }
}

TEST(ShippedKeyFiles, LoadThroughTheStartUpPath) {
    KeyTables tables;
    KeyLoadSettings settings;
    settings.key_directory = test::data_dir() + "/";
    settings.fatal = [](const char* message) { ADD_FAILURE() << message; };
    test::TempDir home;
    const std::string saved = std::getenv("HOME") ? std::getenv("HOME") : "";
    ::setenv("HOME", (home.path() + "/").c_str(), 1);
    for (const char* terminal :
         {"ibm", "xterm", "xterm-256color", "screen", "tmux-256color", "linux",
          "rxvt-unicode-256color", "rxvt", "st-256color", "vt100", "vt220", "wezterm"}) {
        settings.terminal_name = terminal;
        EXPECT_EQ(load_terminal_table(tables, settings), 0) << terminal;
        EXPECT_GT(tables.terminal.entries.size(), 20u) << terminal;
    }
    for (const char* base : {"ko", "ya"}) {
        settings.base_name = base;
        EXPECT_EQ(load_key_files(tables, settings), 0) << base;
        EXPECT_FALSE(tables.definitions.empty());
    }
    ::setenv("HOME", saved.c_str(), 1);
}

} // namespace
} // namespace ko::keys
