#pragma once
// The learn buffer: the keys recorded while learning and their playback. The key reader
// records every result it reads from the keyboard and asks for a played item before it reads
// the keyboard; the engine's loop checks a running execution after every command.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/outcome.hpp"

namespace ko::engine {

// Execution modes: playing once (none), once per pass over the block, over the file.
constexpr int kExecuteNone = 0;
constexpr int kExecuteBlock = 84;
constexpr int kExecuteFile = 85;

// Items above this many are not kept in the settings store (its count has 16 bits).
constexpr std::size_t kMaxStoredLearnItems = 65535;

struct LearnBuffer {
    // 1 … 255 a typed character; 0 or below the negated command; 256 and above a mouse
    // result (never recorded here, skipped on playback), or one of the two items of a typed
    // character beyond Windows-1252 (files::learn_character_items).
    std::vector<std::int16_t> items;
    bool learning = false;
    int last_recorded = 0; // command of the last result seen while learning
    int position = -1;     // next item to play; −1 when the buffer is not being played
    int mode = kExecuteNone;
    // A learn file played from a key assignment: read whole, played before the buffer.
    std::vector<std::int16_t> file_items;
    std::size_t file_next = 0;
    bool file_playing = false;
    // Saved while an execution over the block runs: the block is kept whatever the played
    // commands do, and the search's replace options come back afterwards.
    std::uint8_t saved_persistence = 0;
    std::string saved_replace_options;
    unsigned long checks = 0; // played items since the last look at the keyboard
};

LearnBuffer& learn_buffer();
void reset_learn_buffer();

// Told every result the key reader read from the keyboard.
void learn_record_item(int mouse, int character, int command);
// True when the next call of learn_next_played_item gives an item; it settles the playback
// state first (the end of the buffer, the restart of an execution).
bool learn_item_ready();
// The next played item: a character, or a command; false when nothing is being played.
bool learn_next_played_item(int& character, int& command);
// Starts playing learn file `name` (from a key assignment); failed() when it cannot be read,
// which has been shown on the message line.
platform::Outcome learn_start_file_playback(const std::string& name);
// Ends an execution over the block or the file ("Execute done ..." or, interrupted,
// "Execute interrupted ..." with a beep); nothing when none runs.
void learn_stop_execution(bool interrupted);
// Run by the command loop after every command: the end of an execution that just stopped,
// the cursor leaving the block, Esc.
void learn_after_command();
// Makes the engine's learn flags (status line, caret, quiet messages) follow the buffer.
void learn_sync_flags();
// Ends every playback and execution at once, without a message (the emergency save).
void learn_end_playback();
// Replaces the buffer by `items` (the settings store's learn section).
void learn_set_items(std::vector<std::int16_t> items);

// The code the key reader delivers when a played learn file of a key assignment has ended:
// the assignment's text goes on. Outside the command table, never recorded.
constexpr int kContinueAssignment = 299;

} // namespace ko::engine
