// The transfer of the other window's block to the cursor: the block's text is read before
// anything changes, the whole transfer is one undo step, and a result that would pass the
// last column is refused with a beep instead of cutting the user's text.

#include <algorithm>
#include <string>

#include "engine/blocks/block_area.hpp"
#include "engine/blocks/block_edit.hpp"
#include "engine/compare/window_compare.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/typing/line_edit.hpp"
#include "platform/text_fit.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

namespace {

// The block of window record `number` and its text, read as if that window were current.
bool other_block(const WindowRecord& other, BlockArea& area, BlockText& text) {
    EngineValues& v = engine().values;
    const EngineValues saved = v;
    v.list = other.list;
    v.line_count = storage::item_count(other.list);
    v.block_begin = other.block_begin;
    v.block_end = other.block_end;
    const bool marked = current_block_area(area);
    if (marked) text = read_block_text(area);
    v = saved;
    return marked;
}

int trailing_blanks(std::string_view text) {
    int count = 0;
    while (count < static_cast<int>(text.size()) &&
           is_blank(static_cast<unsigned char>(text[text.size() - 1 - count]))) {
        ++count;
    }
    return count;
}

// Whether every line the transfer leaves behind stays within the last column.
bool fits_last_column(const BlockText& text, bool column_block, int line, int column) {
    const int last_column = engine().options.last_column;
    if (last_column == 0) return true;
    if (column_block) return column + text.width - 1 <= last_column;
    const std::string_view current = line_view(line);
    std::string_view tail;
    if (column - 1 < static_cast<int>(current.size())) tail = current.substr(column - 1);
    const auto tail_length = static_cast<long long>(tail.size()) - trailing_blanks(tail);
    const int pieces = text.count() - (text.line_end ? 0 : 1); // lines added below the cursor
    const auto piece_length = [&text](int i) {
        return i < text.count() ? static_cast<long long>(text.piece(i).size()) : 0LL;
    };
    if (pieces == 0) return column - 1 + piece_length(0) + tail_length <= last_column;
    if (column - 1 + piece_length(0) > last_column) return false;
    for (int i = 1; i < pieces; ++i) {
        if (piece_length(i) > last_column) return false;
    }
    return piece_length(pieces) + tail_length <= last_column;
}

} // namespace

void transfer_block(int line, int column) {
    Engine& e = engine();
    EngineValues& v = e.values;
    save_view(1, v.top, v.row, v.left, v.col);
    const WindowRecord& other = e.windows[2];
    BlockArea area;
    BlockText text;
    if (!other_block(other, area, text)) {
        // A long name loses its middle, never the file's own name at its end.
        show_message(
            platform::format_name("First mark a block in window \"%-.48s\"", other.name).c_str());
        return;
    }
    if (!column_allowed(column)) return;
    // Within one text the cursor must not lie inside the block it copies.
    if (other.list == v.list && copy_overlaps_block(area, text, line, column)) {
        show_message(nullptr);
        return;
    }
    if (!fits_last_column(text, area.column, line, column)) {
        beep();
        return;
    }
    bool group = false;
    if (!area.column && !(column == 1 && text.line_end)) {
        // The text behind the cursor follows the inserted text without its trailing blanks.
        const std::string_view current = line_view(line);
        if (column - 1 < static_cast<int>(current.size())) {
            const int blanks = trailing_blanks(current.substr(column - 1));
            if (blanks > 0) {
                replace_in_line(line, static_cast<int>(current.size()) - blanks, blanks, {}, false);
                group = true;
            }
        }
    }
    const InsertedBlock copy = area.column ? write_column_text(line, column, text, group)
                                           : insert_stream_text(line, column, text, group);
    v.block_begin = copy.begin;
    v.block_end = copy.end;
    mark_changed(line, column, line, column);
    repaint_list();
    show_position(line, column, true);
}

void cmd_window_transfer(CommandContext& /*context*/) {
    Engine& e = engine();
    if (used_windows() < 2 || !e.values.list || !e.windows[2].list) {
        show_message("Needs 2 windows to transfer a block !");
        return;
    }
    transfer_block(cursor_line(), cursor_column());
}

} // namespace ko::engine
