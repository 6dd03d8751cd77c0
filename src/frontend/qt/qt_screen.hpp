#pragma once
// The engine's window screen in the frame: the message line is the status bar, children are
// the frame's MDI windows, and every file read or saved goes first in the recent-files list.

#include <string>

#include "engine/screen/screen.hpp"

namespace ko::frontend {

class FrameWindow;
class SettingsPort;

class QtScreen : public engine::WindowScreen {
  public:
    // Installs the engine's recent-files hook for the time the screen lives.
    explicit QtScreen(FrameWindow& frame);
    ~QtScreen() override;
    QtScreen(const QtScreen&) = delete;
    QtScreen& operator=(const QtScreen&) = delete;

    void set_message_line(std::string_view text) override;
    std::string message_line() const override;
    engine::ChildWindow* create_child(int number, bool hex, const std::string& title) override;
    void destroy_child(engine::ChildWindow* child) override;
    void update_check_marks() override;

    // While the hex editor runs, the caret is its window's.
    void caret_hide() override;
    void caret_show() override;
    void caret_shape_changed() override;
    bool shows_hex_view() const override { return true; }
    void open_hex_view(const std::string& title) override;
    void repaint_hex_view() override;
    void place_hex_caret(int layout_column, int layout_line) override;
    void close_hex_view() override;

  private:
    FrameWindow& m_frame;
    std::string m_message;          // the bytes of the message line last shown
    bool m_menu_before_hex = false; // the frame showed the hex menu before the hex view opened
    SettingsPort* m_recent_settings = nullptr;
    void (*m_previous_recent_hook)(const std::string& name) = nullptr;
};

} // namespace ko::frontend
