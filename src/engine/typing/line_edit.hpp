#pragma once
// The pieces every change of a line is made of: the last-column check, blanks and indents,
// trimming and stray escapes, room for a longer line, the undo record of the touched span
// and the bookkeeping after the change.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/typing/tab_layout.hpp"
#include "storage/item_list.hpp"

namespace ko::engine {

constexpr unsigned char kEsc = 27;

// A space, or a TAB byte while tabs are kept in the text.
bool is_blank(unsigned char c);
// A byte that may follow ESC in an escape pair ("?" … "_").
constexpr bool is_escape_follower(unsigned char c) {
    return c >= 63 && c <= 95;
}

// True without a last column or when `column` lies at or left of it; otherwise shows
// "You may can not make changes after column %d", beeps and gives false.
bool column_allowed(int column);
// True when a line of `length` bytes fits the store; otherwise a message and a beep.
bool line_length_allowed(long long length);

// The text of line `line` of the current list (empty for a line that does not exist).
// It hands the line out in one piece: a gap left in it by typing is closed first.
std::string_view line_view(int line);
// The bytes of line `line` as two runs, any gap left where it is (the paths that run on every
// key read the line through these); empty for a line that does not exist.
storage::ItemSpans line_spans(int line);
// The length of line `line` (0 for a line that does not exist), its gap left in place.
int line_length(int line);
// Bytes offset … offset + count − 1 of the runs (clamped to them).
std::string span_bytes(const storage::ItemSpans& spans, int offset, int count);
// Replaces `removed` bytes at 0-based `offset` of line `line` by `bytes`, growing the line as
// needed; typing into a long line moves only the bytes between two changes.
void splice_line(int line, int offset, int removed, std::string_view bytes);
// Indent column of the nearest line at or before `line` holding a non-blank; 1 when none.
int line_indent(int line);
// Indent column of the nearest earlier non-blank line whose indent is left of `column`.
int unindent_column(int line, int column);
// 1-based column of the first non-blank byte, 0 when the text holds none.
int first_non_blank(std::string_view text);

// With trimming on, the length of the line without its trailing blanks; else `length`.
std::int32_t trim_line(const char* data, std::int32_t length);
// With escape display 1, removes every ESC not followed by a byte 63 … 95; the new length.
std::int32_t drop_stray_escapes(char* data, std::int32_t length);

// Makes room for `length` bytes in line `line` (growing long lines in steps, so that typing
// does not copy the line per keystroke); returns its data.
char* line_room(int line, std::int64_t length);
// Stores the new length of line `line`.
void set_line_length(int line, std::int32_t length);
// Drops stray escapes and trims line `line` after a change. The tabs of the line are laid out
// again first around the change that record_line_change announced for it (tab_layout.hpp),
// and the pinned positions behind a tab that changed length move with it.
void finish_line(int line);

// Whether the current text held a NUL byte when it was read: it is edited as with option b,
// its lines never trimmed and its TAB bytes no blanks.
bool binary_text();
// Whether changed lines lose their trailing blanks (trimming on, and no binary text).
bool trims_lines();

// Whether tab runs flow with the text in front of them: tabs are interpreted and kept as TAB
// bytes, and no TabFlowPause lives.
bool tab_runs_flow();
// The spacing of the tab stops that runs end at (the reader's).
int tab_flow_spacing();

// Lays out the tabs of line `line` again after its bytes from `changed_end` on moved
// `column_shift` columns (a join or split of lines); `cut_run` tells that those bytes begin
// inside a run of TAB bytes. The pinned positions have already followed the join. The
// caller's undo record holds the line from `changed_end` on.
void flow_tab_run_at(int line, int changed_end, int column_shift, bool cut_run = false);

// The TAB bytes of the bytes that the next change of a line puts in are tabs as a file
// holds them (one tab each: a paste, a replacement), not runs laid out as the line holds them.
void set_next_change_form(TabForm form);
// Bytes the last finish_line added to the new bytes of the change (TABs of a file laid out
// up to their stops).
int new_bytes_grown();
// What the new bytes of a change of a line are, for laying out their tabs.
struct NewBytes {
    TabForm form = TabForm::Laid;
    bool kept = false;    // old bytes of a line (a join), laid out from `column`
    int column = 0;       // kept: the 0-based column they began at
    bool cut_run = false; // kept: they begin inside a run of TAB bytes
    bool copied = false;  // kept: a copy of them, on which no position stands yet
};
// The bytes that the next change of a line puts in are old bytes of a line (the end of a line
// joined to another) that began at 0-based `column`, inside a run of TAB bytes when `cut_run`;
// a copy of such bytes (a block copied) when `copied`.
void set_next_change_kept(int column, bool cut_run, bool copied = false);

// While one lives, changes leave tab runs as they are: a column block moves the columns
// behind it, tabs included.
struct TabFlowPause {
    TabFlowPause();
    ~TabFlowPause();
    TabFlowPause(const TabFlowPause&) = delete;
    TabFlowPause& operator=(const TabFlowPause&) = delete;
};

// The line-changed undo record for a change of line `line` that keeps the bytes in front of
// `start` and the last `tail` bytes; widened so that the trimming and escape dropping of
// finish_line stay inside it. The cursor before is the current cursor.
void record_line_change(int line, int start, int tail, bool group);
// After a change: change flags of every window of the list, the last-change position and the
// cursor-after position of the newest undo record.
void mark_changed(int line, int column, int line_after, int column_after);

// Appends empty lines until line `line` exists (each recorded as inserted). Returns whether
// it recorded anything.
bool append_lines_up_to(int line);

} // namespace ko::engine
