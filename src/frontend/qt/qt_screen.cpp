#include "frontend/qt/qt_screen.hpp"

#include "engine/engine_state.hpp"
#include "frontend/qt/frame_window.hpp"
#include "frontend/qt/recent_files.hpp"
#include "frontend/qt/text_child.hpp"
#include "frontend/qt/win1252.hpp"

namespace ko::frontend {

void QtScreen::set_message_line(std::string_view text) {
    QString line;
    line.reserve(static_cast<qsizetype>(text.size()));
    for (const char c : text)
        line += ansi_char(static_cast<unsigned char>(c));
    m_frame.set_message(line);
}

std::string QtScreen::message_line() const {
    std::string out;
    for (const char32_t ch : m_frame.message().toUcs4()) {
        const int byte = ansi_byte(ch);
        out += static_cast<char>(byte < 0 ? '?' : byte);
    }
    return out;
}

engine::ChildWindow* QtScreen::create_child(int number, bool /*hex*/, const std::string& title) {
    // Hex windows are shown by the text child until the hex child exists.
    TextChild* child = m_frame.create_text_child(QString::fromLocal8Bit(title.c_str()));
    // A window opened on a file puts the file first in the recent-files list.
    if (!title.empty() && m_frame.context().settings) {
        remember_recent_file(*m_frame.context().settings, title);
    }
    // The record learns its child now, so that the size measured while the window opened
    // reaches the engine.
    if (number >= 1 && number <= engine::kMaxWindows) {
        engine::engine().windows[static_cast<std::size_t>(number)].child = child;
        child->report_size();
    }
    return child;
}

void QtScreen::destroy_child(engine::ChildWindow* child) {
    m_frame.destroy_child(dynamic_cast<TextChild*>(child));
}

void QtScreen::update_check_marks() {
    m_frame.update_check_marks();
}

} // namespace ko::frontend
