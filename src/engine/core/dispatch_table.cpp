/*
 * Holds the text editor's command table as one constexpr array of rows sorted by code, and answers
 * lookups on it: the row of a code, whether a code has a handler, the message for a code that has
 * none, and the code of a key-file name. Every lookup walks the rows from the first, so its cost
 * grows with the table. The compile-time check on the order keeps each code to one row, which is
 * what lets find_command stop at its first match. Rows here fill only code, name, handler and the
 * no-text flag; every other CommandRow field keeps its default.
 */
#include "engine/core/dispatch_table.hpp"

#include <array>
#include <cstring>

#include "engine/blocks/cmd_block.hpp"
#include "engine/blocks/cmd_block_transfer.hpp"
#include "engine/files/cmd_file.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/commands.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/screen/host.hpp"
#include "engine/learn/cmd_learn.hpp"
#include "engine/search/cmd_match_list.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/navigation/navigation.hpp"
#include "engine/print/cmd_print.hpp"
#include "engine/emergency/recovery_offer.hpp"
#include "engine/search/cmd_search.hpp"
#include "engine/typing/typing.hpp"
#include "engine/compare/window_compare.hpp"

namespace ko::engine {

namespace {

// Esc at the top level has nothing to cancel.
void cmd_escape(CommandContext&) {}

// The fourth field of a row, without_list: true lets the command run while no text window is
// current, as FILE_Q, FILE_P and WINDOW_N do.
constexpr bool kNoList = true; // works without a current text window
// Most rows take this value: the command is refused without a current text window.
constexpr bool kNeedsList = false;

// Codes 116 … 136 are the markers: MARK_SET n (117 + n) and MARK_GO n (127 + n); 116 is the
// code of the marker group key.
constexpr std::array kRows = std::to_array<CommandRow>({
    {0, "", cmd_type, kNeedsList}, // typing a character
    {NPAGE, "NPAGE", cmd_next_page, kNeedsList},
    {PPAGE, "PPAGE", cmd_previous_page, kNeedsList},
    {DOWN, "DOWN", cmd_down, kNeedsList},
    {UP, "UP", cmd_up, kNeedsList},
    {RIGHT, "RIGHT", cmd_right, kNeedsList},
    {LEFT, "LEFT", cmd_left, kNeedsList},
    {WLEFT, "WLEFT", cmd_word_left, kNeedsList},
    {WRIGHT, "WRIGHT", cmd_word_right, kNeedsList},
    {TAB, "TAB", cmd_tab, kNeedsList},
    {CODE, "CODE", cmd_code, kNeedsList},
    {LBEGIN, "LBEGIN", cmd_line_begin, kNeedsList},
    {LEND, "LEND", cmd_line_end, kNeedsList},
    {PBEGIN, "PBEGIN", cmd_page_begin, kNeedsList},
    {PEND, "PEND", cmd_page_end, kNeedsList},
    {FBEGIN, "FBEGIN", cmd_file_begin, kNeedsList},
    {FEND, "FEND", cmd_file_end, kNeedsList},
    {INSREPL, "INSREPL", cmd_insert_replace, kNeedsList},
    {BACKSPACE, "BACKSPACE", cmd_backspace, kNeedsList},
    {DELCHAR, "DELCHAR", cmd_delchar, kNeedsList},
    {BTAB, "BTAB", cmd_back_tab, kNeedsList},
    {DELLINE, "DELLINE", cmd_delline, kNeedsList},
    {ENTER, "ENTER", cmd_enter, kNeedsList},
    {ESC, "ESC", cmd_escape, kNoList},
    {FINDSTR, "FINDSTR", cmd_findstr, kNoList},
    {REPLSTR, "REPLSTR", cmd_replstr, kNeedsList},
    {NEXTSTR, "NEXTSTR", cmd_nextstr, kNeedsList},
    {LISTOC, "LISTOC", cmd_listoc, kNoList},
    {MISC_U, "MISC_U", cmd_undo, kNeedsList},
    {TABCHAR, "TABCHAR", cmd_tab_char, kNeedsList},
    {HELP, "HELP", cmd_help, kNoList},
    {EX_AND_SAVE, "EX_AND_SAVE", nullptr, kNeedsList},
    {FILE, "FILE", nullptr, kNeedsList},
    {FILE_W, "FILE_W", cmd_file_write, kNeedsList},
    {FILE_A, "FILE_A", cmd_file_append, kNeedsList},
    {FILE_S, "FILE_S", cmd_file_save, kNeedsList},
    {FILE_E, "FILE_E", cmd_file_save_exit, kNeedsList},
    {FILE_Q, "FILE_Q", cmd_file_quit, kNoList},
    {FILE_P, "FILE_P", cmd_file_pick, kNoList},
    {FILE_N, "FILE_N", cmd_file_pick, kNoList},
    {FILE_R, "FILE_R", cmd_file_reload, kNeedsList},
    {FILE_D, "FILE_D", cmd_file_delete, kNoList},
    {BLOCK, "BLOCK", nullptr, kNeedsList},
    {BLOCK_B, "BLOCK_B", cmd_block_begin, kNeedsList},
    {BLOCK_E, "BLOCK_E", cmd_block_end, kNeedsList},
    {BLOCK_Y, "BLOCK_Y", cmd_block_delete, kNeedsList},
    {BLOCK_C, "BLOCK_C", cmd_block_copy, kNeedsList},
    {BLOCK_M, "BLOCK_M", cmd_block_move, kNeedsList},
    {BLOCK_S, "BLOCK_S", cmd_block_save, kNeedsList},
    {BLOCK_A, "BLOCK_A", cmd_block_append, kNeedsList},
    {BLOCK_R, "BLOCK_R", cmd_block_read, kNeedsList},
    {BLOCK_F, "BLOCK_F", cmd_block_case, kNeedsList},
    {BLOCK_P, "BLOCK_P", cmd_block_case, kNeedsList},
    {BLOCK_O, "BLOCK_O", cmd_block_case, kNeedsList},
    {BLOCK_I, "BLOCK_I", cmd_block_fill, kNeedsList},
    {BLOCK_L, "BLOCK_L", cmd_block_line, kNeedsList},
    {BLOCK_U, "BLOCK_U", cmd_block_unmark, kNeedsList},
    {BLOCK_W, "BLOCK_W", cmd_toggle_block_kind, kNeedsList},
    {BLOCK_H, "BLOCK_H", cmd_block_shift, kNeedsList},
    {BLOCK_T, "BLOCK_T", cmd_toggle_block_persistence, kNeedsList},
    {FORMAT, "FORMAT", nullptr, kNeedsList},
    {FORMAT_I, "FORMAT_I", cmd_toggle_indent, kNoList},
    {FORMAT_T, "FORMAT_T", cmd_format_tab, kNoList},
    {FORMAT_C, "FORMAT_C", cmd_toggle_case, kNoList},
    {FORMAT_D, "FORMAT_D", cmd_toggle_direction, kNoList},
    {FORMAT_W, "FORMAT_W", cmd_toggle_word, kNoList},
    {FORMAT_H, "FORMAT_H", cmd_format_hex, kNeedsList},
    {FORMAT_L, "FORMAT_L", cmd_format_last_column, kNoList},
    {MISC, "MISC", nullptr, kNeedsList},
    {MISC_M, "MISC_M", cmd_match_bracket, kNeedsList},
    {MISC_L, "MISC_L", cmd_last_change, kNeedsList},
    {MISC_G, "MISC_G", cmd_goto_line, kNeedsList},
    {MISC_C, "MISC_C", cmd_goto_column, kNeedsList},
    {MISC_P, "MISC_P", cmd_goto_page, kNeedsList},
    {MISC_N, "MISC_N", cmd_page_number, kNeedsList},
    {MISC_B, "MISC_B", nullptr, kNeedsList},
    {LEARN, "LEARN", nullptr, kNeedsList},
    {LEARN_B, "LEARN_B", cmd_learn_begin, kNeedsList},
    {LEARN_E, "LEARN_E", cmd_learn_end, kNeedsList},
    {LEARN_X, "LEARN_X", cmd_learn_execute, kNeedsList},
    {LEARN_BLOCK, "", cmd_learn_execute_block, kNeedsList},
    {LEARN_FILE, "", cmd_learn_execute_file, kNeedsList},
    {LEARN_W, "LEARN_W", cmd_learn_write, kNeedsList},
    {LEARN_R, "LEARN_R", cmd_learn_read, kNeedsList},
    {WINDOW, "WINDOW", nullptr, kNeedsList},
    {WINDOW_W, "WINDOW_W", nullptr, kNeedsList},
    {WINDOW_R, "WINDOW_R", nullptr, kNeedsList},
    {WINDOW_M, "WINDOW_M", nullptr, kNeedsList},
    {WINDOW_F, "WINDOW_F", nullptr, kNeedsList},
    {WINDOW_S, "WINDOW_S", nullptr, kNeedsList},
    {WINDOW_P, "WINDOW_P", cmd_window_previous, kNeedsList},
    {WINDOW_N, "WINDOW_N", cmd_window_new, kNoList},
    {WINDOW_C, "WINDOW_C", cmd_window_compare, kNeedsList},
    {WINDOW_T, "WINDOW_T", cmd_window_transfer, kNeedsList},
    {SHELL, "SHELL", cmd_shell, kNoList},
    {COPYCLIP, "COPYCLIP", cmd_copy_clip, kNeedsList},
    {PASTECLIP, "PASTECLIP", cmd_paste_clip, kNeedsList},
    {CUTCLIP, "CUTCLIP", cmd_cut_clip, kNeedsList},
    {SNPAGE, "SNPAGE", cmd_next_page, kNeedsList},
    {SPPAGE, "SPPAGE", cmd_previous_page, kNeedsList},
    {SDOWN, "SDOWN", cmd_down, kNeedsList},
    {SUP, "SUP", cmd_up, kNeedsList},
    {SRIGHT, "SRIGHT", cmd_right, kNeedsList},
    {SLEFT, "SLEFT", cmd_left, kNeedsList},
    {SLBEGIN, "SLBEGIN", cmd_line_begin, kNeedsList},
    {SLEND, "SLEND", cmd_line_end, kNeedsList},
    {SPBEGIN, "SPBEGIN", cmd_page_begin, kNeedsList},
    {SPEND, "SPEND", cmd_page_end, kNeedsList},
    {SFBEGIN, "SFBEGIN", cmd_file_begin, kNeedsList},
    {SFEND, "SFEND", cmd_file_end, kNeedsList},
    {SWLEFT, "SWLEFT", cmd_word_left, kNeedsList},
    {SWRIGHT, "SWRIGHT", cmd_word_right, kNeedsList},
    {116, "", nullptr, kNeedsList},
    {MARK_SET, "MARK_SET", cmd_mark_set, kNeedsList},
    {MARK_SET + 1, "", cmd_mark_set, kNeedsList},
    {MARK_SET + 2, "", cmd_mark_set, kNeedsList},
    {MARK_SET + 3, "", cmd_mark_set, kNeedsList},
    {MARK_SET + 4, "", cmd_mark_set, kNeedsList},
    {MARK_SET + 5, "", cmd_mark_set, kNeedsList},
    {MARK_SET + 6, "", cmd_mark_set, kNeedsList},
    {MARK_SET + 7, "", cmd_mark_set, kNeedsList},
    {MARK_SET + 8, "", cmd_mark_set, kNeedsList},
    {MARK_SET + 9, "", cmd_mark_set, kNeedsList},
    {MARK_GO, "MARK_GO", cmd_mark_go, kNeedsList},
    {MARK_GO + 1, "", cmd_mark_go, kNeedsList},
    {MARK_GO + 2, "", cmd_mark_go, kNeedsList},
    {MARK_GO + 3, "", cmd_mark_go, kNeedsList},
    {MARK_GO + 4, "", cmd_mark_go, kNeedsList},
    {MARK_GO + 5, "", cmd_mark_go, kNeedsList},
    {MARK_GO + 6, "", cmd_mark_go, kNeedsList},
    {MARK_GO + 7, "", cmd_mark_go, kNeedsList},
    {MARK_GO + 8, "", cmd_mark_go, kNeedsList},
    {MARK_GO + 9, "", cmd_mark_go, kNeedsList},
    {FORMAT_U, "FORMAT_U", cmd_toggle_unicode, kNeedsList},
    {SWITCH_WINDOW_L, "_WINDOW_L", cmd_toggle_compare, kNeedsList},
    {SWITCH_WINDOW_I, "_WINDOW_I", cmd_toggle_compare, kNeedsList},
    {BLOCK_ALL, "BLOCK_ALL", cmd_block_all, kNeedsList},
    {PRINT, "PRINT", nullptr, kNeedsList},
    {PRINT_P, "PRINT_P", cmd_print_text, kNeedsList},
    {PRINT_S, "PRINT_S", cmd_print_setup, kNoList},
    {PRINT_F, "PRINT_F", cmd_print_font, kNoList},
    {PRINT_W, "PRINT_W", cmd_toggle_print_wrap, kNoList},
    {FORMAT_F, "FORMAT_F", nullptr, kNoList},
    {FORMAT_CUR, "FORMAT_CUR", nullptr, kNoList},
    {MISC_R, "MISC_R", cmd_redo, kNeedsList},
    {MISC_D, "MISC_D", cmd_undo_line, kNeedsList},
    {MISC_E, "MISC_E", cmd_redo_line, kNeedsList},
    {FILE_F, "FILE_F", cmd_find_in_files, kNoList},
    {GOTO_BLOCK, "", cmd_goto_block, kNeedsList},
    {SWITCH_WINDOW_G, "_WINDOW_G", cmd_toggle_compare, kNeedsList},
    {SWITCH_WINDOW_E, "_WINDOW_E", cmd_toggle_compare, kNeedsList},
    {FORMAT_8, "FORMAT_8", cmd_convert_utf8, kNeedsList},
    {FILE_C, "FILE_C", cmd_file_copies, kNoList},
    {QUIT_ALL, "QUIT_ALL", cmd_quit_all, kNoList},
    {SUSPEND, "SUSPEND", cmd_suspend, kNoList},
    {VIEW_LINE_DOWN, "", cmd_view_scroll, kNeedsList},
    {VIEW_LINE_UP, "", cmd_view_scroll, kNeedsList},
    {VIEW_COL_LEFT, "", cmd_view_scroll, kNeedsList},
    {VIEW_COL_RIGHT, "", cmd_view_scroll, kNeedsList},
    {VIEW_WIDTH_LEFT, "", cmd_view_scroll, kNeedsList},
    {VIEW_WIDTH_RIGHT, "", cmd_view_scroll, kNeedsList},
    {SCROLL_PAGE_DOWN, "", cmd_next_page, kNeedsList},
    {SCROLL_PAGE_UP, "", cmd_previous_page, kNeedsList},
    {MATCH_CHOOSE, "", cmd_match_choose, kNoList},
    {MATCH_SAVE, "", cmd_match_save, kNoList},
});

// Rows are kept in ascending code order, so that each code has one row.
constexpr bool codes_ascending() {
    // Compares each row with the one before it, starting at index 1 so that the typing row (code
    // 0) is only ever the left side. A code equal to its predecessor fails as well as a smaller
    // one, so a duplicated row is caught too; for example MARK_SET + 9 (126) must be followed by
    // MARK_GO (127), not by a second 126.
    for (std::size_t i = 1; i < kRows.size(); ++i) {
        if (kRows[i - 1].code >= kRows[i].code) return false;
    }
    return true;
}
// Checked at compile time: a row added out of order or twice stops the build, rather than leaving
// find_command to return only the earlier of two rows with one code.
static_assert(codes_ascending(), "dispatch rows must be in ascending code order");

} // namespace

// The whole table, the code-0 typing row included, in ascending code order; the span views an
// array of static storage duration, so it stays valid for the program's life.
std::span<const CommandRow> command_rows() {
    return kRows;
}

// Linear search over all rows. Codes without a row, such as 68 … 71 or 138, give null. MARK_SET +
// 3 (120) finds its own row, whose handler is cmd_mark_set like the rows of the other nine digits.
const CommandRow* find_command(int code) {
    for (const CommandRow& row : kRows) {
        if (row.code == code) return &row;
    }
    return nullptr;
}

// True only when a row exists and its handler is set: FILE (32), a group key whose row has a null
// handler, gives false, and so does 68, which has no row at all.
bool command_available(int code) {
    const CommandRow* row = find_command(code);
    return row && row->handler;
}

// Names the command when its row has a name: EX_AND_SAVE (31) gives "EX_AND_SAVE is not available
// in this version". Codes of zero or below skip the lookup, and 116, the marker group key, has
// neither name nor handler, so it gets the general sentence. Either way the message is followed by
// a beep.
void show_unavailable(int code) {
    const CommandRow* row = code > 0 ? find_command(code) : nullptr;
    if (row && *row->name)
        show_messagef("%s is not available in this version", row->name);
    else
        show_message("This command is not available in this version");
    beep();
}

// Exact, case-sensitive match with std::strcmp; the first row in table order wins. The compare
// switches are found under their key-file spellings, so "_WINDOW_L" gives 139. A null or empty
// name returns −1000 before the loop, which also keeps it from matching the rows whose name is "".
int command_code(const char* name) {
    if (!name || !*name) return -1000;
    for (const CommandRow& row : kRows) {
        if (std::strcmp(row.name, name) == 0) return row.code;
    }
    return -1000;
}

} // namespace ko::engine
