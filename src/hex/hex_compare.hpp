#pragma once
// The hex editor's compare with a second file: the second file's bytes beside the shown part in
// a view of their own, the bytes that differ marked in both views, the next and previous
// difference, and a re-align after bytes were inserted or deleted in one of the files. The
// second file is opened read-only; only the bytes shown and those a search passes over are read.

#include <cstdint>
#include <string>

#include "hex/hex_editor.hpp"
#include "hex/hex_view.hpp"

namespace ko::hex {

// Opens `name` as the second file (any compare open before is closed first): false with the
// reason shown when it cannot be read.
bool compare_open(HexEditor& hex, const std::string& name);
// Closes the second file; nothing when none is open.
void compare_close(HexEditor& hex);

// Reads the second file's bytes beside the shown part when they were not read yet for it.
void refresh_compare(HexEditor& hex);
// How many bytes of the shown part differ from the second file's beside them (a byte that only
// one of the files has differs too), as last read by refresh_compare.
int compare_differing(const HexEditor& hex);

// Both views with the differing bytes marked kHexCellDiffers: this file's, and the second
// file's with its name on the line under the header. Reads the second file's bytes first.
struct CompareViews {
    HexView first;
    HexView second;
};
CompareViews render_compare_views(HexEditor& hex);

// What the status line adds while a compare is open: " | differing: N | NAME OFFSET(HEX)", the
// differing bytes of the view, and the second file's name (without its folder) and its offset
// beside the cursor.
std::string compare_status(const HexEditor& hex);

// HEX_COMPARE: asks for the second file and opens the compare, or closes the one open.
void hex_compare_command(HexEditor& hex);
// HEX_NEXT_DIFF and HEX_PREV_DIFF: the cursor to the next (previous) byte that differs.
void hex_goto_difference(HexEditor& hex, bool forward);
// HEX_REALIGN: from the cursor, where the files agree again within kRealignWindow bytes of
// either; the second file is shifted so that they stand beside each other from there.
void hex_realign(HexEditor& hex);

} // namespace ko::hex
