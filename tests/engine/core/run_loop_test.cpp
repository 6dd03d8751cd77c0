#include "engine/core/run_loop.hpp"

#include "engine/core/command_codes.hpp"
#include "engine/engine_fixture.hpp"

namespace ko::engine::testing {
namespace {

// Gives the commands of a list and notes the caret at every wait.
class ListSource : public CommandSource {
  public:
    explicit ListSource(std::vector<SourceCommand> commands) : m_commands(std::move(commands)) {}

    struct Wait {
        bool caret_visible;
        int shape;
        bool scroll_mode;
        int caret_column, caret_row;
    };
    std::vector<Wait> waits;

    bool next_command(SourceCommand& command) override {
        const Engine& e = engine();
        int column = -1;
        int row = -1;
        if (current_record() > 0 && e.windows[1].child) {
            const auto* child = static_cast<const HeadlessChild*>(e.windows[1].child);
            column = child->caret_column;
            row = child->caret_row;
        }
        waits.push_back({e.caret.visible, e.caret.shape, e.loop.scroll_mode, column, row});
        if (m_next >= m_commands.size()) return false;
        command = m_commands[m_next++];
        return true;
    }

  private:
    std::vector<SourceCommand> m_commands;
    std::size_t m_next = 0;
};

class RunLoopTest : public EngineTest {};

TEST_F(RunLoopTest, CaretIsPlacedAndShownBeforeEveryWait) {
    open_text({"abc", "def"});
    ListSource source({{DOWN, 0, true}, {RIGHT, 0, false}, {INSREPL, 0, false}});
    run_loop(source);
    ASSERT_EQ(source.waits.size(), 4u);
    for (const auto& wait : source.waits) {
        EXPECT_TRUE(wait.caret_visible);
        EXPECT_FALSE(wait.scroll_mode);
    }
    EXPECT_EQ(source.waits[0].shape, 2);
    EXPECT_EQ(source.waits[3].shape, 3); // replace mode after INSREPL
    // DOWN in scroll mode moved the view with the cursor: line 2 stands in the first row.
    EXPECT_EQ(engine().values.top, 1);
    EXPECT_EQ(source.waits[2].caret_column, 1);
    EXPECT_EQ(source.waits[2].caret_row, 0);
}

// While a command runs the caret is hidden with the normal shape.
int g_shape_during = 0;
bool g_visible_during = true;
bool note_close() {
    g_shape_during = engine().caret.shape;
    g_visible_during = engine().caret.visible;
    return true;
}

TEST_F(RunLoopTest, CaretIsHiddenWhileACommandRunsAndQuitEndsTheLoop) {
    open_text({"abc"});
    engine().hooks.confirm_close = note_close;
    ListSource source({{FILE_Q, 0, false}, {DOWN, 0, false}});
    run_loop(source);
    EXPECT_EQ(g_shape_during, 1);
    EXPECT_FALSE(g_visible_during);
    EXPECT_EQ(source.waits.size(), 1u); // ended by the quit flag, not by the source
}

int g_read_result = 0;
std::string g_read_name;
int fake_read(const std::string& name) {
    g_read_name = name;
    return g_read_result;
}

TEST_F(RunLoopTest, OpenWindowThatCannotBeReadIsClosedAgain) {
    open_text({"kept"}, "first");
    engine().hooks.read_file = fake_read;
    g_read_result = 1;
    EXPECT_EQ(open_window(storage::kFanOut, "missing", true, true), 0);
    EXPECT_EQ(g_read_name, "missing");
    EXPECT_EQ(used_windows(), 1);
    EXPECT_EQ(engine().current_name, "first");
    EXPECT_EQ(line_text(1), "kept");
    g_read_result = 0;
    EXPECT_EQ(open_window(storage::kFanOut, "present", true, true), 1);
    EXPECT_EQ(used_windows(), 2);
}

int g_freed = 0;
void count_free(UndoRecord* /*newest*/) {
    ++g_freed;
}

TEST_F(RunLoopTest, ClosingAWindowFreesItsOwnUndoList) {
    open_text({"a"}, "a");
    open_text({"b"}, "b");
    engine().hooks.free_undo_list = count_free;
    g_freed = 0;
    // A stand-in for an undo list: only its address is handed to the hook.
    static int marker = 0;
    engine().windows[1].undo_list = reinterpret_cast<UndoRecord*>(&marker);
    close_window();
    EXPECT_EQ(g_freed, 1);
    EXPECT_EQ(engine().windows[1].undo_list, nullptr);
    EXPECT_EQ(engine().windows[2].undo_list, nullptr);
}

} // namespace
} // namespace ko::engine::testing
