#pragma once
// The text child window "ko ASCII Child": paints the rows of its window record from the
// engine's cells, draws the caret, and turns keys, mouse actions, wheel turns and scroll-bar
// actions into input for the engine or scroll commands run at once.

#include <QPoint>
#include <string>

#include "engine/screen/screen.hpp"
#include "frontend/qt/cell_child.hpp"

class QMenu;

namespace ko::frontend {

class TextChild : public CellChild, public engine::ChildWindow {
    Q_OBJECT
  public:
    TextChild(FrontendContext& ctx, QWidget* parent = nullptr);
    ~TextChild() override;

    // engine::ChildWindow
    void place_caret(int column0, int row0) override;
    void hide_caret() override { CellChild::hide_caret(); }
    void show_caret() override { CellChild::show_caret(); }
    void caret_shape_changed() override { CellChild::caret_shape_changed(); }
    void request_repaint(bool erase) override;
    void set_title(const std::string& title) override;
    void activate() override { CellChild::activate(); }
    bool close_request() override;

    int mode() const { return 0; } // 0 text child, 1 hex child

    // Opens the context menu at a point of the view (client coordinates).
    void show_popup_menu(const QPoint& at);
    // Tells the engine the size of the view again (once the child belongs to a record).
    void report_size();
    // Runs a scroll command as the scroll bars and the wheel do.
    void run_scroll(int command);
    // Turns the wheel by `delta` (120 per notch).
    void wheel_by(int delta) override;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

  protected:
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool paint_cells(QPainter& p, const QColor& text, const QColor& base) override;
    void queue_mouse(MouseKind kind, const QPoint& pos, Qt::MouseButtons buttons,
                     Qt::KeyboardModifiers mods, bool press) override;
    int horizontal_drag_step(int x) const override;
    void on_vertical_action(int action) override;
    void on_horizontal_action(int action) override;
    void size_changed() override;

  private:
    void update_scroll_bars(const ViewCells& view);
    void refresh_scroll_bars();
    // A scroll bar's action: its command run at once, or the view moved to the thumb.
    void on_bar_action(int action, bool vertical, const BarCommands& commands);

    // What the scroll bars were last set to.
    int m_last_top = -1, m_last_count = -1, m_last_left = -1, m_last_longest = -1;
    int m_last_rows = -1, m_last_columns = -1;
};

} // namespace ko::frontend
