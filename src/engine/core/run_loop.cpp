/*
 * Reads commands from a source and executes them one at a time until a command sets the local quit
 * flag or the source has no more. Around each wait the caret is placed and shaped for a current
 * window, then hidden once a command arrives; during learn playback the caret is left alone.
 */
#include "engine/core/run_loop.hpp"

#include "engine/core/engine_state.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/learn/learn_buffer.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/screen.hpp"
#include "engine/screen/view.hpp"
#include "engine/screen/window_rows.hpp"

namespace ko::engine {

void run_loop(CommandSource& source) {
    Engine& e = engine();
    int previous = 0;
    bool quit = false;
    // Restored at the end, so a loop run from inside a command hands the source back.
    CommandSource* outer = e.loop.source;
    e.loop.source = &source;
    while (!quit) {
        if (!e.learn.playing && current_record() > 0) {
            repaint_for_caret_marks();
            const EngineValues& v = e.values;
            screen_goto(caret_screen_column(), v.origin_row + v.row);
            caret_shape(e.options.insert_mode ? 2 : 3);
            caret_show();
        }
        e.loop.scroll_mode = false;
        SourceCommand command;
        if (!source.next_command(command)) break;
        e.loop.scroll_mode = command.scroll_mode;
        if (!e.learn.playing) {
            caret_shape(1);
            caret_hide();
        }
        execute_command(command.code, command.character, &previous, &quit);
        learn_after_command();
    }
    e.loop.source = outer;
}

} // namespace ko::engine
