/*
 * Table-driven checks of the Qt keyboard translation, where each KeyCase row feeds a Qt key, its
 * modifiers and its text to translate_key and compares the chosen route and the one event it must
 * yield. Rows routed anywhere but the engine must produce no events at all, so their kind, code
 * and scan columns are left zero and never read. The remaining tests cover translate_commit, which
 * splits committed input text into one character event per code point, alt_key_for_engine, which
 * decides which Alt combinations win over menu mnemonics, and pc_key_for for a keypad digit with
 * NumLock on.
 */
#include "frontend/qt/key_translate.hpp"

#include <gtest/gtest.h>

#include <QString>
#include <vector>

#include "platform/unicode_text.hpp"

namespace ko::frontend {
namespace {

// One expectation row: the Qt input that goes in, then the route and the fields of the single
// event expected when that route is the engine.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers mods;
    const char16_t* text;
    KeyRoute route;
    int kind; // of the first event
    int code;
    // Zero in the rows for e acute, the euro sign and the other characters that have no key of
    // their own; the AltGr omega row keeps its W key's scan code.
    int scan;
    // Grey Up and keypad Up differ only here, and only because of KeypadModifier, so extended must
    // follow the modifier and not the key.
    bool extended;
};

// Ctrl rows expect the control code whether or not Qt supplies text: Ctrl+A with empty text gives
// 1 and Ctrl+Z with text \x1a gives 26, while Return gives 13 but Ctrl+Return gives 10. Alt+F and
// Alt+W go to the menu bar, but Alt+X, Alt+Q and Alt+H stay with the engine.
const KeyCase key_cases[] = {
    {"grey Up", Qt::Key_Up, Qt::NoModifier, u"", KeyRoute::engine, 2, 0x26, 0x48, true},
    {"keypad Up", Qt::Key_Up, Qt::KeypadModifier, u"", KeyRoute::engine, 2, 0x26, 0x48, false},
    {"Ctrl+Home", Qt::Key_Home, Qt::ControlModifier, u"", KeyRoute::engine, 2, 0x24, 0x47, true},
    {"Delete", Qt::Key_Delete, Qt::NoModifier, u"", KeyRoute::engine, 2, 0x2E, 0x53, true},
    {"F1", Qt::Key_F1, Qt::NoModifier, u"", KeyRoute::engine, 2, 0x70, 0x3B, false},
    {"Shift+F10", Qt::Key_F10, Qt::ShiftModifier, u"", KeyRoute::engine, 2, 0x79, 0x44, false},
    {"F11", Qt::Key_F11, Qt::NoModifier, u"", KeyRoute::engine, 2, 0x7A, 0x57, false},
    {"F12", Qt::Key_F12, Qt::NoModifier, u"", KeyRoute::engine, 2, 0x7B, 0x58, false},
    {"letter", Qt::Key_A, Qt::NoModifier, u"a", KeyRoute::engine, 1, 'a', 0x1E, false},
    {"capital", Qt::Key_A, Qt::ShiftModifier, u"A", KeyRoute::engine, 1, 'A', 0x1E, false},
    {"Ctrl+A without text", Qt::Key_A, Qt::ControlModifier, u"", KeyRoute::engine, 1, 1, 0x1E,
     false},
    {"Ctrl+Z with text", Qt::Key_Z, Qt::ControlModifier, u"\x1a", KeyRoute::engine, 1, 26, 0x2C,
     false},
    {"Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier, u"", KeyRoute::engine, 1, 27, 0x1A, false},
    {"Ctrl+Space", Qt::Key_Space, Qt::ControlModifier, u"", KeyRoute::engine, 1, 32, 0x39, false},
    {"Tab", Qt::Key_Tab, Qt::NoModifier, u"\t", KeyRoute::engine, 1, 9, 0x0F, false},
    {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, u"", KeyRoute::engine, 2, 9, 0x0F, false},
    {"Return", Qt::Key_Return, Qt::NoModifier, u"\r", KeyRoute::engine, 1, 13, 0x1C, false},
    {"Ctrl+Return", Qt::Key_Return, Qt::ControlModifier, u"", KeyRoute::engine, 1, 10, 0x1C, false},
    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r", KeyRoute::engine, 1, 13, 0x1C,
     false},
    {"Escape", Qt::Key_Escape, Qt::NoModifier, u"\x1b", KeyRoute::engine, 1, 27, 0x01, false},
    {"Backspace", Qt::Key_Backspace, Qt::NoModifier, u"\b", KeyRoute::engine, 1, 8, 0x0E, false},
    {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, u"", KeyRoute::engine, 1, 0x7F, 0x0E,
     false},
    {"Alt+X", Qt::Key_X, Qt::AltModifier, u"", KeyRoute::engine, 2, 'X', 0x2D, false},
    {"Alt+Q", Qt::Key_Q, Qt::AltModifier, u"", KeyRoute::engine, 2, 'Q', 0x10, false},
    {"Alt+H", Qt::Key_H, Qt::AltModifier, u"", KeyRoute::engine, 2, 'H', 0x23, false},
    {"Alt+Backspace", Qt::Key_Backspace, Qt::AltModifier, u"", KeyRoute::engine, 2, 8, 0x0E, false},
    {"Alt+F opens File", Qt::Key_F, Qt::AltModifier, u"", KeyRoute::menu_bar, 0, 0, 0, false},
    {"Alt+W opens Window", Qt::Key_W, Qt::AltModifier, u"", KeyRoute::menu_bar, 0, 0, 0, false},
    {"Ctrl+Alt+X to the menu", Qt::Key_X, Qt::AltModifier | Qt::ControlModifier, u"",
     KeyRoute::menu_bar, 0, 0, 0, false},
    {"Alt+F4 to the system", Qt::Key_F4, Qt::AltModifier, u"", KeyRoute::system, 0, 0, 0, false},
    {"Alt+Left to the system", Qt::Key_Left, Qt::AltModifier, u"", KeyRoute::system, 0, 0, 0,
     false},
    {"application key", Qt::Key_Menu, Qt::NoModifier, u"", KeyRoute::popup_menu, 0, 0, 0, false},
    {"e acute", Qt::Key_Eacute, Qt::NoModifier, u"\u00e9", KeyRoute::engine, 1, 0xE9, 0, false},
    {"euro sign", Qt::Key_unknown, Qt::NoModifier, u"\u20ac", KeyRoute::engine, 1, 0x80, 0, false},
    // Beyond Windows-1252 a character goes on as itself; the text decides whether it fits.
    {"omega", Qt::Key_unknown, Qt::NoModifier, u"\u03a9", KeyRoute::engine, 1,
     platform::kUnicodeCharacter + 0x3A9, 0, false},
    {"CJK", Qt::Key_unknown, Qt::NoModifier, u"\u65e5", KeyRoute::engine, 1,
     platform::kUnicodeCharacter + 0x65E5, 0, false},
    {"emoji beyond 16 bits", Qt::Key_unknown, Qt::NoModifier, u"\U0001F600", KeyRoute::engine, 1,
     platform::kUnicodeCharacter + 0x1F600, 0, false},
    {"AltGr omega", Qt::Key_W, Qt::AltModifier | Qt::ControlModifier, u"\u03a9", KeyRoute::engine,
     1, platform::kUnicodeCharacter + 0x3A9, 0x11, false},
    {"Shift alone", Qt::Key_Shift, Qt::ShiftModifier, u"", KeyRoute::ignored, 0, 0, 0, false},
    {"Ctrl+1 types nothing", Qt::Key_1, Qt::ControlModifier, u"", KeyRoute::ignored, 0, 0, 0,
     false},
};

TEST(KeyTranslate, QtKeysBecomeTheKeyEventsOfThePcKeyboard) {
    for (const auto& c : key_cases) {
        // All rows run inside one test, so the trace puts the row's name on any failure.
        SCOPED_TRACE(c.name);
        const KeyDecision d = translate_key(c.key, c.mods, QString::fromUtf16(c.text));
        EXPECT_EQ(d.route, c.route);
        // Rows for menu_bar, system, popup_menu and ignored only check that nothing reaches the
        // engine, then skip the field comparisons.
        if (c.route != KeyRoute::engine) {
            EXPECT_TRUE(d.events.empty());
            continue;
        }
        // ASSERT rather than EXPECT, so that events[0] below is never read when the vector is
        // empty.
        ASSERT_EQ(d.events.size(), 1u);
        EXPECT_EQ(d.events[0].kind, c.kind);
        EXPECT_EQ(d.events[0].code, c.code);
        EXPECT_EQ(d.events[0].scan_code, c.scan);
        EXPECT_EQ(d.events[0].extended, c.extended);
        // Key_Backtab counts as shifted in its own right; for the Shift+Tab row this matches the
        // Shift modifier as well.
        EXPECT_EQ(d.events[0].shift,
                  c.mods.testFlag(Qt::ShiftModifier) || c.key == Qt::Key_Backtab);
        EXPECT_EQ(d.events[0].ctrl, c.mods.testFlag(Qt::ControlModifier));
        EXPECT_EQ(d.events[0].alt, c.mods.testFlag(Qt::AltModifier));
    }
}

// Six UTF-16 units go in and five events must come out: ê as 0xEA, 'a' as itself, omega and the
// emoji offset by kUnicodeCharacter, and the euro sign as 0x80.
TEST(KeyTranslate, CommittedTextGivesOneEventPerCharacter) {
    // A character of Windows-1252 as its byte, the others whole (one event for the emoji's
    // two UTF-16 units).
    const auto events = translate_commit(QString::fromUtf16(u"\u00eaa\u03a9\U0001F600\u20ac"));
    const std::vector<int> codes = {0xEA, 'a', platform::kUnicodeCharacter + 0x3A9,
                                    platform::kUnicodeCharacter + 0x1F600, 0x80};
    // ASSERT on the count first, so the loop never indexes past the end of events.
    ASSERT_EQ(events.size(), codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) {
        EXPECT_EQ(events[i].kind, keys::key_event_character);
        EXPECT_EQ(events[i].code, codes[i]) << i;
    }
}

// These results agree with the table: Alt+F is left to the menu mnemonic there, while Alt+X and
// Alt+H go to the engine. Without Alt, no key counts as an engine Alt key.
TEST(KeyTranslate, OnlyAltKeysOfTheEngineOverrideMenuMnemonics) {
    EXPECT_TRUE(alt_key_for_engine(Qt::Key_X, Qt::AltModifier));
    EXPECT_TRUE(alt_key_for_engine(Qt::Key_H, Qt::AltModifier));
    EXPECT_FALSE(alt_key_for_engine(Qt::Key_F, Qt::AltModifier));
    EXPECT_FALSE(alt_key_for_engine(Qt::Key_X, Qt::NoModifier));
}

// With the second argument true, Key_7 must map to a keypad key with its own vk and scan.
// Key_unknown must have no PC key at all.
TEST(KeyTranslate, KeypadDigitsWithNumLockAreNumpadKeys) {
    const auto key = pc_key_for(Qt::Key_7, true);
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->vk, 0x67);
    EXPECT_EQ(key->scan, 0x47);
    EXPECT_FALSE(pc_key_for(Qt::Key_unknown, false).has_value());
}

} // namespace
} // namespace ko::frontend
