#pragma once
// Saving the bytes the hex editor holds in its piece table. Edits that only replaced bytes
// are written where they lie, as a part is saved. Edits that moved bytes go through a
// temporary file beside the original that receives the pieces in order (the file's ranges
// by in-kernel copies, its holes left as holes), is synced and then renamed over the
// original, whose owner, group and mode it takes; until the rename the original is
// untouched, and a failure keeps every edit.

#include <cstddef>
#include <string>

#include "hex/hex_editor.hpp"

namespace ko::hex {

// Writes the bytes of `table` to `out_fd` from offset 0 on, the unchanged ones copied from
// `file_fd`; the file ends at the table's size. 0, or the errno of what failed. Where the
// kernel cannot copy between the files, the bytes go through `buffer` (`size` bytes), or
// through one of its own when none is given. With a buffer it makes only system calls, so
// the crash handler can call it.
int write_pieces(const PieceTable& table, int file_fd, int out_fd, unsigned char* buffer = nullptr,
                 std::size_t size = 0);

// The save of FILE_S (and of the questions before the file is left) while pieces are held:
// true when the file now holds the edited bytes; the message says what happened.
bool hex_save_held(HexEditor& hex);

} // namespace ko::hex
