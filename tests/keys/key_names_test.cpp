/*
 * Checks the key-name and command-name lookups in both directions. key_name_lookup reads a key
 * name at the start of some text and reports where the name ends. key_name_of and key_prompt_name
 * turn key codes back into text, and command_code_by_prefix matches abbreviated command names. The
 * table cases give 0 for a refused name, and the round trips walk key_name_table and the compare
 * switches.
 */
#include "keys/key_names.hpp"

#include <gtest/gtest.h>

#include "keys/command_names.hpp"

namespace ko::keys {
namespace {

// code is 0 when the text must be refused, and end, the offset just past the matched name, is
// compared only for names that are found.
struct LookupCase {
    const char* text;
    int code;
    std::size_t end;
};

TEST(KeyNameLookup, FindsNamesAltFormsAndRefusesTheRest) {
    // Alt with a character gives 704 plus that character, so KEY_ALT_A is 769 and KEY_ALT_a is
    // 801. Alt with a function key counts on from 960, so KEY_ALT_F12 is 972, while a bare
    // KEY_ALT_F is Alt plus the letter F.
    const LookupCase cases[] = {
        {"KEY_UP", 259, 6},
        {"KEY_UP=0048:", 259, 6},
        {"KEY_F1", 265, 6},
        {"KEY_F10", 274, 7}, // the longer name is found although KEY_F1 begins it
        {"KEY_F24,", 288, 7},
        {"KEY_F9", 273, 6},
        {"KEY_SCPPAGE", 659, 11},
        {"KEY_SCRIGHT", 645, 11},
        {"KEY_BEG", 354, 7},
        {"KEY_ESC", 27, 7},
        {"KEY_ALT_A", 769, 9},
        {"KEY_ALT_a", 801, 9},
        {"KEY_ALT_x=text", 704 + 'x', 9},
        {"KEY_ALT_X#text", 704 + 'X', 9},
        {"KEY_ALT_F1", 961, 10},
        {"KEY_ALT_F12", 972, 11},
        {"KEY_ALT_F", 704 + 'F', 9},
        {"KEY_ALT_BACKSPACE", 712, 17},
        {"KEY_ALT_SBACKSPACE", 713, 18},
        {"KEY_ALT_F13", 0, 0}, // no Alt+F13
        {"KEY_ALT_F0", 0, 0},
        {"KEY_ALT_", 0, 0},
        {"KEY_ALT_\xE8", 0, 0}, // 704 + signed 0xE8 would be KEY_SCEND
        {"KEY_UPPER", 0, 0},    // a name must end at a delimiter
        {"KEY_DCX", 0, 0},
        {"KEY_F1X", 0, 0},
        {"key_f1", 0, 0}, // names keep their letter case
        {"KEY_F0", 0, 0},
        {"", 0, 0},
        {"UP", 0, 0},
    };
    for (const LookupCase& c : cases) {
        std::size_t end = 0;
        EXPECT_EQ(key_name_lookup(c.text, &end), c.code) << c.text;
        if (c.code != 0) {
            EXPECT_EQ(end, c.end) << c.text;
        }
    }
}

TEST(KeyNameLookup, EveryTableNameFindsItsOwnCode) {
    // Because key_name_of must give back each row's own name, no two rows may share a code, and
    // each name must match to its full size.
    for (const KeyNameRow& row : key_name_table) {
        std::size_t end = 0;
        EXPECT_EQ(key_name_lookup(row.name, &end), row.code) << row.name;
        EXPECT_EQ(end, row.name.size()) << row.name;
        EXPECT_EQ(key_name_of(row.code), row.name);
    }
}

TEST(CommandNames, AbbreviationsTakeTheFirstNameInStoredOrder) {
    const struct {
        const char* name;
        int code;
    } cases[] = {
        {"UP", 4},     {"up", 4},          {"block_b", 43},   {"B", 18}, // BACKSPACE comes first
        {"BLOCK", 42}, {"BLOCK_A", 49},    {"BLOCK_AL", 141}, {"F", 15}, // FBEGIN
        {"EX", 31},    {"_window_e", 157}, {"MARK_GO", 127},  {"SWRIGHT", 115},
        {"", 0},       {"NOSUCH", 0},      {"UPX", 0},        {"FILE_S ", 0},
    };
    // Matching ignores letter case and takes the first stored name the text begins, so B gives
    // BACKSPACE's 18. Empty text, a trailing space or text longer than any name gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(command_code_by_prefix(c.name), c.code) << c.name;
    EXPECT_EQ(command_name_of(35), "FILE_S");
    EXPECT_EQ(command_name_of(84), "");
}

// The code calls them SWITCH_WINDOW_L and so on (a leading underscore and capital is
// reserved in C++); key files and the name table keep the names users write.
TEST(CommandNames, CompareSwitchesKeepTheirKeyFileNames) {
    const struct {
        const char* name;
        int code;
    } switches[] = {{"_WINDOW_L", engine::SWITCH_WINDOW_L},
                    {"_WINDOW_I", engine::SWITCH_WINDOW_I},
                    {"_WINDOW_G", engine::SWITCH_WINDOW_G},
                    {"_WINDOW_E", engine::SWITCH_WINDOW_E}};
    for (const auto& s : switches) {
        EXPECT_EQ(command_code_by_prefix(s.name), s.code) << s.name;
        EXPECT_EQ(command_name_of(s.code), s.name);
    }
}

TEST(KeyPromptName, NamesKeysAsTheKeyboardShowsThem) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {2, "^B"},
        {10, "^J"},
        {0x7F, "^?"},
        {'x', "x"},
        {KEY_F3, "F3"},
        {KEY_F12, "F12"},
        {KEY_CLEFT, "CLEFT"},
        {key_alt('F'), "Alt+F"},
        {key_alt_f(4), "Alt+F4"},
        {KEY_ALT_BACKSPACE, "Alt+BACKSPACE"},
    };
    // Control codes print as a caret and the letter 64 above them, so 2 gives ^B. Named keys drop
    // the KEY_ prefix, and Alt keys read Alt+.
    for (const auto& c : cases)
        EXPECT_EQ(key_prompt_name(c.code), c.name) << c.code;
}

} // namespace
} // namespace ko::keys
