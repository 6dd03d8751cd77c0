#pragma once
// The engine's changing state in one record: the options, the window table, the values of
// the current window, the pinned positions and the command loop's own values. Everything a
// test needs to start afresh is reset by reset_engine().

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/hooks.hpp"
#include "engine/undo/undo.hpp"
#include "storage/item_list.hpp"
#include "storage/position.hpp"

namespace ko::platform {
struct Registry;
} // namespace ko::platform

namespace ko::engine {

class PrintService;

using storage::Position;

class Screen;
class ChildWindow;
class Host;
class CommandSource;
class MatchList;

constexpr int kMaxWindows = 22;  // records 1 … 22 are windows, record 0 is none
constexpr int kMarkerCount = 10; // markers 0 … 9

// Change flags of a window: every change sets kChangedAll; bit 0 is "changed since saved".
constexpr std::uint8_t kChangedSinceSaved = 1;
constexpr std::uint8_t kChangedAll = 7;

// One open window: its file, its lines, its view and marks while another window is current.
struct WindowRecord {
    std::int32_t origin_column = 0; // screen column of the first cell − 1 (0 for child windows)
    std::int32_t origin_row = 1;    // screen row of the first text row (1 for child windows)
    std::int32_t columns = 0;       // cells of the text area + 1, as the child window reports
    std::int32_t rows = 0;
    std::int32_t change_counter = 0;     // changes since the last timed backup
    timespec file_time{};                // modification time of the file when it was read
    storage::ItemList* list = nullptr;   // null = free record
    std::string name;                    // each record owns its copy of the file name
    UndoRecord* undo_list = nullptr;     // newest undo record
    UndoRecord* undo_position = nullptr; // the record the next undo reverts
    std::uint8_t change_flags = 0;       // bit 0: changed since saved
    std::uint8_t line_end_seen = 1;      // the last line ended with a line end
    std::uint8_t read_only = 0;
    std::uint8_t unicode_file = 0; // read from and written back as UTF-16
    std::uint8_t all_ansi = 1;     // no UTF-16 character above 0xFF was read
    std::uint8_t line_ends = 0;    // files::LineEnds: as the settings say, MS-DOS or UNIX
    std::uint8_t utf8_file = 0;    // read from and written back as UTF-8
    std::uint8_t utf8_bom = 0;     // with utf8_file or utf8_text: the file starts with the mark
    // The lines hold UTF-8 characters as in the file (or decoded from UTF-16) and the editor
    // works in characters; 0: an 8-bit text, one byte a character.
    std::uint8_t utf8_text = 0;
    std::uint8_t utf16_big_endian = 0; // with unicode_file and utf8_text: written as UTF-16BE
    std::string charset;               // with utf8_text: the file's character set, empty for UTF-8
    std::uint8_t binary_file = 0;      // held a NUL byte: read, edited and written as with -b
    std::uint8_t gone_from_disk = 0;   // its file was deleted or renamed away while open
    std::int32_t top = 0;              // saved lines above the window
    std::int32_t left = 0;             // saved columns scrolled off
    Position cursor;                   // saved absolute cursor (line 0 = none saved)
    std::array<Position, kMarkerCount> markers{};
    Position block_begin;
    Position block_end; // column −1 = to the end of the line
    Position last_change;
    ChildWindow* child = nullptr;               // the child window showing this record
    std::array<std::int32_t, 2> child_values{}; // kept by the child window and the compare
    std::uint32_t serial = 0; // names the window for as long as it is open (never reused)
    // Holds the text piped in on standard input; it has no file name until it is saved.
    bool from_standard_input = false;
};

// Program-wide settings that commands toggle and that typing, display and search read.
struct Options {
    std::uint8_t insert_mode = 1; // 1 insert, 0 replace
    std::uint8_t auto_indent = 1;
    std::uint8_t ignore_case = 1;    // search ignores letter case
    std::uint8_t edit_allowed = 1;   // 0 = view-only
    std::uint8_t escape_display = 2; // 1 = control characters kept as ESC + letter and shown as ^
    std::uint8_t trim_trailing = 1;
    std::uint8_t trim_changed = 0; // the lines the user changes lose their trailing blanks
    std::uint8_t keep_tabs = 1;    // TAB bytes stay in the text and count as blanks
    std::uint8_t interpret_tabs = 1;
    std::uint8_t default_unicode = 0; // unicode_file of a new window (option uni)
    std::uint8_t default_utf8 = 0;    // utf8_text of a new window (a UTF-8 locale)
    std::int32_t last_column = 0;     // 0 = none
    std::uint8_t block_kind = 0;      // 0 stream block, 1 column block
    std::uint8_t block_persistent = 0;
    std::vector<std::int32_t> tab_stops; // ascending columns ≥ 1
    std::int32_t tab_spacing = 8;        // behind the last stop; 0 = none
    std::uint8_t print_wrap = 1;         // long lines are wrapped when printed
    std::int8_t find_direction = 1;      // 1 forward, −1 backward
    std::uint8_t find_word = 0;          // 1 whole words
    std::uint8_t compare_ignore_leading = 0;
    std::uint8_t compare_ignore_trailing = 0;
    std::uint8_t compare_ignore_spaces = 0;
    std::uint8_t compare_ignore_empty = 0;
    std::uint8_t hard_return = 0;     // byte shown behind a line's end; 0 = blank
    std::uint8_t show_high_chars = 1; // 0: bytes from 80h up are shown as "."
    std::uint8_t show_hits = 1;       // every hit of the last search on the screen is marked
    std::uint8_t show_bracket = 1;    // the bracket matching the one at the caret is marked
    std::uint8_t line_numbers = 0;    // a gutter left of the text shows each line's number
    std::uint8_t syntax_colours = 1;  // texts of a known language are coloured
    std::string syntax_language;      // set: every text is coloured as this language
};

// The values of the current window that the engine works on; loaded from the window record
// when the window becomes current and written back when another one does.
struct EngineValues {
    storage::ItemList* list = nullptr; // none when no text window is current
    std::int32_t line_count = 0;
    std::int32_t top = 0;  // lines above the window
    std::int32_t row = 0;  // cursor row, 1-based; cursor line = top + row
    std::int32_t left = 0; // columns scrolled off
    std::int32_t col = 0;  // cursor column in the window; cursor column = left + col
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    std::int32_t origin_row = 1;
    std::int32_t origin_column = 0;
    std::array<Position, kMarkerCount> markers{};
    Position block_begin;
    Position block_end;
    Position last_change;
    // Where the cursor stands inside a cluster right behind a character just typed (a joiner
    // or a mark that binds to the character behind it), so that the next one goes behind it.
    Position typing_point;
    // References into the current window record; null without a list.
    std::uint8_t* change_flags = nullptr;
    std::uint8_t* line_end_seen = nullptr;
    std::uint8_t* unicode_file = nullptr;
    UndoRecord** undo_list = nullptr;
    UndoRecord** undo_position = nullptr;
    std::int32_t* change_counter = nullptr;
    // Changes recorded for undo with counting asked for, but not yet made: they are counted
    // for the backup every N changes once they are made (count_recorded_changes).
    std::int32_t uncounted_changes = 0;
};

// One position that follows insertions and deletions. Block ends are inclusive, which
// changes how a deletion moves them.
struct PinnedPosition {
    Position* position = nullptr;
    bool block_end = false;
};

struct PinnedPositions {
    std::vector<PinnedPosition> entries; // registered ones first, then the rebuilt part
    std::size_t registered = 0;          // how many in front were registered by an operation
};

// Values the command loop keeps between commands.
struct LoopState {
    Position anchor;              // fixed end of a shift-selection (line 0 = unset)
    bool anchor_reset = false;    // set the anchor to the cursor before the next command
    bool scroll_mode = false;     // movement commands move the view instead of the cursor
    int private_previous = 0;     // used when the caller passes no previous-command reference
    bool private_quit = false;    // used when the caller passes no quit-flag reference
    int key_assignment_count = 0; // command-line key assignments (codes −1 … −n)
    std::vector<std::string> key_assignment_texts; // their texts, assignment 1 first
    int key_assignment_active = 0;   // the assignment whose text is worked through (0 none)
    int key_assignment_position = 0; // position in the assignment text being worked through
    CommandSource* source = nullptr; // the source run_loop reads; commands with a key loop
                                     // of their own read it too
    // The current window's last paint: where the caret stood, and whether it drew marks that
    // follow the caret (the current hit, the matching bracket): a caret that moves then
    // repaints the window.
    Position marked_caret;
    const void* marked_list = nullptr;
    bool caret_marks_shown = false;
};

// Flags of the learn buffer that the engine reads (the buffer itself lives with the keys).
struct LearnFlags {
    bool learning = false;  // recording: the status line shows " learning"
    bool executing = false; // playing over a block or the file: the status writer is quiet
    bool playing = false;   // the buffer is being played back: the caret is left alone
};

// The screen state of the layer (the caret), kept for every back end.
struct CaretState {
    bool visible = false;
    int shape = 1; // 1 normal, 2 insert, 3 replace
};

// What a result window asked for: the entry to go to, or the list to save (MATCH_CHOOSE,
// MATCH_SAVE carry it out between commands, like any other input).
struct MatchAction {
    std::shared_ptr<MatchList> list;
    std::size_t index = 0;
};

struct SyntaxColours;

struct Engine {
    Options options;
    std::array<WindowRecord, kMaxWindows + 1> windows{}; // index 0 unused
    int current_window = 0;        // sign × record number; negative for a hex window; 0 = none
    std::uint32_t last_serial = 0; // the serial of the newest window
    std::string current_name;      // file name of the current window
    EngineValues values;
    PinnedPositions pinned;
    LoopState loop;
    LearnFlags learn;
    CaretState caret;
    // Installed message writer: nullptr = messages are not written. The status writer is
    // the engine's own; the hex editor installs its own while it runs.
    void (*message_hook)(const char* text) = nullptr;
    Screen* screen = nullptr; // not owned; null = no output
    Host* host = nullptr;     // not owned; null = prompts cancel, no beep
    EngineHooks hooks;
    // The parsed texts the screen colours (engine/screen/syntax_marks.hpp), made when first
    // asked for.
    std::shared_ptr<SyntaxColours> syntax_colours;
    MatchAction match_action;
    // The printer behind PRINT_P when the host has no print dialog; null: none installed.
    PrintService* print_service = nullptr;
    // Where the printer's margins and font are kept; null: the defaults, nothing stored.
    platform::Registry* registry = nullptr;
};

Engine& engine();
// Closes every window (freeing its list) and puts every value back to its start value;
// the screen, host and hooks are uninstalled too.
void reset_engine();

// Number of the current record (magnitude of the current window number), 0 = none.
int current_record();
WindowRecord& current_window_record();
int cursor_line();
int cursor_column();

} // namespace ko::engine
