#pragma once
// The engine's window screen in the frame: the message line is the status bar, children are
// the frame's MDI windows.

#include "engine/screen.hpp"

namespace ko::frontend {

class FrameWindow;

class QtScreen : public engine::WindowScreen {
  public:
    explicit QtScreen(FrameWindow& frame) : m_frame(frame) {}
    void set_message_line(std::string_view text) override;
    std::string message_line() const override;
    engine::ChildWindow* create_child(int number, bool hex, const std::string& title) override;
    void destroy_child(engine::ChildWindow* child) override;
    void update_check_marks() override;

  private:
    FrameWindow& m_frame;
};

} // namespace ko::frontend
