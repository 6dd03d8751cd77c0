// The hex editor's command table: what each mode offers, the group prompts, and that every
// command it offers is carried out by the hex editor (never "Unknown command !").

#include "keys/hex_command_table.hpp"

#include <gtest/gtest.h>

#include <set>

#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/hex/hex_session.hpp"
#include "hex/hex_search_commands.hpp"
#include "hex/hex_test_support.hpp"
#include "keys/key_file.hpp"

namespace ko::keys {
namespace {

using namespace ko::engine;

std::set<int> results(const CommandTable& table) {
    std::set<int> out;
    for (const CommandEntry& e : table.entries)
        out.insert(e.result);
    return out;
}

std::string prompt(const CommandTable& table, int group) {
    for (const GroupPrompt& p : table.prompts)
        if (p.command == group) return p.text;
    return "(none)";
}

TEST(HexCommandTable, ModesOfferWhatTheyAllow) {
    KeyTables tables;
    ASSERT_FALSE(parse_key_file("FILE=KEY_F3\nBLOCK=KEY_F4\nFORMAT=KEY_F5\nMISC=KEY_F6\n"
                                "MARK_GO=^J\n",
                                "test.key", tables.definitions, nullptr)
                     .failed());
    CommandTable edit;
    build_hex_command_table(edit, true, false, &tables);
    CommandTable view;
    build_hex_command_table(view, false, false, &tables);
    CommandTable text;
    build_hex_command_table(text, true, true, &tables);

    for (const int code : {FILE_S, BLOCK_B, BLOCK_C, BLOCK_R, MISC_L, SHELL})
        EXPECT_TRUE(results(edit).count(code)) << code;
    for (const int code : {FILE_S, BLOCK_B, MISC_L, SHELL, FORMAT_T})
        EXPECT_FALSE(results(view).count(code)) << code;
    EXPECT_TRUE(results(view).count(MISC_B));
    // A file of its own is saved elsewhere, reloaded or replaced; view mode only copies it
    // out or picks another. A text's copy leaves that to its window.
    for (const int code : {FILE_W, FILE_A, FILE_E, FILE_P, FILE_N, FILE_R})
        EXPECT_TRUE(results(edit).count(code)) << code;
    for (const int code : {FILE_W, FILE_A, FILE_P})
        EXPECT_TRUE(results(view).count(code)) << code;
    for (const int code : {FILE_E, FILE_N, FILE_R})
        EXPECT_FALSE(results(view).count(code)) << code;
    for (const int code : {FILE_W, FILE_A, FILE_E, FILE_P, FILE_N, FILE_R})
        EXPECT_FALSE(results(text).count(code)) << code;
    EXPECT_TRUE(results(text).count(FORMAT_T));
    EXPECT_FALSE(results(edit).count(FORMAT_T));
    // Search is offered only once this build carries it out.
    EXPECT_EQ(results(edit).count(FINDSTR) == 1, hex::hex_search_available());
    // Text editing commands have no meaning on bytes and are not offered.
    for (const int code : {WLEFT, ENTER, DELLINE})
        EXPECT_FALSE(results(edit).count(code)) << code;
    // Insert mode, deleting bytes and undo are offered where bytes may change.
    for (const int code : {INSREPL, DELCHAR, BACKSPACE, BLOCK_Y, MISC_U, MISC_R}) {
        EXPECT_TRUE(results(edit).count(code)) << code;
        EXPECT_FALSE(results(view).count(code)) << code;
    }

    EXPECT_EQ(prompt(edit, FILE),
              "F3 FILE: Quit  Write-to  Append-to  Save  save&Exit  Pick  New  Reload");
    EXPECT_EQ(prompt(view, FILE), "F3 FILE: Quit  Write-to  Append-to  Pick");
    EXPECT_EQ(prompt(text, FILE), "F3 FILE: Quit    Save");
    EXPECT_EQ(prompt(edit, BLOCK), "F4 BLOCK: Begin End Copy Save Append Read Unset Yank");
    EXPECT_EQ(prompt(view, BLOCK), "(none)");
    EXPECT_EQ(prompt(text, FORMAT), "F5 FORMAT: Text-edit  group Byte/Word/Dword/Qword");
    EXPECT_EQ(prompt(edit, FORMAT), "F5 FORMAT: group Byte/Word/Dword/Qword");
    EXPECT_EQ(prompt(edit, MISC),
              "F6 MISC: Last-changed-byte    Goto-block    goto-Byte    Undo    Redo");
    EXPECT_EQ(prompt(view, MISC), "F6 MISC: Goto-block    goto-Byte");
    EXPECT_EQ(prompt(edit, MARK_GO), "^J goto marker 0-9");
    EXPECT_LE(edit.entries.size(), max_command_entries);
}

// Each command the table gives runs on an editor without "Unknown command !"; the prompts
// they ask are cancelled.
TEST(HexCommandTable, EveryOfferedCommandIsCarriedOut) {
    ko::testing::TempDir dir;
    for (const bool held_as_text : {false, true}) {
        CommandTable table;
        build_hex_command_table(table, true, held_as_text);
        for (const int code : results(table)) {
            if (code == SHELL || code == HELP) continue; // they leave the program for a while
            reset_engine();
            hex::test::QueueUi ui;
            hex::HexEditor editor;
            ASSERT_TRUE(hex::test::open_editor(editor, ui, dir.write("f", "0123456789")));
            editor.held_as_text = held_as_text;
            hex_command(editor, code, 0);
            for (const std::string& m : ui.messages)
                EXPECT_NE(m, "Unknown command !") << "code " << code;
            hex::hex_close(editor);
        }
    }
}

} // namespace
} // namespace ko::keys
