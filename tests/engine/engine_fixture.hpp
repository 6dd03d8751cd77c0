#pragma once
// A fresh engine on the headless screen with a scripted host, for every test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/screen/host.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/screen_headless.hpp"
#include "text_fill.hpp"

namespace ko::engine::testing {

class EngineTest : public ::testing::Test {
  protected:
    HeadlessScreen screen{80, 20};
    ScriptedHost host;

    void SetUp() override {
        reset_engine();
        engine().screen = &screen;
        engine().host = &host;
        install_message_hook(status_writer);
    }
    void TearDown() override { reset_engine(); }

    // Opens a window named `name` holding `lines`, cursor on line 1 column 1.
    void open_text(const std::vector<std::string>& lines, const char* name = "a.txt") {
        ASSERT_EQ(open_window(storage::kFanOut, name, true, false), 1);
        fill_current(lines);
    }

    static std::vector<std::string> numbered_lines(int count) {
        std::vector<std::string> lines;
        for (int i = 1; i <= count; ++i)
            lines.push_back("line " + std::to_string(i));
        return lines;
    }

    HeadlessChild* child_of(int record) {
        return static_cast<HeadlessChild*>(engine().windows[record].child);
    }
};

} // namespace ko::engine::testing
