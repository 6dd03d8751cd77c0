#include "frontend/term/terminal_prompt_keys.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "frontend/term/terminal_text.hpp"
#include "keys/key_codes.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::term {

namespace {

constexpr unsigned char kEsc = 0x1B;

} // namespace

// A prompt's key: the terminal matcher's key codes as line-editing keys; pasted text types.
PromptKey prompt_key(keys::KeyReader& reader, TerminalInput& input) {
    for (;;) {
        if (!input.paste().empty()) {
            // A pasted character goes to the field as a typed one does: its Windows-1252
            // byte, or the character itself when the code page has none (the field decides).
            std::string& paste = input.paste();
            const std::size_t length = std::max<std::size_t>(utf8_sequence_at(paste), 1);
            int c = static_cast<unsigned char>(paste.front());
            if (length > 1) {
                std::size_t used = 0;
                const char32_t ch = platform::decode_utf8(paste, 0, used);
                const int byte = platform::cp1252_byte(ch);
                c = byte >= 0 ? byte : platform::kUnicodeCharacter + static_cast<int>(ch);
            }
            paste.erase(0, length);
            if (c >= 32) return {PromptKey::text, c, true};
            continue; // line ends and tabs of a paste do not end the prompt
        }
        if (input.ended()) return {PromptKey::ended, 0};
        const keys::KeyRead key = keys::read_key(reader, false, false);
        switch (key.code) {
        case keys::KEY_LEFT:
            return {PromptKey::left, 0};
        case keys::KEY_RIGHT:
            return {PromptKey::right, 0};
        case keys::KEY_HOME:
            return {PromptKey::home, 0};
        case keys::KEY_END:
            return {PromptKey::end, 0};
        case keys::KEY_UP:
            return {PromptKey::up, 0};
        case keys::KEY_DOWN:
            return {PromptKey::down, 0};
        case keys::KEY_BACKSPACE:
            return {PromptKey::backspace, 0};
        case keys::KEY_DC:
            return {PromptKey::erase, 0};
        case keys::KEY_ENTER:
            return {PromptKey::enter, 0};
        case keys::KEY_F1:
            return {PromptKey::help, 0};
        case keys::KEY_PPAGE:
            return {PromptKey::page_up, 0};
        case keys::KEY_NPAGE:
            return {PromptKey::page_down, 0};
        case keys::KEY_BTAB:
            return {PromptKey::back_tab, 0};
        case 0:
            break;
        default:
            return {PromptKey::other, 0};
        }
        switch (key.byte) {
        case 0:
            if (input.ended()) return {PromptKey::ended, 0};
            if (!input.paste().empty()) continue;
            return {PromptKey::other, 0};
        case '\r':
        case '\n':
            return {PromptKey::enter, 0};
        case kEsc:
            return {PromptKey::escape, 0};
        case 3:
            return {PromptKey::escape, 0}; // Ctrl+C cancels as well
        case 21:
            return {PromptKey::clear_line, 0}; // Ctrl+U
        case 8:
        case 127:
            return {PromptKey::backspace, 0};
        case '\t':
            return {PromptKey::tab, 0};
        case 255:
            return {PromptKey::other, 0};
        default:
            // A typed character beyond Windows-1252 comes as kUnicodeCharacter + code point.
            if (key.byte >= 32) return {PromptKey::text, key.byte};
            return {PromptKey::other, 0};
        }
    }
}

} // namespace ko::term
