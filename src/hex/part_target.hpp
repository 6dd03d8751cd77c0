#pragma once
// Before a part goes to disk: the name must still lead to the file the editor holds open, and
// that file must still hold the bytes the part was read from. A file deleted, replaced or cut
// short behind the editor's back would otherwise get the bytes into a deleted inode, or stale
// bytes past its new end.

#include <cstdint>

#include "hex/hex_editor.hpp"

namespace ko::hex {

// Whether the file has changed on disk so that writing the part now would go astray: the name
// leads to no file or another one, or the file has become shorter than the part's bytes that
// came from it. Disks and nameless editors are never changed.
bool part_target_changed(const HexEditor& hex);

// Writes the file to its name anew: a missing or other file is replaced by the bytes of the
// file the editor holds, which it then holds under the name; a shortened file is kept. Either
// way the part is written afterwards by the caller. False (errno set) when that failed.
bool renew_part_target(HexEditor& hex);

} // namespace ko::hex
