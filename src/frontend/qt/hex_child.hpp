#pragma once
// The hex child window "ko HEX Child": paints the hex editor's view of 80 layout columns,
// scrolled horizontally when the window is narrower, with the caret in the active field. Its
// vertical scroll bar and the wheel move by parts: they queue the hex editor's page and file
// commands, and dragging the thumb shows the part it points at. Keys and the mouse fill the
// same input as the text child.

#include <cstdint>

#include "frontend/qt/cell_child.hpp"

namespace ko::frontend {

class HexChild : public CellChild {
    Q_OBJECT
  public:
    explicit HexChild(FrontendContext& ctx, QWidget* parent = nullptr);
    ~HexChild() override;

    int mode() const { return 1; } // 0 text child, 1 hex child
    // Layout columns scrolled off to the left: 0 .. max(0, 80 − columns).
    int offset() const { return m_offset; }

    // What the hex editor asks of its window (with hiding and showing the caret, its shape
    // and activation, which every child window does alike).
    void place_caret(int layout_column, int layout_line);
    void request_repaint();
    void set_title(const QString& title);

    // The caret's line in the layout (its column is caret_column()).
    int caret_line() const { return m_caret_row; }

    // The user asked to close the window: unsaved bytes are offered for saving first
    // (Escape keeps the window), then the hex editor is told to end. True when it will end.
    bool close_request();

    // Turns the wheel by `delta` (120 per notch).
    void wheel_by(int delta) override;
    // The vertical thumb was dragged to part `part` (asking about unsaved bytes first).
    void thumb_to(int part);
    // Reads the view's scroll-bar values from the engine again.
    void refresh_scroll_bars();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool paint_cells(QPainter& p, const QColor& text, const QColor& base) override;
    void queue_mouse(MouseKind kind, const QPoint& pos, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers mods, bool press) override;
    int horizontal_drag_step(int x) const override;
    int caret_shift() const override { return m_offset; }
    void on_vertical_action(int action) override;
    void on_horizontal_action(int action) override;
    void size_changed() override;

  private:
    void set_offset(int offset);
    void queue_command(int code);
    void on_vertical_released();

    int m_offset = 0;
    // What the vertical bar was last set to.
    std::uint64_t m_last_part = ~std::uint64_t{0};
    std::uint64_t m_last_range = ~std::uint64_t{0};
    int m_pending_thumb = -1;    // a thumb drop that waits for the button's release
    bool m_setting_bars = false; // the window itself moves a bar: no action of the user
};

} // namespace ko::frontend
