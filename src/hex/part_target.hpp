#pragma once
// Before a part goes to disk: the name must still lead to the file the editor holds open, and
// that file must still hold the bytes the part was read from. A file deleted, replaced or cut
// short behind the editor's back would otherwise get the bytes into a deleted inode, or stale
// bytes past its new end.

#include <cstdint>

#include "hex/hex_editor.hpp"

namespace ko::hex {

// The question before the editor writes over a file that another program replaced, cut or
// wrote since the editor opened or last wrote it: the text editor's question.
inline constexpr const char* kDiskChangedQuestion = "Date/time of file has changed!\nOverwrite ?";

// The stamp of the file under the editor's name as it is now (none for a device, a text's
// copy or a name that leads to no file).
DiskStamp disk_stamp_now(const HexEditor& hex);
// Takes the file's stamp afresh: after the editor opened or wrote it.
void take_disk_stamp(HexEditor& hex);
// Between commands: notes in `disk_changed` that another program changed the file (the
// stamp differs), or else takes the stamp afresh, so that the editor's own writes during a
// command never count as another program's.
void watch_disk_stamp(HexEditor& hex, bool after_command);
// Before a save: true when the file is as the editor left it, or the user answered yes to
// kDiskChangedQuestion; false (nothing may be written) otherwise.
bool disk_write_allowed(HexEditor& hex);
// After a save that wrote the file: its stamp is the editor's again.
void disk_written(HexEditor& hex);

// Whether the file has changed on disk so that writing the part now would go astray: the name
// leads to no file or another one, or the file has become shorter than the part's bytes that
// came from it. Disks and nameless editors are never changed.
bool part_target_changed(const HexEditor& hex);

// Writes the file to its name anew: a missing or other file is replaced by the bytes of the
// file the editor holds, which it then holds under the name; a shortened file is kept. Either
// way the part is written afterwards by the caller. False (errno set) when that failed.
bool renew_part_target(HexEditor& hex);

} // namespace ko::hex
