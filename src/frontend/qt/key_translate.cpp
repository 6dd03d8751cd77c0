#include "frontend/qt/key_translate.hpp"

#include <QList>
#include <string>

#include "frontend/qt/win1252.hpp"

namespace ko::frontend {
namespace {

unsigned host_modifiers(Qt::KeyboardModifiers mods) {
    unsigned bits = 0;
    if (mods.testFlag(Qt::ShiftModifier)) bits |= keys::host_shift;
    if (mods.testFlag(Qt::ControlModifier)) bits |= keys::host_ctrl;
    if (mods.testFlag(Qt::AltModifier)) bits |= keys::host_alt;
    if (mods.testFlag(Qt::KeypadModifier)) bits |= keys::host_keypad;
    return bits;
}

// The typed text as Windows-1252 bytes; characters without a byte are left out.
std::string text_bytes(const QString& text) {
    std::string bytes;
    for (const char32_t ch : text.toUcs4()) {
        const int byte = ansi_byte(ch);
        if (byte > 0) bytes += static_cast<char>(byte);
    }
    return bytes;
}

} // namespace

std::optional<PcKey> pc_key_for(int qt_key, bool keypad) {
    return keys::pc_key_for(qt_key, keypad);
}

KeyDecision translate_key(int qt_key, Qt::KeyboardModifiers mods, const QString& text) {
    return keys::decide_key_press(qt_key, host_modifiers(mods), text_bytes(text));
}

std::vector<WinKeyEvent> translate_commit(const QString& text) {
    std::vector<WinKeyEvent> out;
    for (const char byte : text_bytes(text)) {
        WinKeyEvent ev;
        ev.kind = keys::key_event_character;
        ev.code = static_cast<unsigned char>(byte);
        out.push_back(ev);
    }
    return out;
}

bool alt_key_for_engine(int qt_key, Qt::KeyboardModifiers mods) {
    return keys::alt_key_for_engine(qt_key, host_modifiers(mods));
}

} // namespace ko::frontend
