#include "frontend/qt/qt_screen.hpp"

#include "engine/core/engine_state.hpp"
#include "engine/files/cmd_file.hpp"
#include "frontend/qt/frame_window.hpp"
#include "frontend/qt/hex_child.hpp"
#include "frontend/qt/recent_files.hpp"
#include "frontend/qt/text_child.hpp"
#include "frontend/qt/win1252.hpp"

namespace ko::frontend {
namespace {

// The engine's hook is a plain function: it reaches the list of the screen now installed.
SettingsPort* g_recent_settings = nullptr;

void remember_in_recent_list(const std::string& name) {
    if (g_recent_settings && !name.empty()) remember_recent_file(*g_recent_settings, name);
}

} // namespace

QtScreen::QtScreen(FrameWindow& frame)
    : m_frame(frame), m_recent_settings(frame.context().settings) {
    g_recent_settings = m_recent_settings;
    engine::FileCommands& fc = engine::file_commands();
    m_previous_recent_hook = fc.remember_recent_file;
    fc.remember_recent_file = &remember_in_recent_list;
}

QtScreen::~QtScreen() {
    engine::FileCommands& fc = engine::file_commands();
    if (fc.remember_recent_file == &remember_in_recent_list) {
        fc.remember_recent_file = m_previous_recent_hook;
    }
    // The frame may be gone already: only what the screen holds itself is used here.
    if (g_recent_settings == m_recent_settings) g_recent_settings = nullptr;
}

void QtScreen::set_message_line(std::string_view text) {
    m_message.assign(text);
    m_frame.set_message(message_line_text(text));
}

std::string QtScreen::message_line() const {
    // The status bar keeps what was shown; its text is only read back as bytes when someone
    // else wrote it.
    if (m_frame.message() == message_line_text(m_message)) return m_message;
    std::string out;
    for (const char32_t ch : m_frame.message().toUcs4()) {
        const int byte = ansi_byte(ch);
        out += static_cast<char>(byte < 0 ? '?' : byte);
    }
    return out;
}

engine::ChildWindow* QtScreen::create_child(int number, bool /*hex*/, const std::string& title) {
    // Hex windows are shown by the text child until the hex child exists.
    TextChild* child = m_frame.create_text_child(file_name_text(title));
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

void QtScreen::caret_hide() {
    if (HexChild* hex = m_frame.hex_child())
        hex->hide_caret();
    else
        WindowScreen::caret_hide();
}

void QtScreen::caret_show() {
    if (HexChild* hex = m_frame.hex_child())
        hex->show_caret();
    else
        WindowScreen::caret_show();
}

void QtScreen::caret_shape_changed() {
    if (HexChild* hex = m_frame.hex_child())
        hex->caret_shape_changed();
    else
        WindowScreen::caret_shape_changed();
}

void QtScreen::open_hex_view(const std::string& title) {
    // Another file in the running hex editor (FILE_P) is shown in the same window.
    if (HexChild* hex = m_frame.hex_child()) {
        hex->set_title(file_name_text(title));
        hex->request_repaint();
        return;
    }
    m_menu_before_hex = m_frame.hex_menu_shown();
    m_frame.create_hex_child(file_name_text(title));
    m_frame.use_hex_menu(true);
}

void QtScreen::repaint_hex_view() {
    if (HexChild* hex = m_frame.hex_child()) hex->request_repaint();
}

void QtScreen::place_hex_caret(int layout_column, int layout_line) {
    if (HexChild* hex = m_frame.hex_child()) hex->place_caret(layout_column, layout_line);
}

void QtScreen::close_hex_view() {
    // Page commands the scroll bar queued for the hex editor mean nothing to the text.
    m_frame.context().input.commands.clear();
    m_frame.destroy_hex_child();
    m_frame.use_hex_menu(m_menu_before_hex);
}

} // namespace ko::frontend
