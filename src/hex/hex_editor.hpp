#pragma once
// The hex editor's model: one part of 256 bytes of a file or disk, shown as 16 rows of 16
// bytes, the cursor in it, the bytes typed since the part was read, the block and markers.
// Every offset is 64-bit, so a file of any size is reached at any byte. Reads and writes go
// through device access (platform/device.hpp), which treats files and floppy drives alike.
// Messages, prompts and redraws go through the HexUi the editor is given.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "hex/hex_ui.hpp"
#include "hex/piece_table.hpp"
#include "platform/device.hpp"

namespace ko::hex {

constexpr int kPartSize = 256;   // bytes of one part
constexpr int kBlockSize = 512;  // bytes of one block (a sector): two parts
constexpr int kRowBytes = 16;    // bytes of one row of the view
constexpr int kMarkerCount = 10; // markers 0 … 9

// A remembered place in the file: part index and byte number (0 … 255). `set` tells a
// marker at byte 0 of part 0 apart from one never set.
struct HexMark {
    bool set = false;
    std::uint64_t part = 0;
    int byte = 0;
};

// One end of the marked block: part index and byte number + 1 (one more for an end set on
// the low hex digit); field 0 = not set.
struct HexBlockEnd {
    std::uint64_t part = 0;
    int field = 0;
};

// A byte typed over the shown part since it was read, with what it replaced, kept so that
// an undo can take it back and a redo do it again.
struct TypedByte {
    std::uint64_t offset = 0;
    std::uint8_t value = 0;
    std::uint8_t old_value = 0;
    bool was_changed = false; // the byte showed as changed before
    int old_valid = 0;        // the part's valid bytes before (typing past the end adds one)
    bool joined = false;      // one step with the byte before it (the bytes of one value)
};

// What a file shown under its own name was when the editor opened it or last wrote it:
// another program that replaced, cut or wrote it since changes one of these.
struct DiskStamp {
    bool known = false; // false: a device, a text's copy, or a file that could not be asked
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;    // bytes
    std::int64_t seconds = 0; // modification time
    std::int64_t nanoseconds = 0;
    bool operator==(const DiskStamp&) const = default;
};

// The data inspector beside or below the view (inspector_panel.hpp): the values of the bytes at
// the cursor. While it has the focus, the keys choose a field and type a value for it.
struct HexInspector {
    bool shown = false;
    bool focused = false;
    int field = 0; // the chosen field: an InspectorField
    bool big_endian = false;
};

// A second file compared with this one (hex_compare.hpp): byte x of this file stands beside
// byte x + shift of it. Only its bytes beside the shown part are read for the view.
struct HexCompare {
    bool open = false;
    platform::DevHandle handle; // read-only, owned while open
    std::string name;
    std::int64_t size = 0;
    std::int64_t shift = 0; // set by a re-align
    std::array<std::uint8_t, kPartSize> part{};
    int begin = 0;             // bytes of `part` before it are before the second file's start
    int end = 0;               // bytes of `part` from it on are past its end (or unread)
    std::int64_t read_at = -1; // the second file's offset of part[0] when read; −1: not read
};

struct HexEditor {
    platform::DevHandle handle; // owned while the editor runs
    std::string file_name;      // shown on the status line
    HexUi* ui = nullptr;        // not owned; must be set before any operation

    std::uint64_t part_index = 0;  // the shown part
    std::uint64_t part_offset = 0; // file offset of its first byte: part_index × 256
    std::array<std::uint8_t, kPartSize> part{};
    int valid = 0;      // bytes of `part` that came from the file or were appended by typing
    int disk_valid = 0; // bytes of `part` the file held when it was read or last written

    // Size found at the start, counting the extra position; meaningful when size_known.
    std::uint64_t file_size = 0;
    bool size_known = false;
    int extra = 0; // 1: the cursor may stand one byte past the data and typing appends there

    int row = 0;           // cursor row 0 … 15
    int col = 0;           // cursor column 0 … 15
    int digit = 0;         // hex field: 0 high digit, 1 low digit
    bool hex_field = true; // typing goes to the hex field, else to the ASCII field

    std::array<bool, kPartSize> changed{}; // bytes typed since the part was read or saved
    bool sector_modified = false;          // the part buffer holds unsaved changes
    std::vector<TypedByte> typed;          // the part's changes in the order they were typed
    std::vector<TypedByte> untyped;        // changes undone, the last undone at the back

    // Insertions and deletions are held in `pieces` until the file is saved whole; while
    // `pieces_held`, every read of the file's bytes goes through it and typing changes it
    // directly (there is no part buffer to save).
    PieceTable pieces;
    bool pieces_held = false;
    // After a whole save the pieces stay as the undo history while the file holds their bytes
    // (until a part is written or the file is left): an undo takes them up again. Their
    // unchanged ranges are the file's as it was at the first edit; once the save renamed a
    // new file over it, that file stays open here.
    bool history_kept = false;
    platform::DevHandle pieces_file;
    bool insert_mode = false; // typing inserts bytes instead of overwriting them

    int group_size = 1;          // bytes per group in the hex field: 1, 2, 4 or 8
    bool show_high_chars = true; // false: bytes from 80h up show as "." in the ASCII field
    bool edit_allowed = true;    // changes allowed (view-only mode clears it)
    bool held_as_text = false;   // the file is a temporary copy of a text window
    // The bytes are a UTF-8 text's: the characters of an ASCII-field search pattern are
    // searched as their UTF-8 bytes (else as their Windows-1252 bytes).
    bool utf8_text = false;

    HexBlockEnd block_begin;
    HexBlockEnd block_end;
    std::array<HexMark, kMarkerCount> markers{};
    HexMark last_change;

    std::string goto_byte_answer; // the last goto-byte answer, offered again
    HexInspector inspector;
    HexCompare compare;

    DiskStamp stamp;           // the file as the editor last opened or wrote it
    bool disk_changed = false; // another program changed the file since: a save asks first

    bool done = false;   // the hex loop ends after this command
    bool closed = false; // the file was closed (the hex loop returns 0)
};

// The state of a fresh editor on `handle` (taken over), with everything else cleared; the
// size and extra position are found from the handle.
void hex_open(HexEditor& hex, platform::DevHandle handle, const std::string& file_name, HexUi& ui,
              bool edit_allowed, bool held_as_text);
// Shows the part of `start_offset` (or offset 0 when that is unreachable); false when not
// even offset 0 can be shown.
bool hex_start(HexEditor& hex, std::uint64_t start_offset);
// Takes the size again after the file was written around the part buffer (block commands,
// typed bytes thrown away): the length found now, plus the extra position.
void retake_size(HexEditor& hex);
// Closes the handle; 0, or −1 when the close failed.
int hex_close(HexEditor& hex);
// The file the pieces' unchanged ranges are read from.
platform::DevHandle& piece_source(HexEditor& hex);
const platform::DevHandle& piece_source(const HexEditor& hex);
// Lets the history kept past a whole save go: the file no longer holds its bytes.
void forget_kept_history(HexEditor& hex);

// Reads part `index` into the part buffer and makes it the shown part; the byte count.
// A failed read shows "Unable to read sector" and leaves the part empty (count 0).
int read_part(HexEditor& hex, std::uint64_t index);
// Writes the valid bytes of the shown part at its offset: 0 written, 1 failed. With
// `report`: the failure message, or "Sector saved" with the changed map and modified flag
// cleared. A failure always leaves the changed map and the flag as they were.
int write_part(HexEditor& hex, bool report);
// The question before the shown part is left while it holds unsaved changes: kHexYes
// (written), kHexNo (changes thrown away and the part read again) or kHexEscape (nothing
// changed, the command is to be cancelled). A failed write answers kHexEscape.
int ask_save_part(HexEditor& hex);
// Shows part `index` with the cursor on `byte`, digit 0, and redraws.
void goto_position(HexEditor& hex, std::uint64_t index, int byte);
// Moves the part offset forward / back by `count`: 0, or 1 when refused.
int advance(HexEditor& hex, std::uint64_t count);
int retreat(HexEditor& hex, std::uint64_t count);
// Shows the next / previous part: 0, or 1 when refused (then nothing changed).
int next_part(HexEditor& hex);
int previous_part(HexEditor& hex);
// Shows the part holding byte `offset` with the cursor on it: true on success. On failure
// the view is as before and "Byte out of range !" is shown unless `offset` is a multiple
// of 256.
bool goto_byte(HexEditor& hex, std::uint64_t offset);

// Bytes the cursor can reach in the shown part: min(valid + extra, 256).
int reachable_bytes(const HexEditor& hex);
// Puts the cursor on the last reachable byte when it stands beyond it.
void clamp_cursor(HexEditor& hex);
int cursor_byte(const HexEditor& hex);
std::uint64_t cursor_offset(const HexEditor& hex);

// The block test: byte `byte` of part `index` lies in the marked block.
bool in_block(const HexEditor& hex, std::uint64_t index, int byte);
bool hex_block_marked(const HexEditor& hex);

// The status line: "Block: … Part: … Byte: …(..) - …(…) NAME".
std::string hex_status_line(const HexEditor& hex);
// Shows `message`, or the status line when it is null or empty.
void hex_status(HexEditor& hex, const char* message);

} // namespace ko::hex
