#pragma once
// The key reader: raw bytes → key codes (terminal table) → commands (key definitions).
// The command filter with its two-key prompts is in command_filter.hpp.
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "keys/key_source.hpp"
#include "keys/key_tables.hpp"

namespace ko::keys {

// The learn buffer plays back and records inside get_key. The engine's learn buffer is the
// default; a test may install its own.
struct LearnHooks {
    // Asked before the keyboard is read: true with the next played item (character, or
    // command, or mouse result).
    bool (*next_played_item)(void* context, int& character, int& command,
                             int& mouse) = &default_next_played_item;
    // Told every result read from the keyboard.
    void (*record_item)(void* context, int mouse, int character,
                        int command) = &default_record_item;
    // True when next_played_item will give an item: a two-key command being played takes its
    // second key from the buffer instead of waiting for the keyboard.
    bool (*item_ready)(void* context) = &default_item_ready;
    void* context = nullptr;

    static bool default_next_played_item(void*, int& character, int& command, int& mouse);
    static void default_record_item(void*, int mouse, int character, int command);
    static bool default_item_ready(void*);
};

struct KeyReader {
    KeySource* source = nullptr;
    const KeyTables* tables = nullptr;
    LearnHooks learn;
    int timeout_seconds = -1;      // wait for a first byte (terminal); -1: no limit
    bool timed_backup_due = false; // set when that wait timed out
    void (*run_timed_backup)() = nullptr;
    bool interrupt_flag = false; // request_interrupt
    int unread_byte = -1;        // an Esc that began the next key inside a broken sequence
    void (*beep)() = &ko::engine::beep;
    void (*show_message)(const char* text) = &ko::engine::show_message; // "" clears the line
    void (*restore_cursor)() = nullptr; // puts the cursor back after a cancelled prompt
};

// What the terminal matcher yields: a byte, a key code, or (both 0) nothing.
struct KeyRead {
    int byte = 0; // 1 … 255 when no terminal entry claimed the byte, or a typed character
                  // beyond Windows-1252 (platform::kUnicodeCharacter + code point)
    int code = 0; // key code of a terminal entry
};

// Terminal matcher: groups bytes into the sequences of the terminal table.
KeyRead read_key(KeyReader& reader, bool allow_mouse, bool allow_backup);

// Key definition matcher. Returns 0 with either a character (command 0) or a command
// (character 0; a key assignment i gives -(i+1)); both 0 when nothing came or a started
// key sequence was broken off. Returns a mouse result (nonzero) otherwise.
int get_key(KeyReader& reader, bool allow_mouse, bool allow_backup, int& character, int& command);

// True when the running operation is to stop: request_interrupt was called, or among the
// keys typed meanwhile (all of which are thrown away) the last is Esc or Ctrl+C.
bool interrupt_requested(KeyReader& reader);
bool key_waiting(KeyReader& reader);
// True when the learn buffer has an item to play: get_key gives it without reading a key.
bool learn_item_ready(KeyReader& reader);
void request_interrupt(KeyReader& reader);

} // namespace ko::keys
