#pragma once
// The command table: one row per command code, and the one place where a command is described.
// A row names the command for the key files, gives its handlers in the text editor and in the
// hex editor, says whether it needs a text and whether it changes the text (view mode refuses
// it then), and places it in the menus of the window front end and in the two-key prompts of
// the key tables, as plain data. The key tables, the menus, the prompts and view mode's
// refusal are all made from these rows (keys/command_filter.cpp, keys/hex_command_table.cpp,
// keys/menu_model.cpp).
//
// A row without a text handler is a command the program does not carry out yet: menus leave
// it disabled, the two-key prompts leave its letter out, and reached anyway (a user's key
// file) it says it is not available. A front-end row's handler is the window front end's own
// (its dialogs): the engine has none.
//
// Adding a command: give it a code in command_codes.hpp, write `void cmd_xxx(CommandContext&)`
// in a file of its subject and declare it in that file's header, and add one row at the end of
// kRows in dispatch_table.cpp (the order of the rows is the search order of the key files'
// abbreviated names, so new names go last).

#include <span>

namespace ko::hex {
struct HexEditor;
}

namespace ko::engine {

struct CommandContext {
    int code = 0;             // the command being executed
    int character = 0;        // the typed character (code 0), or −2 for the mouse
    int previous = 0;         // the command executed before this one
    bool* quit = nullptr;     // the quit flag to set when the last window has closed
    bool quit_passed = false; // the caller passed its own quit flag
    int follow_up = 0;        // set by a handler: the command to continue with (0 = none)
};

using CommandHandler = void (*)(CommandContext& context);
// The state a toggle's menu item shows as its check mark: true while it is on.
using ToggleState = bool (*)();
// A command of the hex editor on its open file; `code` is the command.
using HexHandler = void (*)(hex::HexEditor& hex, int code);

// The popups of the window front end's menu bar, in their order.
enum class MenuPopup : unsigned char { none, file, edit, block, format, misc, learn, window, help };

// A command's item in a menu. Items are shown in the order of their slots; the hundreds of a
// slot are the sections of the popup, with a separator between two sections.
struct MenuPlace {
    MenuPopup popup = MenuPopup::none;
    int slot = 0;
    const char* label = nullptr; // "&" before the mnemonic; in the hex menu null is the text
                                 // menu's label
};

// A command's key in the text editor's table. With `group`, the command is the second key
// `letter` of that group's two-key prompt, where its `word` stands at `slot` (words are
// ordered by slot; a word names its key by its capital letter, "" when another command's word
// names it); `view_word` replaces the word in view mode. `alone`: the command is also taken
// as a key of its own.
struct PromptKey {
    int group = 0;
    char letter = 0;
    int slot = 0;
    const char* word = "";
    const char* view_word = nullptr;
    bool alone = false;
};

// The prompt line of a group's first key: its title (up to the colon) and the blanks between
// its words, in the text editor (edit and view mode) and in the hex editor (a file of its own
// and a text's copy). A title without words (the markers) is the whole prompt.
struct PromptLine {
    const char* title = nullptr; // null: not a group of the text editor
    const char* gap = " ";
    const char* view_gap = " ";
    const char* hex_title = nullptr; // null: not a group of the hex editor
    const char* hex_gap = " ";
    const char* hex_held_gap = " ";
    // The prompt begins with the name of the key that the key file in use binds to the group
    // ("^B set marker 0-9"), in the text editor and in the hex editor.
    bool key_named = false;
    bool hex_key_named = false;
};

// When the hex editor offers a command that has a hex handler.
enum class HexOffer : unsigned char {
    always,
    own_file,     // only on a file of its own, not on a text window's copy
    held_as_text, // only on a text window's copy
    search,       // when this build carries out the hex search
    inspector,    // while the data inspector is shown
};

// What the hex editor asks before the command leaves the shown part.
enum class HexBefore : unsigned char {
    nothing,
    save_part, // the unsaved bytes of the shown part are offered for saving (Escape cancels)
    save_all,  // the same, then the held insertions and deletions (another file takes its place)
};

// A command's key in the hex editor's table: the second key of a group (also taken alone,
// except the markers' digits), or, without a group, a key of its own.
struct HexKey {
    int group = 0;
    char letter = 0;
    int slot = 0;
    const char* word = "";
};

struct CommandRow {
    int code;
    const char* name = "";            // the command name of the key files ("" for unnamed codes)
    CommandHandler handler = nullptr; // the text editor's; null: not carried out (see above)
    bool without_list = false;        // works when no text window is current
    bool changes_text = false;        // view mode refuses it (both editors)
    bool front_end = false;           // the window front end carries it out itself
    // Before it the selection's anchor is taken from the cursor (unless the command before
    // was a selection command, which keeps the anchor it set): a following shifted movement
    // selects from where this command left the cursor.
    bool takes_anchor = false;
    ToggleState checked = nullptr; // a toggle: its menu items carry a check mark showing this
    PromptKey key{};               // the text editor's key table and prompts
    PromptLine prompt{};           // for a group's first key: its prompt lines
    MenuPlace menu{};              // the text menu
    HexHandler hex = nullptr;      // the hex editor's handler; null: not a hex command
    HexOffer hex_offer = HexOffer::always;
    HexBefore hex_before = HexBefore::nothing;
    HexKey hex_key{};
    MenuPlace hex_menu{}; // the hex menu
};

// Every row: the hex editor's own commands (the group sizes, which the text editor does not
// know), then the text editor's.
std::span<const CommandRow> all_command_rows();
// The text editor's rows; code 0 is typing a character.
std::span<const CommandRow> command_rows();
// The text editor's row of `code`, or null when the table does not name it.
const CommandRow* find_command(int code);
// The row of `code` among all rows, or null.
const CommandRow* find_any_command(int code);
// True when the row of `code` (among all rows) takes the selection's anchor before it runs.
bool takes_anchor(int code);
// True when the engine carries out `code`: its row has a handler.
bool command_available(int code);
// The message for a command that is not available: "<NAME> is not available in this version".
void show_unavailable(int code);
// The code of a command name, or −1000 when none has that name.
int command_code(const char* name);

} // namespace ko::engine
