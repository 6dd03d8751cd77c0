#pragma once
// The screen of the editor in a terminal: the message and status line on the top row in
// reverse, the current window's text below it, and on the bottom row a name line that names
// the window (its number among the open windows, the file name, " (Read-Only)", " *" when
// changed). Every window shares the text area; the current one is shown. The area follows
// the terminal's size.

#include <memory>
#include <string>
#include <vector>

#include "frontend/term/screen_console.hpp"

namespace ko::term {

using engine::ChildWindow;
using engine::WindowRecord;

class TerminalScreen;

// The terminal's stand-in for a child window: the engine's repaint and title calls reach the
// one shared text area through it.
class TerminalChild : public ChildWindow {
  public:
    explicit TerminalChild(TerminalScreen& screen) : m_screen(screen) {}
    void place_caret(int /*column0*/, int /*row0*/) override {} // screen_goto places it
    void hide_caret() override {}
    void show_caret() override {}
    void caret_shape_changed() override {}
    void request_repaint(bool erase) override;
    void set_title(const std::string& title) override;
    void activate() override;
    // The quit step of the engine (the close question, then close_window).
    bool close_request() override;

    std::string title; // file name with " (Read-Only)" and " *", as the engine set it

  private:
    TerminalScreen& m_screen;
};

class TerminalScreen : public ConsoleScreen {
  public:
    // A screen of `columns` × `rows` cells (the terminal's size) written to `fd`.
    TerminalScreen(int fd, int columns, int rows);

    void request_repaint(WindowRecord& record, bool erase) override;
    void set_title(WindowRecord& record, const std::string& title) override;
    ChildWindow* create_child(int number, bool hex, const std::string& title) override;
    void destroy_child(ChildWindow* child) override;
    void activate(WindowRecord& record) override;

    // Rows of the text area: all rows but the message line and the name line.
    int text_rows() const;
    // The terminal has a new size: every window gets the new area, the current one keeps its
    // cursor in view, and the whole screen is drawn again.
    void follow_size(int columns, int rows);
    // Draws the current window, the name line and the message line anew (after a resize or
    // when the terminal's content is unknown).
    void redraw_all();

    // Number n (1-based, in the order the windows were opened) of a window, 0 when unknown.
    int window_number(const ChildWindow* child) const;
    // The record number showing window n, 0 when there is none.
    int record_of_window(int n) const;
    int window_count() const { return static_cast<int>(m_children.size()); }
    // The text of the name line for the current window.
    std::string name_line() const;
    void paint_name_line();

    // The hex editor's view takes the text area while the hex loop runs: its 80-column
    // layout from line 0 on, scrolled sideways on a narrower terminal so that the caret
    // stays in sight, with the rules drawn as "-" and "|".
    bool shows_hex_view() const override { return true; }
    void open_hex_view(const std::string& title) override;
    void repaint_hex_view() override;
    void place_hex_caret(int layout_column, int layout_line) override;
    void close_hex_view() override;
    bool hex_view_shown() const { return m_hex_shown; }

  private:
    void paint_hex_view();

    std::vector<std::unique_ptr<TerminalChild>> m_children; // in the order of opening
    bool m_hex_shown = false;
    std::string m_hex_title;
    int m_hex_left = 0; // the first layout column shown
};

} // namespace ko::term
