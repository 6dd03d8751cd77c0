#pragma once
// The hex child window "ko HEX Child": paints the hex editor's view of 80 layout columns,
// scrolled horizontally when the window is narrower, with the caret in the active field. Its
// vertical scroll bar and the wheel move by parts: they queue the hex editor's page and file
// commands, and dragging the thumb shows the part it points at. Keys and the mouse fill the
// same input as the text child.

#include <QAbstractScrollArea>
#include <QTimer>
#include <cstdint>

#include "frontend/qt/frontend_context.hpp"

class QMdiSubWindow;

namespace ko::frontend {

class HexChild : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit HexChild(FrontendContext& ctx, QWidget* parent = nullptr);
    ~HexChild() override;

    int mode() const { return 1; } // 0 text child, 1 hex child
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int cell_width() const { return m_cell_width; }
    int cell_height() const { return m_cell_height; }
    // Layout columns scrolled off to the left: 0 .. max(0, 80 − columns).
    int offset() const { return m_offset; }
    QMdiSubWindow* sub_window() const;

    // What the hex editor asks of its window.
    void place_caret(int layout_column, int layout_line);
    void hide_caret();
    void show_caret();
    void caret_shape_changed();
    void request_repaint();
    void set_title(const QString& title);
    void activate();

    bool caret_visible() const { return m_caret_shown && m_has_caret; }
    QRect caret_rectangle() const;
    // The caret's cell in the layout.
    int caret_column() const { return m_caret_column; }
    int caret_line() const { return m_caret_line; }

    // The user asked to close the window: unsaved bytes are offered for saving first
    // (Escape keeps the window), then the hex editor is told to end. True when it will end.
    bool close_request();
    bool closing() const { return m_closing; }
    void mark_closing() { m_closing = true; }

    // Turns the wheel by `delta` (120 per notch).
    void wheel_by(int delta);
    // The vertical thumb was dragged to part `part` (asking about unsaved bytes first).
    void thumb_to(int part);
    // Reads the view's scroll-bar values from the engine again.
    void refresh_scroll_bars();

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int, int) override {}

  private:
    void measure();
    void set_offset(int offset);
    void queue_command(int code);
    void on_vertical_action(int action);
    void on_vertical_released();
    void on_horizontal_action(int action);
    void queue_mouse(MouseKind kind, const QPoint& pos, bool press);
    void autoscroll_tick();
    void blink();

    FrontendContext& m_ctx;
    int m_font_serial = -1;
    int m_cell_width = 8;
    int m_cell_height = 16;
    int m_columns = 1;
    int m_rows = 1;
    int m_offset = 0;
    // What the vertical bar was last set to.
    std::uint64_t m_last_part = ~std::uint64_t{0};
    std::uint64_t m_last_range = ~std::uint64_t{0};
    int m_pending_thumb = -1;    // a thumb drop that waits for the button's release
    bool m_setting_bars = false; // the window itself moves a bar: no action of the user
    // Caret.
    bool m_has_caret = false;
    bool m_caret_shown = false;
    bool m_blink_on = true;
    int m_caret_column = 0;
    int m_caret_line = 0;
    QTimer m_blink_timer;
    // Mouse.
    QPoint m_press_point;
    QPoint m_last_point;
    bool m_dragging = false;
    int m_step_x = 0;
    int m_step_y = 0;
    QTimer m_autoscroll;
    int m_wheel_rest = 0;
    bool m_closing = false;
};

} // namespace ko::frontend
