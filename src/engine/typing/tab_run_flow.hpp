#pragma once
// A TAB read from a file is kept as a run of TAB bytes up to the next tab stop. When the text
// in front of such a run on its line grows or shrinks, the run flows as a tab would: it
// shrinks or grows (keeping at least one byte per tab) so that it still ends at a tab stop and
// the text behind it keeps its column. The writer then gives back one TAB per stop.

#include <string>
#include <string_view>

namespace ko::engine {

// Columns the bytes take on the screen: an escape pair counts as one when `escape_pairs`; in
// a UTF-8 text (`utf8`) display columns, as the reader counted them when it expanded the TABs.
int text_columns(std::string_view bytes, bool escape_pairs, bool utf8 = false);

struct TabRunFlow {
    int offset = -1;  // 0-based byte where the run begins (−1: nothing flowed)
    int old_size = 0; // bytes of the run before
    int new_size = 0; // bytes of the run now
};

// `line` has just been changed in front of byte `changed_end`: the bytes from there on are
// the old ones, standing `column_shift` columns right (left when negative) of where they
// stood. The first run of TAB bytes at or behind `changed_end` that ended at a tab stop (a
// multiple of `spacing`) before the change is made to end at the same number of stops from
// its new column. Returns what changed.
TabRunFlow flow_tab_run(std::string& line, int changed_end, int column_shift, int spacing,
                        bool escape_pairs, bool utf8 = false);

} // namespace ko::engine
