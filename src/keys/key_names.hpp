#pragma once
// The key names of term.cod, the .key files and the key assignments, with their codes.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "keys/key_codes.hpp"

namespace ko::keys {

struct KeyNameRow {
    std::string_view name;
    int code;
};

// Stored order: the cursor-key matrix, the other keys, KEY_F10 … KEY_F24, then KEY_F1 …
// KEY_F9, so that the first name that is a leading part of a text is the longest one.
inline constexpr KeyNameRow key_name_table[] = {
    {"KEY_DOWN", KEY_DOWN},
    {"KEY_SDOWN", KEY_SDOWN},
    {"KEY_CDOWN", KEY_CDOWN},
    {"KEY_SCDOWN", KEY_SCDOWN},
    {"KEY_UP", KEY_UP},
    {"KEY_SUP", KEY_SUP},
    {"KEY_CUP", KEY_CUP},
    {"KEY_SCUP", KEY_SCUP},
    {"KEY_LEFT", KEY_LEFT},
    {"KEY_SLEFT", KEY_SLEFT},
    {"KEY_CLEFT", KEY_CLEFT},
    {"KEY_SCLEFT", KEY_SCLEFT},
    {"KEY_RIGHT", KEY_RIGHT},
    {"KEY_SRIGHT", KEY_SRIGHT},
    {"KEY_CRIGHT", KEY_CRIGHT},
    {"KEY_SCRIGHT", KEY_SCRIGHT},
    {"KEY_HOME", KEY_HOME},
    {"KEY_SHOME", KEY_SHOME},
    {"KEY_CHOME", KEY_CHOME},
    {"KEY_SCHOME", KEY_SCHOME},
    {"KEY_END", KEY_END},
    {"KEY_SEND", KEY_SEND},
    {"KEY_CEND", KEY_CEND},
    {"KEY_SCEND", KEY_SCEND},
    {"KEY_NPAGE", KEY_NPAGE},
    {"KEY_SNPAGE", KEY_SNPAGE},
    {"KEY_CNPAGE", KEY_CNPAGE},
    {"KEY_SCNPAGE", KEY_SCNPAGE},
    {"KEY_PPAGE", KEY_PPAGE},
    {"KEY_SPPAGE", KEY_SPPAGE},
    {"KEY_CPPAGE", KEY_CPPAGE},
    {"KEY_SCPPAGE", KEY_SCPPAGE},
    {"KEY_DC", KEY_DC},
    {"KEY_SDC", KEY_SDC},
    {"KEY_CDC", KEY_CDC},
    {"KEY_IC", KEY_IC},
    {"KEY_SIC", KEY_SIC},
    {"KEY_CIC", KEY_CIC},
    {"KEY_TAB", KEY_TAB},
    {"KEY_ESC", KEY_ESC},
    {"KEY_BACKSPACE", KEY_BACKSPACE},
    {"KEY_ENTER", KEY_ENTER},
    {"KEY_BTAB", KEY_BTAB},
    {"KEY_BEG", KEY_BEG},
    {"KEY_ALT_BACKSPACE", KEY_ALT_BACKSPACE},
    {"KEY_ALT_SBACKSPACE", KEY_ALT_SBACKSPACE},
    {"KEY_F10", KEY_F10},
    {"KEY_F11", KEY_F11},
    {"KEY_F12", KEY_F12},
    {"KEY_F13", KEY_F13},
    {"KEY_F14", KEY_F14},
    {"KEY_F15", KEY_F15},
    {"KEY_F16", KEY_F16},
    {"KEY_F17", KEY_F17},
    {"KEY_F18", KEY_F18},
    {"KEY_F19", KEY_F19},
    {"KEY_F20", KEY_F20},
    {"KEY_F21", KEY_F21},
    {"KEY_F22", KEY_F22},
    {"KEY_F23", KEY_F23},
    {"KEY_F24", KEY_F24},
    {"KEY_F1", KEY_F1},
    {"KEY_F2", KEY_F2},
    {"KEY_F3", KEY_F3},
    {"KEY_F4", KEY_F4},
    {"KEY_F5", KEY_F5},
    {"KEY_F6", KEY_F6},
    {"KEY_F7", KEY_F7},
    {"KEY_F8", KEY_F8},
    {"KEY_F9", KEY_F9},
};
static_assert(std::size(key_name_table) == 70);

// A shorter F name must never come before a longer one it begins.
inline constexpr bool f_keys_longest_first() {
    std::size_t f10 = 0, f1 = 0;
    for (std::size_t i = 0; i < std::size(key_name_table); ++i) {
        if (key_name_table[i].name == "KEY_F10") f10 = i;
        if (key_name_table[i].name == "KEY_F1") f1 = i;
    }
    return f10 < f1 && key_name_table[f1 + 8].name == "KEY_F9";
}
static_assert(f_keys_longest_first());

// True for the characters that may end a key name: "=", "#", ",", ":", blanks, the end.
bool is_key_name_delimiter(std::string_view text, std::size_t pos);

// Key code of the key name at the start of text, 0 when there is none; *end receives the
// position just after the name. A name counts only when a delimiter follows it, so
// "KEY_UPPER" is no key name; KEY_ALT_c takes one ASCII character c.
int key_name_lookup(std::string_view text, std::size_t* end = nullptr);

// The key name of a code ("KEY_F3", "KEY_ALT_X"), or empty for codes without a name.
std::string_view key_name_of(int code);

// A readable name for any key code: the table name, KEY_ALT_c, KEY_ALT_Fn, or the number.
std::string key_display_name(int code);

// The name a prompt gives a key, as a user reads it on the keyboard: "^B" for a control
// character, "F3", "Alt+F", "Alt+F4", "CLEFT", a printable character as itself, else the number.
std::string key_prompt_name(int code);

} // namespace ko::keys
