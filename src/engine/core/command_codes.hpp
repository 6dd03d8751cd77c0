#pragma once
// The editor's command codes. A code is also the identifier of the menu item that gives the
// same command, and the learn buffer stores codes, so the numbers are part of stored data.
// The names with their stored order live in the rows of the command table (dispatch_table.cpp).
// The four compare switches are "_WINDOW_L", "_WINDOW_I", "_WINDOW_G" and "_WINDOW_E" in key
// files; an identifier that begins with an underscore and a capital is reserved in C++, so
// here they are SWITCH_WINDOW_L and so on.

namespace ko::engine {

enum Command : int {
    NPAGE = 1,
    PPAGE = 2,
    DOWN = 3,
    UP = 4,
    RIGHT = 5,
    LEFT = 6,
    WLEFT = 7,
    WRIGHT = 8,
    TAB = 9,
    CODE = 10,
    LBEGIN = 11,
    LEND = 12,
    PBEGIN = 13,
    PEND = 14,
    FBEGIN = 15,
    FEND = 16,
    INSREPL = 17,
    BACKSPACE = 18,
    DELCHAR = 19,
    BTAB = 20,
    DELLINE = 21,
    ENTER = 22,
    ESC = 23,
    FINDSTR = 24,
    REPLSTR = 25,
    NEXTSTR = 26,
    LISTOC = 27,
    MISC_U = 28,
    TABCHAR = 29,
    HELP = 30,
    EX_AND_SAVE = 31,
    FILE = 32,
    FILE_W = 33,
    FILE_A = 34,
    FILE_S = 35,
    FILE_E = 36,
    FILE_Q = 37,
    FILE_P = 38,
    FILE_N = 39,
    FILE_R = 40,
    FILE_D = 41,
    BLOCK = 42,
    BLOCK_B = 43,
    BLOCK_E = 44,
    BLOCK_Y = 45,
    BLOCK_C = 46,
    BLOCK_M = 47,
    BLOCK_S = 48,
    BLOCK_A = 49,
    BLOCK_R = 50,
    BLOCK_F = 51,
    BLOCK_P = 52,
    BLOCK_O = 53,
    BLOCK_I = 54,
    BLOCK_L = 55,
    BLOCK_U = 56,
    BLOCK_W = 57,
    BLOCK_H = 58,
    BLOCK_T = 59,
    FORMAT = 60,
    FORMAT_I = 61,
    FORMAT_T = 62,
    FORMAT_C = 63,
    FORMAT_D = 64,
    FORMAT_W = 65,
    FORMAT_H = 66,
    FORMAT_L = 67,
    MISC = 72,
    MISC_M = 73,
    MISC_L = 74,
    MISC_G = 75,
    MISC_C = 76,
    MISC_P = 77,
    MISC_N = 78,
    MISC_B = 79,
    LEARN = 80,
    LEARN_B = 81,
    LEARN_E = 82,
    LEARN_X = 83,
    LEARN_BLOCK = 84,
    LEARN_FILE = 85,
    LEARN_W = 86,
    LEARN_R = 87,
    WINDOW = 88,
    WINDOW_W = 89,
    WINDOW_R = 90,
    WINDOW_M = 91,
    WINDOW_F = 92,
    WINDOW_S = 93,
    WINDOW_P = 94,
    WINDOW_N = 95,
    WINDOW_C = 96,
    WINDOW_T = 97,
    SHELL = 98,
    COPYCLIP = 99,
    PASTECLIP = 100,
    CUTCLIP = 101,
    SNPAGE = 102,
    SPPAGE = 103,
    SDOWN = 104,
    SUP = 105,
    SRIGHT = 106,
    SLEFT = 107,
    SLBEGIN = 108,
    SLEND = 109,
    SPBEGIN = 110,
    SPEND = 111,
    SFBEGIN = 112,
    SFEND = 113,
    SWLEFT = 114,
    SWRIGHT = 115,
    MARK_SET = 117, // 117 … 126: set marker 0 … 9
    MARK_GO = 127,  // 127 … 136: go to marker 0 … 9
    FORMAT_U = 137,
    SWITCH_WINDOW_L = 139,
    SWITCH_WINDOW_I = 140,
    BLOCK_ALL = 141,
    CLOSE_ALL = 143, // the window's Close All, which the frame carries out itself
    PRINT = 144,
    PRINT_P = 145,
    PRINT_S = 146,
    PRINT_F = 147,
    PRINT_W = 148,
    FORMAT_F = 149,
    FORMAT_CUR = 150,
    MISC_R = 151,
    MISC_D = 152,
    MISC_E = 153,
    FILE_F = 154,
    GOTO_BLOCK = 155,
    SWITCH_WINDOW_G = 156,
    SWITCH_WINDOW_E = 157,
    FORMAT_8 = 158,       // turns the text from 8-bit to UTF-8 and back
    FILE_C = 159,         // the emergency copies of earlier runs: recover, show beside, delete
    FILE_CHARSET_R = 160, // the file read again in a character set the user names
    FILE_CHARSET_S = 161, // the text saved to its file in a character set the user names
    // Leaving the editor as a whole (each changed text asks) and stopping it in the
    // terminal's job control.
    QUIT_ALL = 165,
    SUSPEND = 166,
    HEX_INSPECTOR = 170, // the hex editor's data inspector on and off
    HEX_COMPARE = 171,   // the hex editor's compare with a second file, open and closed
    HEX_NEXT_DIFF = 172, // the compare's next differing byte
    HEX_PREV_DIFF = 173, // its previous one
    HEX_REALIGN = 174,   // where the compared files agree again after an insertion
    SHOW_HITS = 175,     // the marks of the last search's hits on the screen on and off
    SHOW_BRACKET = 176,  // the mark of the bracket matching the one at the caret on and off
    LINE_NUMBERS = 177,  // the gutter of line numbers on and off
    SYNTAX = 178,        // the colours of the text's language on and off
    // Commands the child window issues from its scroll bars and the mouse wheel.
    VIEW_LINE_DOWN = 201,
    VIEW_LINE_UP = 202,
    VIEW_COL_LEFT = 203,
    VIEW_COL_RIGHT = 204,
    VIEW_WIDTH_LEFT = 205,
    VIEW_WIDTH_RIGHT = 206,
    SCROLL_PAGE_DOWN = 212,
    SCROLL_PAGE_UP = 213,
    // Commands a result window of a match list issues (Engine::match_action says which).
    MATCH_CHOOSE = 220,
    MATCH_SAVE = 221,
};

constexpr int mark_set_code(int digit) {
    return MARK_SET + digit;
}
constexpr int mark_go_code(int digit) {
    return MARK_GO + digit;
}

} // namespace ko::engine
