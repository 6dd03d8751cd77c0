#pragma once
// What the text and hex child windows have in common: a scroll area that shows a grid of
// character cells in the shared font, a blinking caret on one cell while it has the focus,
// and a left-button press, drag (with autoscroll past the edges) and double click turned into
// mouse input for the engine. The two windows differ in what they paint, how their scroll
// bars and wheel move the view and what closing asks.

#include <QAbstractScrollArea>
#include <QFont>
#include <QPoint>
#include <QTimer>
#include <functional>
#include <optional>

#include "frontend/qt/frontend_context.hpp"

class QMdiSubWindow;
class QPainter;

namespace ko::frontend {

class CellChild : public QAbstractScrollArea {
    Q_OBJECT
  public:
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    int cell_width() const { return m_cell_width; }
    int cell_height() const { return m_cell_height; }
    bool caret_visible() const { return m_caret_shown && m_has_caret; }
    QRect caret_rectangle() const;
    // What a change of the caret repaints: room for a caret over a wide character too.
    QRect caret_area() const;
    // The caret's cell, counted from the first column the view can scroll to.
    int caret_column() const { return m_caret_column; }
    bool closing() const { return m_closing; }
    // The subwindow closes for good.
    void mark_closing() { m_closing = true; }
    QMdiSubWindow* sub_window() const;

    void hide_caret();
    void show_caret();
    void caret_shape_changed();
    // Raises the subwindow and gives this window the focus, as the engine's own move.
    void activate();

  protected:
    CellChild(FrontendContext& ctx, Qt::CursorShape cursor, Qt::ScrollBarPolicy vertical,
              QWidget* parent);
    ~CellChild() override;

    // Reads the cell size again after a font change and the whole cells that fit.
    void measure();
    void move_caret(int column, int row);
    // The title of the window and its subwindow ("[*]" would stand for the modified mark;
    // doubled it shows as itself).
    void show_title(QString title);
    // False while another question runs or a frame close was already cancelled.
    bool may_ask_to_close() const;
    // Adds `delta` (120 per notch) to the wheel's rest and calls `notch` once per whole notch
    // with its direction and the lines the desktop turns per notch.
    void turn_wheel(int delta, const std::function<void(bool up, int lines)>& notch);
    // Sets a scroll bar to 0 .. `maximum` with `page` cells to a page, the thumb at `position`.
    static void set_bar(QScrollBar* bar, int maximum, int page, int position);
    // The commands a scroll bar's arrows, page areas and ends stand for (-1: none).
    struct BarCommands {
        int step_add = -1;
        int step_sub = -1;
        int page_add = -1;
        int page_sub = -1;
        int to_minimum = -1;
        int to_maximum = -1;
    };
    // The command of a bar action; -1 for a thumb move and anything else.
    static int bar_command(int action, const BarCommands& commands);

    // The cells themselves, under the caret; false when there is nothing to show (no caret).
    virtual bool paint_cells(QPainter& p, const QColor& text, const QColor& base) = 0;
    virtual void queue_mouse(MouseKind kind, const QPoint& pos, Qt::MouseButtons buttons,
                             Qt::KeyboardModifiers mods, bool press) = 0;
    // The autoscroll step (−8, 0 or 8) for a drag at `x` across the view.
    virtual int horizontal_drag_step(int x) const = 0;
    // Layout columns the view is scrolled to the left of the caret's cell numbers.
    virtual int caret_shift() const { return 0; }
    virtual void on_vertical_action(int action) = 0;
    virtual void on_horizontal_action(int action) = 0;
    // The view took a new size (cells already measured).
    virtual void size_changed() = 0;
    virtual void wheel_by(int delta) = 0;

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int, int) override {}

    FrontendContext& m_ctx;
    int m_cell_width = 8;
    int m_cell_height = 16;
    std::optional<QFont> m_run_font; // draws runs on the grid (grid_run_font)
    int m_columns = 1;
    int m_rows = 1;
    int m_caret_column = 0;
    int m_caret_row = 0;
    int m_caret_cells = 1; // cells of the character under the caret, as last painted
    bool m_closing = false;
    // The drag under way, for the mouse input.
    bool m_dragging = false;
    int m_step_x = 0;
    int m_step_y = 0;

  private:
    void autoscroll_tick();
    void blink();

    int m_font_serial = -1;
    // Caret.
    bool m_has_caret = false; // made on focus, destroyed when the focus goes
    bool m_caret_shown = false;
    bool m_blink_on = true;
    QTimer m_blink_timer;
    // Mouse.
    QPoint m_press_point;
    QPoint m_last_point;
    QTimer m_autoscroll;
    int m_wheel_rest = 0; // wheel delta not yet worth a notch
};

} // namespace ko::frontend
