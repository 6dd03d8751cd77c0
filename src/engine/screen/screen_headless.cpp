#include "engine/screen/screen_headless.hpp"

#include <algorithm>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"

namespace ko::engine {

void HeadlessChild::place_caret(int column0, int row0) {
    caret_column = column0;
    caret_row = row0;
}

void HeadlessChild::request_repaint(bool erase) {
    ++repaints;
    if (erase) ++erasing_repaints;
}

bool HeadlessChild::close_request() {
    ++close_requests;
    return quit_file_step();
}

void HeadlessScreen::set_message_line(std::string_view text) {
    m_message = std::string(text);
    messages.push_back(m_message);
}

void HeadlessScreen::screen_goto(int column, int row) {
    goto_column = column;
    goto_row = row;
    WindowScreen::screen_goto(column, row);
}

void HeadlessScreen::write_text(std::string_view text, bool /*raw*/) {
    written += text;
}

ChildWindow* HeadlessScreen::create_child(int number, bool hex, const std::string& title) {
    auto child = std::make_unique<HeadlessChild>();
    child->number = number;
    child->hex = hex;
    child->title = title;
    HeadlessChild* result = child.get();
    m_children.push_back(std::move(child));
    // Like a window that has measured its font: the engine learns rows and columns + 1.
    set_window_size(number, m_cells + 1, m_rows);
    return result;
}

void HeadlessScreen::destroy_child(ChildWindow* child) {
    // The child may be closing itself from inside its own close_request: keep the object
    // alive until the screen goes.
    auto it =
        std::find_if(m_children.begin(), m_children.end(),
                     [child](const std::unique_ptr<HeadlessChild>& c) { return c.get() == child; });
    if (it == m_children.end()) return;
    m_closed.push_back(std::move(*it));
    m_children.erase(it);
}

} // namespace ko::engine
