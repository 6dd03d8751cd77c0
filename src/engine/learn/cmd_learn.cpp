// The learn commands: begin and end learning, play the buffer once, over the block or over
// the file, write it to a learn file and read it back.

#include "engine/learn/cmd_learn.hpp"
#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/engine_state.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"
#include "engine/search/search_state.hpp"
#include "files/learn_file.hpp"

namespace ko::engine {

namespace {

// The commands that play, write or read the buffer wait until learning has ended.
bool refused_while_learning() {
    if (!learn_buffer().learning) return false;
    show_message("Still in learning mode !");
    return true;
}

void discard_waiting_keys() {
    if (const auto hook = engine().hooks.interrupt_requested) hook();
}

void start_execution(int mode) {
    LearnBuffer& b = learn_buffer();
    if (b.items.empty()) {
        show_message("Nothing in learn buffer!");
        return;
    }
    // Typing alone never fails and never leaves the file: it would type for ever.
    if (mode == kExecuteFile && files::learn_items_only_type(b.items)) {
        show_message("The learn buffer only types: executed over the file it would never end !");
        beep();
        return;
    }
    if (mode == kExecuteBlock) {
        const EngineValues& v = engine().values;
        show_position(v.block_begin.line, v.block_begin.column, false);
        SearchState& search = search_state();
        b.saved_replace_options = search.replace_options;
        if (search.kind == kKindNone) search.replace_options.clear();
        // A search among the played commands stays inside the block.
        if (search.replace_options.find('B') == std::string::npos) search.replace_options += 'B';
        // The played commands must not unmark or replace the block they work through.
        b.saved_persistence = engine().options.block_persistent;
        engine().options.block_persistent = 1;
    }
    discard_waiting_keys();
    show_message("Executing commands ... Press ESC to abort");
    b.mode = mode;
    b.position = 0;
    learn_sync_flags();
}

} // namespace

void cmd_learn_begin(CommandContext& /*context*/) {
    LearnBuffer& b = learn_buffer();
    if (b.learning) {
        show_message("Already in learning mode !");
        return;
    }
    b.items.clear();
    b.learning = true;
    b.last_recorded = 0;
    learn_sync_flags();
    show_message(nullptr);
}

void cmd_learn_end(CommandContext& /*context*/) {
    LearnBuffer& b = learn_buffer();
    if (!b.learning) {
        show_message("Not in learning mode !");
        return;
    }
    b.learning = false;
    learn_sync_flags();
    show_message(nullptr);
}

void cmd_learn_execute(CommandContext& /*context*/) {
    if (refused_while_learning()) return;
    if (learn_buffer().items.empty()) {
        show_message("Nothing in learn buffer!");
        return;
    }
    learn_buffer().position = 0;
    learn_sync_flags();
}

void cmd_learn_execute_block(CommandContext& /*context*/) {
    if (refused_while_learning()) return;
    if (!block_marked(engine().values.line_count)) {
        show_message("First mark a block !");
        return;
    }
    start_execution(kExecuteBlock);
}

void cmd_learn_execute_file(CommandContext& /*context*/) {
    if (refused_while_learning()) return;
    start_execution(kExecuteFile);
}

void cmd_learn_write(CommandContext& /*context*/) {
    if (refused_while_learning()) return;
    const LearnBuffer& b = learn_buffer();
    if (b.items.empty()) {
        show_message("Nothing to save !");
        return;
    }
    std::string name;
    ask_file("Write learn-buffer to", name, kAskFileSave, engine().values.list);
    if (name.empty()) {
        show_message(nullptr);
        return;
    }
    if (const platform::Outcome written = files::write_learn_file(name, b.items);
        written.failed()) {
        show_message(written.message.c_str());
        beep();
        return;
    }
    show_message(nullptr);
}

void cmd_learn_read(CommandContext& /*context*/) {
    if (refused_while_learning()) return;
    std::string name;
    ask_file("Read learn-buffer from", name, 0, engine().values.list);
    show_message(nullptr);
    if (name.empty()) return;
    files::LearnFileRead read = files::read_learn_file(name);
    if (read.failed()) {
        // The buffer stays as it was.
        show_message(read.message.c_str());
        beep();
        return;
    }
    LearnBuffer& b = learn_buffer();
    b.items = std::move(read.items);
    b.position = -1;
    learn_sync_flags();
    if (read.odd_byte) show_message("The learn file ends in half an item, which was left out");
}

} // namespace ko::engine
