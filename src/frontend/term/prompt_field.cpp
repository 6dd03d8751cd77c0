/*
 * Turns keys and handed-in texts into a prompt field's bytes, and measures, cuts and scrolls that
 * text by terminal cells. In a UTF-8 field the functions step over grapheme clusters by their
 * display widths; in an 8-bit field, or for an all-ASCII text, each byte is one cell. field_bytes
 * and field_form make what the field holds, while field_view, cut_to_cells and shorten_to_cells
 * choose what fits on screen, the last two building on cut_to_cells.
 */
#include "frontend/term/prompt_field.hpp"

#include "engine/search/search_text_form.hpp"
#include "frontend/term/terminal_host.hpp"
#include "platform/cp1252.hpp"
#include "platform/text_fit.hpp"
#include "platform/unicode_text.hpp"
#include "platform/utf8.hpp"

namespace ko::term {

bool field_bytes(const PromptKey& key, bool utf8, std::string& bytes) {
    bytes.clear();
    const int c = key.character;
    const bool unicode = platform::is_unicode_character(c);
    // A non-Unicode key is a byte; only 32 to 255 can become text.
    if (!unicode && (c < 32 || c > 255)) return false;
    // A byte is read as a Windows-1252 character, so both key kinds end as a code point.
    const char32_t ch = unicode ? static_cast<char32_t>(c - platform::kUnicodeCharacter)
                                : platform::cp1252_code_point(static_cast<std::uint8_t>(c));
    // Also rejects control characters reached through either mapping.
    if (ch < 32) return false;
    if (utf8) {
        platform::append_utf8(bytes, ch);
        return true;
    }
    // An 8-bit field stores Windows-1252: a Unicode character needs a byte there; a negative
    // result means it has none.
    const int byte = unicode ? platform::cp1252_byte(ch) : c;
    if (byte < 0) {
        if (!key.pasted) return false;
        bytes = "?";
        return true;
    }
    bytes.assign(1, static_cast<char>(byte));
    return true;
}

std::string field_form(std::string_view text, bool utf8) {
    // An 8-bit field keeps any bytes; a UTF-8 field converts only text that is not already valid
    // UTF-8.
    if (!utf8 || platform::is_valid_utf8(text)) return std::string(text);
    return engine::eight_bit_to_utf8(text);
}

std::size_t field_cells(std::string_view text, bool utf8) {
    return utf8 ? platform::display_width(text) : text.size();
}

std::string cut_to_cells(std::string_view text, std::size_t cells, bool utf8) {
    // substr stops at the text's end, so a short text comes back whole.
    if (!utf8 || platform::is_ascii(text)) return std::string(text.substr(0, cells));
    std::size_t end = 0;
    std::size_t used = 0;
    while (end < text.size()) {
        const std::size_t next = platform::next_cluster(text, end);
        const auto width = static_cast<std::size_t>(platform::cluster_width(text, end, next));
        if (used + width > cells) break;
        used += width;
        end = next;
    }
    return std::string(text.substr(0, end));
}

std::string shorten_to_cells(std::string_view text, std::size_t cells, bool utf8) {
    if (!utf8 || platform::is_ascii(text)) return platform::shorten_in_middle(text, cells);
    if (platform::display_width(text) <= cells) return std::string(text);
    const std::size_t mark = platform::kLeftOut.size();
    // With no room beyond the mark, the text is just cut.
    if (cells <= mark) return cut_to_cells(text, cells, true);
    // The head gets half the room left after the mark, rounded down; the tail gets the rest plus
    // any cell a wide character at the head's cut left unused.
    const std::size_t head_cells = (cells - mark) / 2;
    std::string head = cut_to_cells(text, head_cells, true);
    // The end: whole clusters taken from the back while they fit.
    const std::size_t tail_room = cells - mark - platform::display_width(head);
    std::size_t start = text.size();
    std::size_t used = 0;
    // Stopping at the head's end keeps the tail from taking bytes the head already shows.
    while (start > head.size()) {
        const std::size_t before = platform::previous_cluster(text, start);
        const auto width = static_cast<std::size_t>(platform::cluster_width(text, before, start));
        if (used + width > tail_room) break;
        used += width;
        start = before;
    }
    return head + std::string(platform::kLeftOut) + std::string(text.substr(start));
}

FieldView field_view(const LineEditor& editor, std::size_t room) {
    const std::string& text = editor.text;
    const std::size_t cursor = std::min(editor.cursor, text.size());
    if (!editor.utf8 || platform::is_ascii(text)) {
        // Scrolls so the caret stays in view: room 10, cursor 25 gives first 15, bytes 15 to 24
        // shown and caret 10, just past the last shown.
        const std::size_t first = cursor > room ? cursor - room : 0;
        return {text.substr(first, room), cursor - first};
    }
    const std::size_t caret = platform::display_width(text, cursor);
    const std::size_t first_cell = caret > room ? caret - room : 0;
    // The field starts at a whole character: one cut by the left edge is left out.
    std::size_t start = platform::offset_at_display_column(text, first_cell);
    // A wide character cut by the left edge is skipped, so the caret then stands one cell short of
    // `room`.
    if (platform::display_width(text, start) < first_cell)
        start = platform::next_cluster(text, start);
    const std::size_t start_cell = platform::display_width(text, start);
    FieldView view;
    view.text = cut_to_cells(std::string_view(text).substr(start), room, true);
    view.caret = caret - start_cell;
    return view;
}

} // namespace ko::term
