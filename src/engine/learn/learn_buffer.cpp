#include "engine/learn/learn_buffer.hpp"

#include <ctime>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/search/search_state.hpp"
#include "files/learn_file.hpp"
#include "platform/unicode_text.hpp"

namespace ko::engine {

namespace {

LearnBuffer g_buffer;

// A recording stops here, so that the buffer can always be written and read back.
constexpr std::size_t kMaxRecordedItems = files::kMaxLearnFileBytes / 2;
// Milliseconds between two looks at the keyboard while the buffer is played.
constexpr long kInterruptCheckMs = 20;

// Items the player passes over: mouse results, and halves of a character's pair that lost
// their other half.
bool is_skipped_item(const std::vector<std::int16_t>& items, std::size_t i) {
    return items[i] >= 256 && files::learn_character_at(items, i) < 0;
}

void sync_flags_of_buffer() {
    LearnFlags& flags = engine().learn;
    flags.learning = g_buffer.learning;
    flags.executing = g_buffer.mode != kExecuteNone;
    flags.playing = g_buffer.position >= 0 || g_buffer.file_playing;
}

bool has_playable_item(const std::vector<std::int16_t>& items) {
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!is_skipped_item(items, i)) return true;
    return false;
}

// The item at `items[i]` as a character or a command; `i` moves past it (past both items of
// a character's pair).
void decode(const std::vector<std::int16_t>& items, std::size_t& i, int& character, int& command) {
    command = 0;
    character = 0;
    if (const long ch = files::learn_character_at(items, i); ch >= 0) {
        character = platform::kUnicodeCharacter + static_cast<int>(ch);
        i += 2;
        return;
    }
    const std::int16_t item = items[i++];
    if (item <= 0)
        command = -item;
    else
        character = item;
}

long now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

long g_last_check_ms = 0;

// Esc or Ctrl+C typed while the buffer plays; the keyboard is looked at now and then only,
// so that a long execution is not slowed down by it.
bool interrupt_typed() {
    const long now = now_ms();
    if (now - g_last_check_ms < kInterruptCheckMs) return false;
    g_last_check_ms = now;
    const auto hook = engine().hooks.interrupt_requested;
    return hook && hook();
}

// The cursor has left the block the execution works on.
bool cursor_outside_block() {
    const EngineValues& v = engine().values;
    if (!block_marked(v.line_count)) return true;
    const Position begin = v.block_begin;
    Position end = v.block_end;
    const bool column_block = engine().options.block_kind == 1;
    if (!column_block && end.column == 0) {
        end.line -= 1;
        end.column = -1;
    }
    const int line = cursor_line();
    const int column = cursor_column();
    if (line < begin.line || line > end.line) return true;
    if ((column_block || line == begin.line) && column < begin.column) return true;
    if ((column_block || line == end.line) && end.column != -1 && column > end.column) return true;
    return false;
}

} // namespace

void learn_sync_flags() {
    sync_flags_of_buffer();
}

LearnBuffer& learn_buffer() {
    return g_buffer;
}

void reset_learn_buffer() {
    g_buffer = LearnBuffer{};
    g_last_check_ms = 0;
    sync_flags_of_buffer();
}

void learn_set_items(std::vector<std::int16_t> items) {
    g_buffer.items = std::move(items);
}

void learn_record_item(int mouse, int character, int command) {
    LearnBuffer& b = g_buffer;
    if (!b.learning) return;
    const int last = b.last_recorded;
    b.last_recorded = command;
    if (command >= LEARN && command <= LEARN_R) return;
    // The key that answers the learn prompt.
    if (last == LEARN) {
        const bool letter_or_digit = (character >= 'a' && character <= 'z') ||
                                     (character >= 'A' && character <= 'Z') ||
                                     (character >= '0' && character <= '9');
        if (command == ESC || (command == 0 && letter_or_digit)) return;
    }
    // Mouse results, key assignments and the private continuation are not learned: they
    // would not read back as what they were.
    if (mouse != 0 || command < 0 || command == kContinueAssignment) return;
    const bool wide = command == 0 && platform::is_unicode_character(character);
    if (command == 0 && !wide && (character < 1 || character > 255)) return;
    if (b.items.size() + (wide ? 2 : 1) > kMaxRecordedItems) {
        b.learning = false;
        sync_flags_of_buffer();
        show_message("Learn buffer full: learning stopped, the commands recorded are kept");
        beep();
        return;
    }
    if (wide) {
        const auto pair = files::learn_character_items(
            static_cast<char32_t>(character - platform::kUnicodeCharacter));
        b.items.insert(b.items.end(), pair.begin(), pair.end());
        return;
    }
    b.items.push_back(static_cast<std::int16_t>(command != 0 ? -command : character));
}

bool learn_item_ready() {
    LearnBuffer& b = g_buffer;
    if (b.file_playing) {
        while (b.file_next < b.file_items.size() && is_skipped_item(b.file_items, b.file_next))
            ++b.file_next;
        return true; // an item, or at the end the continuation of the assignment
    }
    for (;;) {
        const int count = static_cast<int>(b.items.size());
        if (b.position >= 0 && b.position >= count) {
            if (count == 0) {
                learn_stop_execution(false);
                b.position = -1;
                sync_flags_of_buffer();
                show_message("Nothing in learn buffer!");
                return false;
            }
            b.position = -1;
        }
        if (b.position == -1) {
            if (b.items.empty() || b.mode <= 0) {
                sync_flags_of_buffer();
                return false;
            }
            if (!has_playable_item(b.items)) {
                learn_stop_execution(false);
                return false;
            }
            b.position = 0;
        }
        if (is_skipped_item(b.items, static_cast<std::size_t>(b.position))) {
            ++b.position;
            continue;
        }
        sync_flags_of_buffer();
        return true;
    }
}

bool learn_next_played_item(int& character, int& command) {
    character = 0;
    command = 0;
    if (!learn_item_ready()) return false;
    LearnBuffer& b = g_buffer;
    if (b.file_playing) {
        if (b.file_next < b.file_items.size()) {
            decode(b.file_items, b.file_next, character, command);
        } else {
            b.file_playing = false;
            b.file_items.clear();
            b.file_next = 0;
            sync_flags_of_buffer();
            command = kContinueAssignment;
        }
        return true;
    }
    auto next = static_cast<std::size_t>(b.position);
    decode(b.items, next, character, command);
    b.position = static_cast<int>(next);
    return true;
}

platform::Outcome learn_start_file_playback(const std::string& name) {
    files::LearnFileRead read = files::read_learn_file(name);
    if (read.failed()) {
        show_message(read.message.c_str());
        beep();
        return platform::failure(read.error, std::move(read.message));
    }
    g_buffer.file_items = std::move(read.items);
    g_buffer.file_next = 0;
    g_buffer.file_playing = true;
    sync_flags_of_buffer();
    return {};
}

void learn_stop_execution(bool interrupted) {
    LearnBuffer& b = g_buffer;
    if (b.mode <= 0) return;
    const int old = b.mode;
    b.mode = kExecuteNone;
    b.position = -1;
    if (old == kExecuteBlock) {
        engine().options.block_persistent = b.saved_persistence;
        search_state().replace_options = b.saved_replace_options;
    }
    // Keys typed during the execution are not typed into the text afterwards.
    if (const auto hook = engine().hooks.interrupt_requested) hook();
    sync_flags_of_buffer();
    if (current_record() > 0) repaint_list();
    if (interrupted) {
        show_message("Execute interrupted ...");
        beep();
    } else {
        show_message("Execute done ...");
    }
    // Until the loop has seen the end, the messages of the command that ended the execution
    // (a search's "not found") stay quiet: "Execute done ..." is what the user reads.
    b.mode = -old;
    engine().learn.executing = true;
}

void learn_end_playback() {
    LearnBuffer& b = g_buffer;
    if (b.mode == kExecuteBlock) {
        engine().options.block_persistent = b.saved_persistence;
        search_state().replace_options = b.saved_replace_options;
    }
    b.mode = kExecuteNone;
    b.position = -1;
    b.file_playing = false;
    b.file_items.clear();
    sync_flags_of_buffer();
}

void learn_after_command() {
    LearnBuffer& b = g_buffer;
    // A buffer played once to its end is done: the caret comes back before the next wait.
    if (b.mode == kExecuteNone && b.position >= static_cast<int>(b.items.size())) {
        b.position = -1;
        sync_flags_of_buffer();
    }
    if (b.mode == kExecuteBlock && cursor_outside_block()) {
        learn_stop_execution(false);
    } else if ((b.mode > 0 || b.position >= 0 || b.file_playing) && interrupt_typed()) {
        if (b.mode > 0) {
            learn_stop_execution(true);
        } else {
            // Playing once, or a learn file: Esc ends it too.
            b.position = -1;
            b.file_playing = false;
            b.file_items.clear();
            sync_flags_of_buffer();
            show_message("Execute interrupted ...");
            beep();
        }
    }
    // An execution that ended during the command (or just now) is over for good.
    if (b.mode < 0) {
        b.mode = kExecuteNone;
        b.position = -1;
        sync_flags_of_buffer();
        if (current_record() > 0) repaint_list();
    }
}

} // namespace ko::engine
