#pragma once
// The text child window "ko ASCII Child": paints the rows of its window record from the
// engine's cells, draws the caret, and turns keys, mouse actions, wheel turns and scroll-bar
// actions into input for the engine or scroll commands run at once.

#include <QAbstractScrollArea>
#include <QPoint>
#include <QTimer>
#include <string>

#include "engine/screen/screen.hpp"
#include "frontend/qt/frontend_context.hpp"

class QMdiSubWindow;
class QMenu;

namespace ko::frontend {

class TextChild : public QAbstractScrollArea, public engine::ChildWindow {
    Q_OBJECT
  public:
    TextChild(FrontendContext& ctx, QWidget* parent = nullptr);
    ~TextChild() override;

    // engine::ChildWindow
    void place_caret(int column0, int row0) override;
    void hide_caret() override;
    void show_caret() override;
    void caret_shape_changed() override;
    void request_repaint(bool erase) override;
    void set_title(const std::string& title) override;
    void activate() override;
    bool close_request() override;

    int mode() const { return 0; } // 0 text child, 1 hex child
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int cell_width() const { return m_cell_width; }
    int cell_height() const { return m_cell_height; }
    bool caret_visible() const { return m_caret_shown && m_has_caret; }
    QRect caret_rectangle() const;
    // What a change of the caret repaints: room for a caret over a wide character too.
    QRect caret_area() const;
    bool closing() const { return m_closing; }
    // The subwindow closes for good (the engine has closed the record).
    void mark_closing() { m_closing = true; }
    QMdiSubWindow* sub_window() const;

    // Opens the context menu at a point of the view (client coordinates).
    void show_popup_menu(const QPoint& at);
    // Tells the engine the size of the view again (once the child belongs to a record).
    void report_size();
    // Runs a scroll command as the scroll bars and the wheel do.
    void run_scroll(int command);
    // Turns the wheel by `delta` (120 per notch).
    void wheel_by(int delta);

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int, int) override {}

  private:
    void measure();
    void update_scroll_bars(const ViewCells& view);
    void refresh_scroll_bars();
    void on_vertical_action(int action);
    void on_horizontal_action(int action);
    void queue_mouse(MouseKind kind, const QPoint& pos, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers mods, bool press);
    void autoscroll_tick();
    void blink();

    FrontendContext& m_ctx;
    int m_font_serial = -1;
    int m_cell_width = 8;
    int m_cell_height = 16;
    bool m_uniform_advance = false; // every character advances by one cell width
    int m_columns = 1;
    int m_rows = 1;
    // What the scroll bars were last set to.
    int m_last_top = -1, m_last_count = -1, m_last_left = -1, m_last_longest = -1;
    int m_last_rows = -1, m_last_columns = -1;
    // Caret.
    bool m_has_caret = false; // made on focus, destroyed when the focus goes
    bool m_caret_shown = false;
    bool m_blink_on = true;
    int m_caret_column = 0;
    int m_caret_row = 0;
    int m_caret_cells = 1; // cells of the character under the caret, as last painted
    QTimer m_blink_timer;
    // Mouse.
    QPoint m_press_point;
    QPoint m_last_point;
    bool m_dragging = false;
    int m_step_x = 0;
    int m_step_y = 0;
    QTimer m_autoscroll;
    int m_wheel_rest = 0; // wheel delta not yet worth a notch
    bool m_closing = false;
};

} // namespace ko::frontend
