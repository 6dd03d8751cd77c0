#include "frontend/term/terminal_prompt_keys.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "frontend/term/terminal_text.hpp"
#include "keys/key_codes.hpp"

namespace ko::term {

namespace {

constexpr unsigned char kEsc = 0x1B;

} // namespace

// A prompt's key: the terminal matcher's key codes as line-editing keys; pasted text types.
PromptKey prompt_key(keys::KeyReader& reader, TerminalInput& input) {
    for (;;) {
        if (!input.paste().empty()) {
            // A prompt's line holds Windows-1252 bytes: a pasted character without one is "?".
            std::string& paste = input.paste();
            const std::size_t length = std::max<std::size_t>(utf8_sequence_at(paste), 1);
            const int c = length > 1 ? cp1252_from_utf8(std::string_view(paste).substr(0, length))
                                     : static_cast<unsigned char>(paste.front());
            paste.erase(0, length);
            if (c < 0) return {PromptKey::text, '?'};
            if (c >= 32) return {PromptKey::text, c};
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
            if (key.byte >= 32) return {PromptKey::text, key.byte};
            return {PromptKey::other, 0};
        }
    }
}

} // namespace ko::term
