#pragma once
// Key codes: the numbers the terminal table turns byte sequences into and the key
// definition files bind to commands. 1 to 255 are single unclaimed bytes (a zero byte
// arrives as 255); the named codes follow; Alt with a character is 704 + the character,
// Alt with F1 to F12 is 960 + n.

// Curses and the Linux input headers define macros with these very names; mixing them in
// would silently turn our enumerators into their numbers.
#if defined(KEY_UP) || defined(KEY_DOWN) || defined(KEY_F1) || defined(KEY_ENTER) ||               \
    defined(KEY_BACKSPACE) || defined(KEY_ESC) || defined(KEY_TAB) || defined(KEY_HOME)
#error                                                                                             \
    "key_codes.hpp: KEY_ macros from curses or linux/input-event-codes.h are defined; do not include those headers here"
#endif

namespace ko::keys {

enum KeyCode : int {
    KEY_TAB = 9,
    KEY_ESC = 27,
    KEY_DOWN = 258,
    KEY_UP = 259,
    KEY_LEFT = 260,
    KEY_RIGHT = 261,
    KEY_HOME = 262,
    KEY_BACKSPACE = 263,
    KEY_F0 = 264, // KEY_F1 … KEY_F24 are KEY_F0 + n; the name "KEY_F0" itself is not a key name
    KEY_F1 = 265,
    KEY_F2,
    KEY_F3,
    KEY_F4,
    KEY_F5,
    KEY_F6,
    KEY_F7,
    KEY_F8,
    KEY_F9,
    KEY_F10,
    KEY_F11,
    KEY_F12,
    KEY_F13,
    KEY_F14,
    KEY_F15,
    KEY_F16,
    KEY_F17,
    KEY_F18,
    KEY_F19,
    KEY_F20,
    KEY_F21,
    KEY_F22,
    KEY_F23,
    KEY_F24,
    KEY_DC = 330,
    KEY_IC = 331,
    KEY_NPAGE = 338,
    KEY_PPAGE = 339,
    KEY_ENTER = 343,
    KEY_BTAB = 353,
    KEY_BEG = 354,
    KEY_END = 360,
    KEY_SDC = 383,
    KEY_SEND = 386,
    KEY_SHOME = 391,
    KEY_SIC = 392,
    KEY_SLEFT = 393,
    KEY_SUP = 398,
    KEY_SRIGHT = 402,
    KEY_SDOWN = 409,
    KEY_SNPAGE = 410,
    KEY_SPPAGE = 411,
    KEY_CDOWN = 514,
    KEY_CUP = 515,
    KEY_CLEFT = 516,
    KEY_CRIGHT = 517,
    KEY_CHOME = 518,
    KEY_CDC = 586,
    KEY_CIC = 587,
    KEY_CNPAGE = 594,
    KEY_CPPAGE = 595,
    KEY_CEND = 616,
    KEY_SCDOWN = 578,
    KEY_SCUP = 579,
    KEY_SCLEFT = 580,
    KEY_SCHOME = 582,
    KEY_SCRIGHT = 645,
    KEY_SCNPAGE = 658,
    KEY_SCPPAGE = 659,
    KEY_SCEND = 680,
    KEY_ALT_BACKSPACE = 712,
    KEY_ALT_SBACKSPACE = 713,
    KEY_ALT_BASE = 704,   // KEY_ALT_c = 704 + c
    KEY_ALT_F_BASE = 960, // KEY_ALT_Fn = 960 + n, n = 1 … 12
};

constexpr int key_f(int n) {
    return KEY_F0 + n;
}
constexpr int key_alt(char c) {
    return KEY_ALT_BASE + static_cast<signed char>(c);
}
constexpr int key_alt_f(int n) {
    return KEY_ALT_F_BASE + n;
}

static_assert(KEY_F24 == 288);
static_assert(key_alt('A') == 769 && key_alt('a') == 801);

} // namespace ko::keys
