// The window's menus come from the command table: every row with a menu place is an action of
// the text or hex menu with its label, posted to the engine (or run by the window itself when
// the row says so), and greyed in view mode when the row changes the text.

#include <gtest/gtest.h>

#include <QAction>

#include "engine/core/command_codes.hpp"
#include "engine/core/dispatch_table.hpp"
#include "fake_link.hpp"
#include "frontend/qt/frame_window.hpp"
#include "frontend/qt/menu_layout.hpp"
#include "frontend/qt/settings_port.hpp"
#include "keys/menu_model.hpp"

namespace ko::frontend {
namespace {

class FrameRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ctx.settings = &settings;
        ctx.link = &link;
        link.states.has_text = true;
        link.states.block_marked = true;
        link.states.can_undo = true;
        link.states.can_redo = true;
        link.states.transfer_possible = true;
        frame = std::make_unique<FrameWindow>(ctx, false);
    }

    MemorySettings settings;
    test::FakeLink link;
    FrontendContext ctx;
    std::unique_ptr<FrameWindow> frame;
};

TEST_F(FrameRowsTest, EveryMenuPlaceIsAnActionOfItsMenu) {
    for (const bool hex : {false, true}) {
        frame->use_hex_menu(hex);
        for (const engine::CommandRow& row : engine::all_command_rows()) {
            const engine::MenuPlace& place = hex ? row.hex_menu : row.menu;
            QAction* action = frame->action_for(row.code);
            if (place.popup == engine::MenuPopup::none) {
                // Close and Close All are the frame's own items where no row places them.
                if (row.code != kIdClose && !keys::is_frame_menu_id(row.code)) {
                    EXPECT_EQ(action, nullptr) << row.code;
                }
                continue;
            }
            ASSERT_NE(action, nullptr) << row.code;
            const char* label = place.label ? place.label : row.menu.label;
            EXPECT_EQ(action->text(), QString::fromUtf8(label)) << row.code;
            EXPECT_EQ(is_engine_menu_command(row.code), row.code != kIdClose) << row.code;
        }
    }
}

TEST_F(FrameRowsTest, ViewModeGreysWhatChangesTheText) {
    for (const bool edit_allowed : {true, false}) {
        link.states.edit_allowed = edit_allowed;
        frame->update_menu_states();
        for (const engine::CommandRow& row : engine::command_rows()) {
            QAction* action = frame->action_for(row.code);
            if (!action || !is_engine_menu_command(row.code)) continue;
            if (!row.handler && !row.front_end) {
                EXPECT_FALSE(action->isEnabled()) << row.code; // not carried out
            } else if (row.changes_text && !edit_allowed) {
                EXPECT_FALSE(action->isEnabled()) << row.code;
            } else if (row.code != engine::PASTECLIP) { // the clipboard decides
                EXPECT_TRUE(action->isEnabled()) << row.code;
            }
        }
    }
}

} // namespace
} // namespace ko::frontend
