#pragma once
// The headless back end: child windows that only record what the engine asked of them, and a
// message line kept as text. Used by the tests and the script runner.

#include <memory>
#include <string>
#include <vector>

#include "engine/screen/screen.hpp"

namespace ko::engine {

class HeadlessChild : public ChildWindow {
  public:
    int number = 0; // record number it was made for
    bool hex = false;
    int caret_column = -1; // 0-based cell of the last place_caret
    int caret_row = -1;
    bool caret_visible = false;
    int shape_changes = 0;    // caret_shape_changed calls
    int repaints = 0;         // request_repaint calls
    int erasing_repaints = 0; // of which with erase
    int activations = 0;
    int close_requests = 0;
    std::string title;

    void place_caret(int column0, int row0) override;
    void hide_caret() override { caret_visible = false; }
    void show_caret() override { caret_visible = true; }
    void caret_shape_changed() override { ++shape_changes; }
    void request_repaint(bool erase) override;
    void set_title(const std::string& new_title) override { title = new_title; }
    void activate() override { ++activations; }
    bool close_request() override;
};

class HeadlessScreen : public WindowScreen {
  public:
    // Size of a new child's text area: `cells` columns of `rows` rows.
    HeadlessScreen(int cells = 80, int rows = 20) : m_cells(cells), m_rows(rows) {}

    void set_message_line(std::string_view text) override;
    std::string message_line() const override { return m_message; }
    ChildWindow* create_child(int number, bool hex, const std::string& title) override;
    void destroy_child(ChildWindow* child) override;
    void update_check_marks() override { ++check_mark_updates; }
    void screen_goto(int column, int row) override;
    void write_text(std::string_view text, bool raw = false) override;
    // The tests render the hex view themselves (render_hex_window).
    bool shows_hex_view() const override { return true; }

    // Every text the message line was given, in order.
    std::vector<std::string> messages;
    int check_mark_updates = 0;
    std::string written; // everything write_text was given
    int goto_column = 0; // the last screen_goto
    int goto_row = 0;
    const std::vector<std::unique_ptr<HeadlessChild>>& children() const { return m_children; }

  private:
    int m_cells;
    int m_rows;
    std::string m_message;
    std::vector<std::unique_ptr<HeadlessChild>> m_children;
    std::vector<std::unique_ptr<HeadlessChild>> m_closed; // destroyed, kept until the end
};

} // namespace ko::engine
