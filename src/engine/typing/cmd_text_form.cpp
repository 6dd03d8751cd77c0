// FORMAT_8: turns the current text from 8-bit (Windows-1252) to UTF-8 and back. Positions
// are byte columns, so every position of the text follows its bytes; the undo history is
// dropped, since its records hold bytes of the other form.

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/navigation/pinned_positions.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "engine/undo/undo.hpp"
#include "platform/cp1252.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::engine {

namespace {

// One character of a line that changes length: its byte offset, its old and new length.
struct Recoded {
    std::size_t offset;
    std::size_t old_length;
    std::size_t new_length;
};

// The line in the other form and where its characters changed length; false (with the
// offset of the first character that has no byte) when a UTF-8 line cannot be 8-bit.
bool recode_line(std::string_view text, bool to_utf8, std::string& out,
                 std::vector<Recoded>& changes, std::size_t& refused_at) {
    out.clear();
    changes.clear();
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            out += text[i++];
            continue;
        }
        if (to_utf8) {
            const std::size_t before = out.size();
            platform::append_utf8(out, platform::cp1252_code_point(byte));
            changes.push_back({i, 1, out.size() - before});
            ++i;
            continue;
        }
        std::size_t length = 0;
        const char32_t ch = platform::code_point_at(text, i, length);
        // A byte that begins no character stands for itself in Windows-1252.
        const int narrowed = length == 1 ? byte : platform::cp1252_byte(ch);
        if (narrowed < 0) {
            refused_at = i;
            return false;
        }
        out += static_cast<char>(narrowed);
        changes.push_back({i, length, 1});
        i += length;
    }
    return true;
}

} // namespace

void cmd_convert_utf8(CommandContext& /*context*/) {
    Engine& e = engine();
    EngineValues& v = e.values;
    if (!v.list) return;
    const bool to_utf8 = !utf8_text();
    std::string recoded;
    std::vector<Recoded> changes;
    if (!to_utf8) {
        // Nothing changes unless every character has its byte.
        for (int line = 1; line <= v.line_count; ++line) {
            const std::string_view text = line_view(line);
            if (platform::is_ascii(text)) continue;
            std::size_t refused = 0;
            if (!recode_line(text, false, recoded, changes, refused)) {
                std::size_t length = 0;
                const char32_t ch = platform::code_point_at(text, refused, length);
                const std::string message =
                    "Line " + std::to_string(line) + ", column " +
                    std::to_string(display_column_in(text, static_cast<int>(refused) + 1)) + ": " +
                    platform::code_point_name(ch) +
                    " has no byte in Windows-1252; the text stays UTF-8";
                show_message(message.c_str());
                beep();
                return;
            }
        }
    }
    rebuild_pinned();
    storage::Position cursor{cursor_line(), cursor_column(), 0};
    register_pinned(&cursor);
    bool beyond_ascii = false;
    for (int line = 1; line <= v.line_count; ++line) {
        const std::string_view text = line_view(line);
        if (platform::is_ascii(text)) continue;
        beyond_ascii = true;
        std::size_t refused = 0;
        recode_line(text, to_utf8, recoded, changes, refused);
        const int old_length = static_cast<int>(text.size());
        splice_line(line, 0, old_length, recoded);
        // From the line's end backwards, so that the columns still to move stay right.
        for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
            const int delta = static_cast<int>(it->new_length) - static_cast<int>(it->old_length);
            move_positions_chars(line, static_cast<int>(it->offset) + 2, delta);
        }
    }
    unregister_pinned(&cursor);
    for (int i = 1; i <= kMaxWindows; ++i) {
        WindowRecord& r = e.windows[i];
        if (r.list != v.list) continue;
        free_undo(r.undo_list, r.undo_position);
        r.utf8_text = to_utf8 ? 1 : 0;
        r.utf8_file = to_utf8 && beyond_ascii ? 1 : 0;
        if (!to_utf8) r.utf8_bom = 0;
        if (!to_utf8) r.charset.clear();
    }
    if (beyond_ascii) set_change_flags(v.change_flags, kChangedAll);
    repaint_list();
    show_position(cursor.line, std::max(cursor.column, 1), true);
    show_message(to_utf8 ? "The text is UTF-8 now (undo history cleared)"
                         : "The text is 8-bit (Windows-1252) now (undo history cleared)");
}

} // namespace ko::engine
