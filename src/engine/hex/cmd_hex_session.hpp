#pragma once
// The hex editor's commands, as the command table's rows name them (hex_session.cpp). Each
// acts on the running hex editor; `code` is the command, for the handlers that serve several.
// The hex loop has already asked about unsaved bytes and refused what the mode does not offer.

namespace ko::hex {
struct HexEditor;
}

namespace ko::engine {

void hex_cmd_escape(hex::HexEditor& hex, int code);       // ESC
void hex_cmd_right(hex::HexEditor& hex, int code);        // RIGHT
void hex_cmd_left(hex::HexEditor& hex, int code);         // LEFT
void hex_cmd_down(hex::HexEditor& hex, int code);         // DOWN
void hex_cmd_up(hex::HexEditor& hex, int code);           // UP
void hex_cmd_line_begin(hex::HexEditor& hex, int code);   // LBEGIN
void hex_cmd_line_end(hex::HexEditor& hex, int code);     // LEND
void hex_cmd_part_begin(hex::HexEditor& hex, int code);   // PBEGIN
void hex_cmd_part_end(hex::HexEditor& hex, int code);     // PEND
void hex_cmd_switch_field(hex::HexEditor& hex, int code); // TAB, BTAB
void hex_cmd_page_down(hex::HexEditor& hex, int code);    // NPAGE
void hex_cmd_page_up(hex::HexEditor& hex, int code);      // PPAGE
void hex_cmd_file_begin(hex::HexEditor& hex, int code);   // FBEGIN
void hex_cmd_file_end(hex::HexEditor& hex, int code);     // FEND
void hex_cmd_goto_block(hex::HexEditor& hex, int code);   // MISC_G
void hex_cmd_goto_byte(hex::HexEditor& hex, int code);    // MISC_B
void hex_cmd_last_change(hex::HexEditor& hex, int code);  // MISC_L
void hex_cmd_save(hex::HexEditor& hex, int code);         // FILE_S
void hex_cmd_insert_mode(hex::HexEditor& hex, int code);  // INSREPL
void hex_cmd_delete_byte(hex::HexEditor& hex, int code);  // DELCHAR, BACKSPACE
void hex_cmd_undo(hex::HexEditor& hex, int code);         // MISC_U
void hex_cmd_redo(hex::HexEditor& hex, int code);         // MISC_R
void hex_cmd_delete_block(hex::HexEditor& hex, int code); // BLOCK_Y
void hex_cmd_quit(hex::HexEditor& hex, int code);         // FILE_Q, QUIT_ALL
void hex_cmd_file(hex::HexEditor& hex, int code);         // FILE_P, FILE_N, FILE_R, FILE_W, FILE_A
void hex_cmd_save_exit(hex::HexEditor& hex, int code);    // FILE_E
void hex_cmd_text_edit(hex::HexEditor& hex, int code);    // FORMAT_T
void hex_cmd_group_size(hex::HexEditor& hex, int code);   // 68 … 71
void hex_cmd_help(hex::HexEditor& hex, int code);         // HELP
void hex_cmd_shell(hex::HexEditor& hex, int code);        // SHELL
void hex_cmd_block(hex::HexEditor& hex, int code);        // BLOCK_B, E, U, C, S, A, R
void hex_cmd_search(hex::HexEditor& hex, int code);       // FINDSTR, REPLSTR, NEXTSTR
void hex_cmd_mark_set(hex::HexEditor& hex, int code);     // MARK_SET + n
void hex_cmd_mark_go(hex::HexEditor& hex, int code);      // MARK_GO + n
void hex_cmd_inspector(hex::HexEditor& hex, int code);    // HEX_INSPECTOR
void hex_cmd_enter(hex::HexEditor& hex, int code);        // ENTER, while the inspector is shown
void hex_cmd_compare(hex::HexEditor& hex, int code);      // HEX_COMPARE
void hex_cmd_difference(hex::HexEditor& hex, int code);   // HEX_NEXT_DIFF, HEX_PREV_DIFF
void hex_cmd_realign(hex::HexEditor& hex, int code);      // HEX_REALIGN

// The check marks of the group sizes: true when the running hex editor groups its bytes by
// `size` (without one, bytes are single).
bool hex_group_size_is(int size);
template <int Size> bool hex_grouped_by() {
    return hex_group_size_is(Size);
}

} // namespace ko::engine
