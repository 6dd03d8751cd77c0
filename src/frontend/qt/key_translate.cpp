/*
 * Converts Qt key presses and input-method commits into the key reader's terms: Qt modifier flags
 * become host modifier bits and the reported text becomes code points. The key reader's own
 * functions then make every decision.
 */
#include "frontend/qt/key_translate.hpp"

#include <QList>
#include <string>

namespace ko::frontend {
namespace {

unsigned host_modifiers(Qt::KeyboardModifiers mods) {
    unsigned bits = 0;
    if (mods.testFlag(Qt::ShiftModifier)) bits |= keys::host_shift;
    if (mods.testFlag(Qt::ControlModifier)) bits |= keys::host_ctrl;
    if (mods.testFlag(Qt::AltModifier)) bits |= keys::host_alt;
    // The keypad flag travels with the modifiers, so keypad keys and main-block keys can be told
    // apart.
    if (mods.testFlag(Qt::KeypadModifier)) bits |= keys::host_keypad;
    return bits;
}

// The typed text as code points.
std::u32string text_characters(const QString& text) {
    // toUcs4 joins surrogate pairs, so a character outside the basic plane arrives as one code
    // point.
    const QList<uint> units = text.toUcs4();
    std::u32string characters;
    characters.reserve(static_cast<std::size_t>(units.size()));
    for (const uint ch : units)
        characters += static_cast<char32_t>(ch);
    return characters;
}

} // namespace

std::optional<PcKey> pc_key_for(int qt_key, bool keypad) {
    return keys::pc_key_for(qt_key, keypad);
}

KeyDecision translate_key(int qt_key, Qt::KeyboardModifiers mods, const QString& text) {
    // The converted string is a temporary that lives until the end of this full expression, so the
    // view stays valid during the call.
    return keys::decide_key_press(qt_key, host_modifiers(mods),
                                  std::u32string_view(text_characters(text)));
}

std::vector<WinKeyEvent> translate_commit(const QString& text) {
    std::vector<WinKeyEvent> out;
    // Committed text is typed as it is: the same characters as a key press without keys.
    for (const keys::KeyEvent& typed :
         keys::decide_key_press(0, 0, std::u32string_view(text_characters(text))).events) {
        WinKeyEvent ev;
        ev.kind = keys::key_event_character;
        ev.code = typed.code;
        out.push_back(ev);
    }
    return out;
}

bool alt_key_for_engine(int qt_key, Qt::KeyboardModifiers mods) {
    return keys::alt_key_for_engine(qt_key, host_modifiers(mods));
}

} // namespace ko::frontend
