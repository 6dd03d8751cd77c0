#pragma once
// The command script: one item per line, the same format for the scripted test cases and
// for batch mode. Commands by name or code, typed text, key names (taken through the real key
// path), prompt answers that answer the next prompt, and the steps around the commands
// (windows, scroll bar, saving, standard output, the failure policy, repeating a command).
// tests/script/README.md describes every item.
#include <string>
#include <vector>

#include "engine/screen/host.hpp"
#include "platform/outcome.hpp"

namespace ko::keys {

struct ScriptItem {
    enum Kind {
        Command,     // a command by name or code (scroll_mode: "~NAME")
        Text,        // typed characters ("text)
        Key,         // a key pressed in the window (KEY_F3, ^K)
        Answer,      // answers the next prompt (?yes, ?text:NAME ...)
        Open,        // !open NAME
        Switch,      // !switch N
        ScrollBar,   // !scrollbar CODE
        Save,        // !save
        SaveChanged, // !save-changed
        Stdout,      // !stdout
        OnFailure,   // !on-failure stop|continue (code 1: stop)
        Repeat,      // !repeat COMMAND: the command until it fails
        Choose,      // !choose N: entry N of the newest result window is chosen
        SaveList,    // !savelist: the newest result window's Save button
    } kind = Command;
    int code = 0; // Command, Repeat: the command code; ScrollBar: the action; Choose: the entry
    bool scroll_mode = false;          // Command, Repeat: as the mouse wheel gives it
    std::string text;                  // Text: the characters; Key: the key name; Open: the name
    ko::engine::ScriptedAnswer answer; // Answer
    int line = 0;                      // line of the script, for messages
    int repeat = 1;                    // Command, Key: run this many times in a row
};

// A parsed script: its items; failed() (EINVAL) with "line N: reason" for the first line that
// is not understood, the items of the lines before it kept.
struct [[nodiscard]] ParsedScript : platform::Outcome {
    std::vector<ScriptItem> items;
};

// Parses a whole script; a repeat count stays a count of its one item, so that a short script
// cannot ask for millions of items. CR, LF and CR LF all end a line.
ParsedScript parse_command_script(const std::string& text);

// One prompt answer as the answers file and the "?" items write it: "yes", "no", "all",
// "cancel", "escape", "text:STRING", "find:LETTERS". False for anything else.
bool parse_prompt_answer(const std::string& text, ko::engine::ScriptedAnswer& answer);

// True for a word of a script that names a key: "KEY_…" or "^c".
bool is_key_item(const std::string& word);
// True when the word names a key that a key press gives.
bool is_known_key_item(const std::string& word);

} // namespace ko::keys
