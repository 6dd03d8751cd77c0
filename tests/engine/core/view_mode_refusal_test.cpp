// View mode refuses every command whose row says it changes the text, in the command loop,
// however the command came: the text, the cursor and the block stay, and the message says why.

#include <gtest/gtest.h>

#include "engine/blocks/block_marks.hpp"
#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/engine_fixture.hpp"
#include "engine/screen/view.hpp"

namespace ko::engine::testing {
namespace {

using ViewModeRefusal = EngineTest;

TEST_F(ViewModeRefusal, EveryCommandThatChangesTheTextIsRefused) {
    int refused = 0;
    for (const CommandRow& row : command_rows()) {
        if (!row.changes_text || !row.handler) continue;
        SCOPED_TRACE(row.code);
        TearDown();
        SetUp();
        open_text({"abc", "def"});
        show_position(2, 2, false);
        set_block_begin(1, 1);
        set_block_end(1, 3);
        engine().options.edit_allowed = 0;
        const int beeps = host.beeps;
        int previous = 0;
        bool quit = false;
        execute_command(row.code, 0, &previous, &quit);
        EXPECT_EQ(line_text(1), "abc");
        EXPECT_EQ(line_text(2), "def");
        EXPECT_EQ(cursor_line(), 2);
        EXPECT_EQ(cursor_column(), 2);
        EXPECT_EQ(engine().values.block_begin, (Position{1, 1, 0}));
        EXPECT_EQ(screen.message_line(), "View only: the text can not be changed");
        EXPECT_EQ(host.beeps, beeps + 1);
        EXPECT_EQ(used_windows(), 1);
        ++refused;
    }
    EXPECT_GT(refused, 40); // the editing, block, undo and window commands
}

} // namespace
} // namespace ko::engine::testing
