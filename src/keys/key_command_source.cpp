#include "keys/key_command_source.hpp"

#include <ctime>

#include "engine/blocks/clipboard_text.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/files/disk_watch.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "keys/hex_command_table.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::keys {

bool KeyCommandSource::next_command(ko::engine::SourceCommand& command) {
    for (;;) {
        command = ko::engine::SourceCommand{};
        if (m_port.stopped() || m_port.stop_requested()) return false;
        if (take_pasted(command)) return true;
        end_paste();
        if (m_port.take_menu_command(command)) {
            if (command.code != 0 && m_port.run_local_command(command.code)) continue;
            return true;
        }
        if (const int window = m_port.take_window_request(); window != 0) {
            m_port.go_to_window(window);
            continue;
        }
        if (ko::engine::MouseAction action; m_port.take_mouse_action(action)) {
            ko::engine::apply_mouse_action(action);
            // The hex loop runs the page moves of the wheel between its commands: it is given
            // a step that changes nothing, so that it gets to them before the next key.
            if (ko::engine::active_hex_editor()) {
                command.character = -2;
                return true;
            }
            continue;
        }
        if (std::string text; m_port.take_paste(text)) {
            if (!paste_fits_text(text)) continue;
            m_paste.erase(0, m_paste_next);
            m_paste_next = 0;
            m_paste += text;
            continue;
        }
        if (m_port.take_backup_due()) {
            // Timed backups are made while the engine waits at the top, never inside a command.
            const std::time_t now = std::time(nullptr);
            if (ko::engine::backup_due(now)) ko::engine::perform_due_backups(now);
            continue;
        }
        // Never while the learn buffer plays: its keys go to the text they were made for.
        const ko::engine::LearnFlags& learn = ko::engine::engine().learn;
        if (m_port.watches_disk() && !learn.playing && !learn.executing &&
            (m_port.take_disk_check_due() || window_changed())) {
            // A file changed on disk is read again or asked about between commands only.
            ko::engine::check_file_on_disk();
            continue;
        }
        const bool played = learn_item_ready(m_reader);
        if (played || key_waiting(m_reader) || m_reader.unread_byte >= 0) {
            int code = 0;
            const int result = get_command(m_reader, *m_active, true, code);
            if (result >= 32) {
                command.character = result;
                return true;
            }
            if (result == 0 && code != 0) {
                if (m_port.run_local_command(code)) continue;
                command.code = code;
                return true;
            }
            // A played item that gives nothing (a control character, a code the table does
            // not know) is still a step, so that the loop's checks after it run: an execution
            // of such items alone stops at Esc instead of spinning here.
            if (played) return true;
            continue; // nothing to do: an unbound key, a cancelled two-key prompt
        }
        if (m_port.watches_disk()) ko::engine::watch_open_folders();
        if (!m_port.wait_for_input()) return false;
    }
}

// True once for each window that becomes current: its file is looked at on disk then, as it
// was not looked at while another window was current.
bool KeyCommandSource::window_changed() {
    const ko::engine::Engine& e = ko::engine::engine();
    const int number = e.current_window;
    const std::uint32_t serial =
        number > 0 && number <= ko::engine::kMaxWindows ? e.windows[number].serial : 0;
    if (serial == m_checked_serial) return false;
    m_checked_serial = serial;
    return serial != 0;
}

void KeyCommandSource::use_hex_commands(bool hex, bool edit_allowed, bool held_as_text) {
    if (hex) {
        build_hex_command_table(m_hex_table, edit_allowed, held_as_text, m_reader.tables);
        m_active = &m_hex_table;
    } else {
        m_active = &m_table;
    }
}

// An 8-bit text takes no paste that holds characters it has no byte for: the whole paste is
// refused with a message, as the clipboard's is, instead of one refusal a character.
bool KeyCommandSource::paste_fits_text(std::string_view text) {
    if (!ko::engine::engine().values.list || ko::engine::active_hex_editor() ||
        ko::engine::utf8_text())
        return true;
    const std::size_t missing = ko::engine::characters_without_byte(text);
    if (missing == 0) return true;
    ko::engine::show_message(ko::engine::no_byte_paste_message(missing).c_str());
    ko::engine::beep();
    return false;
}

// A paste is typed with auto-indent off, so that it keeps its own indentation; CR LF, CR and
// LF each end a line. Its text is UTF-8: a character goes as its Windows-1252 byte or, beyond
// that table, whole (a byte that begins no well-formed sequence as itself).
bool KeyCommandSource::take_pasted(ko::engine::SourceCommand& command) {
    while (m_paste_next < m_paste.size()) {
        const std::size_t at = m_paste_next++;
        const auto c = static_cast<unsigned char>(m_paste[at]);
        if (c == '\n' && m_last_pasted == '\r') {
            m_last_pasted = c;
            continue;
        }
        m_last_pasted = c;
        if (!m_pasting) {
            m_pasting = true;
            m_saved_indent = ko::engine::engine().options.auto_indent;
            ko::engine::engine().options.auto_indent = 0;
        }
        if (c == '\r' || c == '\n') {
            command.code = ko::engine::ENTER;
            return true;
        }
        if (c >= 0x80) {
            std::size_t length = 0;
            const char32_t ch = platform::decode_utf8(m_paste, at, length);
            if (length > 0) {
                m_paste_next = at + length;
                const int byte = platform::cp1252_byte(ch);
                command.character =
                    byte >= 0 ? byte : platform::kUnicodeCharacter + static_cast<int>(ch);
                return true;
            }
        }
        if (c == '\t' || c >= 32) {
            command.character = c;
            return true;
        }
    }
    m_paste.clear();
    m_paste_next = 0;
    return false;
}

void KeyCommandSource::end_paste() {
    if (!m_pasting) return;
    m_pasting = false;
    m_last_pasted = 0;
    ko::engine::engine().options.auto_indent = m_saved_indent;
}

} // namespace ko::keys
