/*
 * Stands in for the engine side of the Qt windows in tests. Every query answers from a public
 * field the test sets, and every request is appended to a public vector the test inspects
 * afterwards. render draws a text whose row r reads "line N", with N = top + r + 1, so scrolling
 * shows up in the cells. quit_window records a close and answers it through allow_close, which
 * lets a test make children refuse to close.
 */
#pragma once
// An engine link for the window tests: a text of numbered lines, a view per child window,
// and a record of what the windows asked for.

#include <string>
#include <vector>

#include "frontend/qt/engine_link.hpp"

namespace ko::frontend::test {

class FakeLink : public EngineLink {
  public:
    MenuStates states;
    bool insert = true;
    bool allow_close = true;
    int line_count = 100;
    int top = 0;
    int left = 0;
    int longest = 200;
    std::vector<int> scrolls;                 // commands run by scroll()
    std::vector<std::pair<bool, int>> thumbs; // scroll_to(vertical, value)
    std::vector<engine::ChildWindow*> closed;
    std::vector<engine::ChildWindow*> activations;
    std::vector<std::string> opened;
    int last_rows = 0;
    int last_columns = 0;

    ViewCells render(engine::ChildWindow*, int rows, int columns) override {
        ViewCells v;
        v.has_text = states.has_text;
        v.line_count = line_count;
        v.top = top;
        v.left = left;
        v.longest = longest;
        // With zero or negative rows or columns the view carries only the counts and positions,
        // with no cell grid.
        if (rows > 0 && columns > 0) {
            v.rows = rows;
            v.columns = columns;
            v.cells.assign(static_cast<std::size_t>(rows * columns), Cell{});
            for (int r = 0; r < rows; ++r) {
                const std::string text = "line " + std::to_string(top + r + 1);
                for (int c = 0; c < columns && c < static_cast<int>(text.size()); ++c) {
                    v.cells[static_cast<std::size_t>(r * columns + c)].byte =
                        static_cast<unsigned char>(text[static_cast<std::size_t>(c)]);
                }
            }
        }
        return v;
    }
    void scroll(engine::ChildWindow*, int command) override { scrolls.push_back(command); }
    void scroll_to(engine::ChildWindow*, bool vertical, int value) override {
        thumbs.emplace_back(vertical, value);
    }
    bool quit_window(engine::ChildWindow* child) override {
        // A refused close is not recorded, so closed lists only children that were let go.
        if (allow_close) closed.push_back(child);
        return allow_close;
    }
    void activated(engine::ChildWindow* child) override { activations.push_back(child); }
    void resized(engine::ChildWindow*, int rows, int columns) override {
        last_rows = rows;
        last_columns = columns;
    }
    MenuStates menu_states() override { return states; }
    bool insert_mode() override { return insert; }
    void open_recent(const std::string& name) override { opened.push_back(name); }
    // Every child counts as current, so tests need not track which one the frame treats as active.
    bool is_current(engine::ChildWindow*) override { return true; }
};

} // namespace ko::frontend::test
