#pragma once
// Insertion, deletion and undo in the hex editor. Overwriting a part goes on as before (the
// part buffer, saved in place); the first insertion or deletion moves the file's
// changes into the editor's piece table, from where the view, the search and the block
// commands read them until the whole file is saved. Only a regular file of its own can
// change size: a drive, a disk image reached through a drive name, a block device or a
// text's copy keeps overwriting only.

#include <cstdint>
#include <string_view>

#include "hex/byte_scan.hpp"
#include "hex/hex_editor.hpp"
#include "hex/replace_run.hpp"

namespace ko::hex {

constexpr const char* kFixedSizeMessage =
    "Bytes cannot be inserted or deleted here: a drive or device keeps its size";
constexpr const char* kTextCopyMessage =
    "Bytes are inserted or deleted in a file opened in the hex editor, not in a text's copy";

// The file's bytes as the editor holds them: through the piece table while it holds edits.
ByteSource hex_byte_source(HexEditor& hex);
// Overwrites through the piece table while it holds edits, else in the file.
PositionedWrite hex_byte_writer(HexEditor& hex);
// The size of the bytes the editor holds (without the extra position).
std::uint64_t held_size(HexEditor& hex);

// Whether the shown file may change size; shows why not when it may not.
bool insertion_allowed(HexEditor& hex);
// Moves the typed bytes of the shown part into the piece table and reads through it from
// now on. False (with the reason shown) when the file cannot change size.
bool hold_pieces(HexEditor& hex);
// Shows byte `offset` (or the last reachable one) after an edit: the part read again
// through the table, the size taken again.
void show_edited(HexEditor& hex, std::uint64_t offset, int digit);

// INSREPL: insert mode on or off.
void hex_toggle_insert(HexEditor& hex);
// Typing while the pieces are held or in insert mode: `character` (a hex digit in the hex
// field) at the cursor.
void hex_type_held(HexEditor& hex, int character);
// DELCHAR and BACKSPACE: the byte under the cursor, or the one before it.
void hex_delete_byte(HexEditor& hex, bool before_cursor);
// BLOCK_Y: the marked bytes are taken out.
void hex_delete_block(HexEditor& hex);
// BLOCK_C while the pieces are held or in insert mode: the block's bytes go to the cursor,
// inserted in insert mode, else over the bytes there.
void hex_copy_block_held(HexEditor& hex);
// BLOCK_R while the pieces are held or in insert mode: `bytes` (a file's) at the cursor.
void hex_put_bytes_held(HexEditor& hex, std::string_view bytes);
// Writes `bytes` over those at `offset` as one change (one undo step): through the piece
// table while it holds edits, else over the shown part; bytes that go on into the next part
// make a file of its own hold its edits as pieces first (a drive, a device or a text's copy
// refuses them with kPartEndMessage). The cursor stays. False when refused.
constexpr const char* kPartEndMessage = "The value's bytes reach into the next part";
bool hex_overwrite_bytes(HexEditor& hex, std::uint64_t offset, std::string_view bytes);
// MISC_U and MISC_R: through the piece table while it holds edits, else the bytes typed
// over the shown part (overwrite mode keeps its parts and their save question).
void hex_undo(HexEditor& hex);
void hex_redo(HexEditor& hex);
// Throws the held edits away and reads the file as it is.
void drop_held_edits(HexEditor& hex);

} // namespace ko::hex
