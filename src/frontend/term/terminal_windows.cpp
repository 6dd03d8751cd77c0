#include "frontend/term/terminal_windows.hpp"

#include "platform/file_name_text.hpp"

#include <algorithm>
#include <cstdio>

#include "engine/core/engine_state.hpp"
#include "engine/core/window_table.hpp"
#include "engine/hex/hex_session.hpp"
#include "engine/navigation/text_columns.hpp"
#include "engine/screen/message_line.hpp"
#include "engine/screen/view.hpp"

namespace ko::term {

using namespace ko::engine;

namespace {

constexpr int kMessageRows = 1; // the message and status line on top
constexpr int kNameRows = 1;    // the name line at the bottom

// A window that had no rows or columns gets its cursor brought into the new area.
void keep_cursor_in_view() {
    EngineValues& v = engine::engine().values;
    if (!v.list || v.rows < 1 || v.columns < 2) return;
    const int line = std::max(cursor_line(), 1);
    const int column = std::max(cursor_column(), 1);
    // The caret's cell, not the byte column: they differ on a line of a UTF-8 text.
    const int cell = engine::caret_window_column();
    if (v.row < 1 || v.row > v.rows || cell < 1 || cell > engine::text_columns() - 1) {
        show_position(line, column, true);
    }
}

} // namespace

void TerminalChild::request_repaint(bool /*erase*/) {
    const int number = current_record();
    if (number > 0 && engine::engine().windows[number].child == this) {
        m_screen.request_repaint(engine::engine().windows[number], false);
    }
}

void TerminalChild::set_title(const std::string& text) {
    title = text;
    m_screen.paint_name_line();
}

void TerminalChild::activate() {
    m_screen.paint_name_line();
}

bool TerminalChild::close_request() {
    return quit_file_step();
}

TerminalScreen::TerminalScreen(int fd, int columns, int rows)
    : ConsoleScreen(fd, std::max(columns, 1), std::max(rows, 1), false) {}

int TerminalScreen::text_rows() const {
    return std::max(rows() - kMessageRows - kNameRows, 0);
}

void TerminalScreen::request_repaint(WindowRecord& record, bool /*erase*/) {
    const int number = current_record();
    if (number < 1 || &record != &engine::engine().windows[number]) return;
    // The hex view covers the text area; its closing draws the text again.
    if (m_hex_shown) return;
    // A window last shown on a larger terminal may have its cursor outside the area now.
    const EngineValues& v = engine::engine().values;
    if (v.list && (v.row > v.rows || engine::caret_window_column() > engine::text_columns() - 1)) {
        keep_cursor_in_view(); // repaints through show_position
        return;
    }
    paint_current_window();
    paint_name_line();
}

void TerminalScreen::set_title(WindowRecord& record, const std::string& title) {
    if (const int n = window_number(record.child); n > 0) {
        m_children[static_cast<std::size_t>(n - 1)]->set_title(title);
    }
}

ChildWindow* TerminalScreen::create_child(int number, bool /*hex*/, const std::string& title) {
    m_children.push_back(std::make_unique<TerminalChild>(*this));
    TerminalChild* child = m_children.back().get();
    child->title = title;
    set_window_size(number, columns() + 1, text_rows());
    if (number == current_record()) keep_cursor_in_view();
    return child;
}

void TerminalScreen::destroy_child(ChildWindow* child) {
    // The text of a closed window may be gone: the next window asks for its own repaint.
    drop_held_repaint();
    std::erase_if(m_children,
                  [child](const std::unique_ptr<TerminalChild>& c) { return c.get() == child; });
    paint_name_line();
}

// A window comes to the top: it is the one shown in the text area.
void TerminalScreen::activate(WindowRecord& record) {
    request_repaint(record, true);
    paint_name_line();
}

void TerminalScreen::follow_size(int new_columns, int new_rows) {
    resize(std::max(new_columns, 1), std::max(new_rows, 1));
    Engine& e = engine::engine();
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (e.windows[i].list && e.windows[i].child) set_window_size(i, columns() + 1, text_rows());
    }
    if (!m_hex_shown) keep_cursor_in_view();
    redraw_all();
}

void TerminalScreen::redraw_all() {
    // The message line keeps its text; the whole width is written again.
    repaint_message_line();
    if (m_hex_shown) {
        paint_hex_view();
        paint_name_line();
        changed();
        return;
    }
    const Engine& e = engine::engine();
    const int number = current_record();
    if (number > 0 && e.windows[number].list) {
        paint_current_window();
    } else {
        clear_area(1, kMessageRows + 1, columns(), text_rows());
    }
    paint_name_line();
    if (number > 0) {
        const EngineValues& v = e.values;
        screen_goto(engine::caret_screen_column(), v.origin_row + v.row);
    }
    changed();
}

int TerminalScreen::window_number(const ChildWindow* child) const {
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == child) return static_cast<int>(i) + 1;
    }
    return 0;
}

int TerminalScreen::record_of_window(int n) const {
    if (n < 1 || n > window_count()) return 0;
    const ChildWindow* child = m_children[static_cast<std::size_t>(n - 1)].get();
    const Engine& e = engine::engine();
    for (int i = 1; i <= kMaxWindows; ++i) {
        if (e.windows[i].list && e.windows[i].child == child) return i;
    }
    return 0;
}

std::string TerminalScreen::name_line() const {
    if (m_hex_shown) return " " + platform::file_name_to_text(m_hex_title) + " (hex)";
    const int number = current_record();
    if (number < 1) return {};
    const WindowRecord& rec = engine::engine().windows[number];
    std::string text = " ";
    if (window_number(rec.child) > 0) {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "[%d/%d] ", window_number(rec.child), window_count());
        text += buffer;
    }
    // The record may still name a child that was just destroyed: only a child of this
    // screen is looked at.
    const int n = window_number(rec.child);
    const TerminalChild* child =
        n > 0 ? m_children[static_cast<std::size_t>(n - 1)].get() : nullptr;
    if (child && !child->title.empty()) {
        text += platform::file_name_to_text(child->title); // the title holds the file name
    } else if (!rec.name.empty()) {
        text += rec.name;
        if (rec.read_only) text += " (Read-Only)";
        if (rec.change_flags & kChangedSinceSaved) text += " *";
    }
    // A long name loses its beginning: the file's own name and the marks stay in sight.
    const auto width = static_cast<std::size_t>(columns());
    if (text.size() > width && width > 3) text = "..." + text.substr(text.size() - width + 3);
    return text;
}

void TerminalScreen::paint_name_line() {
    if (rows() < kMessageRows + kNameRows + 1) return;
    std::string text = name_line();
    text.resize(static_cast<std::size_t>(columns()), ' ');
    std::uint8_t attribute = static_cast<std::uint8_t>(reverse_attribute | background_attribute);
    if (bright_swap) attribute ^= 0x08;
    for (int c = 1; c <= columns(); ++c) {
        at(c, rows()) = {static_cast<std::uint8_t>(text[static_cast<std::size_t>(c - 1)]),
                         attribute};
    }
    changed();
}

void TerminalScreen::open_hex_view(const std::string& title) {
    m_hex_shown = true;
    drop_held_repaint(); // the hex view covers the text; closing it draws everything again
    m_hex_title = title;
    m_hex_left = 0;
    paint_hex_view();
    paint_name_line();
}

void TerminalScreen::repaint_hex_view() {
    if (m_hex_shown) paint_hex_view();
}

void TerminalScreen::place_hex_caret(int layout_column, int layout_line) {
    screen_goto(layout_column - m_hex_left + 1, layout_line + 1 + kMessageRows);
}

void TerminalScreen::close_hex_view() {
    m_hex_shown = false;
    redraw_all();
}

void TerminalScreen::paint_hex_view() {
    const int first_row = kMessageRows + 1;
    clear_area(1, first_row, columns(), text_rows());
    const HexWindowCells view = render_hex_window(columns(), text_rows());
    m_hex_left = view.left;
    const auto normal = static_cast<std::uint8_t>(normal_attribute | background_attribute);
    const auto swapped = static_cast<std::uint8_t>(reverse_attribute | background_attribute);
    constexpr std::uint8_t kRed = 0x04;
    constexpr std::uint8_t kLightCyan = 0x0B; // a byte that differs from the compared file's
    // The horizontal rule under the header and the vertical one before the ASCII field.
    constexpr int kRuleLine = 1;
    constexpr int kRuleColumn = 63;
    for (std::size_t line = 0; line < view.lines.size(); ++line) {
        const int row = first_row + static_cast<int>(line);
        if (row > first_row + text_rows() - 1) break;
        for (std::size_t c = 0; c < view.lines[line].size(); ++c) {
            const int column = static_cast<int>(c) + 1;
            if (column > columns()) break;
            const Cell& cell = view.lines[line][c];
            std::uint8_t attribute = cell.block ? swapped : normal;
            if (cell.face == engine::Face::changed)
                attribute = static_cast<std::uint8_t>((attribute & 0xF0) | kRed);
            else if (cell.face == engine::Face::differs)
                attribute = static_cast<std::uint8_t>((attribute & 0xF0) | kLightCyan);
            std::uint8_t byte = cell.byte;
            const int layout_column = view.left + static_cast<int>(c);
            // The rules belong to the layout, not to the data inspector beside or below it.
            const bool in_layout =
                layout_column < hex::kHexViewColumns && static_cast<int>(line) < hex::kHexViewLines;
            if (in_layout && static_cast<int>(line) == kRuleLine)
                byte = layout_column == kRuleColumn ? '+' : '-';
            else if (in_layout && line > 1 && layout_column == kRuleColumn && byte == ' ')
                byte = '|';
            at(column, row) = {byte, attribute};
        }
    }
    changed();
}

} // namespace ko::term
