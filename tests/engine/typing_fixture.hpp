#pragma once
// An engine with one text window for the typing and undo tests: commands go through
// execute_command as the key reader hands them over.

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/command_codes.hpp"
#include "engine/core/edit_services.hpp"
#include "engine/core/execute_command.hpp"
#include "engine/navigation/word_chars.hpp"
#include "engine/screen/view.hpp"
#include "engine_fixture.hpp"

namespace ko::engine::testing {

class TypingTest : public EngineTest {
  protected:
    int previous = 0;
    bool quit = false;

    void SetUp() override {
        EngineTest::SetUp();
        reset_word_chars();
        reset_edit_services();
    }
    void TearDown() override {
        EngineTest::TearDown();
        reset_word_chars();
        reset_edit_services();
    }

    void run(int code, int character = 0) { execute_command(code, character, &previous, &quit); }
    void type(const std::string& text) {
        for (char c : text)
            run(0, static_cast<unsigned char>(c));
    }
    void go(int line, int column) { show_position(line, column, false); }
    // Opens `lines` with the cursor at (line, column).
    void start(const std::vector<std::string>& lines, int line = 1, int column = 1) {
        open_text(lines);
        go(line, column);
    }
    // Makes record 2 a second window on the current window's text.
    static void open_twin() {
        WindowRecord& first = engine().windows[1];
        WindowRecord& twin = engine().windows[2];
        twin.list = first.list;
        twin.name = first.name;
        twin.rows = first.rows;
        twin.columns = first.columns;
    }
    static std::vector<std::string> lines() {
        std::vector<std::string> result;
        for (int i = 1; i <= engine().values.line_count; ++i)
            result.push_back(line_text(i));
        return result;
    }
    static Position cursor() { return {cursor_line(), cursor_column(), 0}; }
    bool was_shown(const std::string& message) const {
        return std::find(screen.messages.begin(), screen.messages.end(), message) !=
               screen.messages.end();
    }
};

} // namespace ko::engine::testing
