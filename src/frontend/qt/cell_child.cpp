/*
 * A scroll-area widget that draws a grid of fixed-size character cells with a caret painted by the
 * program, and turns mouse, wheel, focus and scroll bar input into calls and queued mouse events.
 * The cell size comes from the shared context's font and is measured again only when the context's
 * font serial changes. The column and row counts follow the viewport on every measure. The caret
 * shows only while the widget has focus, blinks on a timer and is drawn by inverting colours.
 * Mouse input is ignored while the context is busy.
 */
#include "frontend/qt/cell_child.hpp"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cstdlib>

#include "frontend/qt/cell_painter.hpp"
#include "frontend/qt/child_input.hpp"
#include "frontend/qt/key_translate.hpp"

namespace ko::frontend {
namespace {

// Autoscroll repeats every 30 ms while a drag holds the pointer outside the text.
constexpr int kAutoscrollMs = 30;
constexpr int kWheelNotch = 120;

} // namespace

CellChild::CellChild(FrontendContext& ctx, Qt::CursorShape cursor, Qt::ScrollBarPolicy vertical,
                     QWidget* parent)
    : QAbstractScrollArea(parent), m_ctx(ctx) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(cursor);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(vertical);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { on_vertical_action(action); });
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { on_horizontal_action(action); });
    m_autoscroll.setInterval(kAutoscrollMs);
    connect(&m_autoscroll, &QTimer::timeout, this, &CellChild::autoscroll_tick);
    connect(&m_blink_timer, &QTimer::timeout, this, &CellChild::blink);
    measure();
}

CellChild::~CellChild() = default;

QMdiSubWindow* CellChild::sub_window() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void CellChild::measure() {
    if (m_font_serial != m_ctx.font_serial) {
        m_font_serial = m_ctx.font_serial;
        const QFontMetrics fm(m_ctx.font);
        // The cell width is the advance of 'M', at least 1 pixel, so the divisions below never
        // divide by zero.
        m_cell_width = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
        m_cell_height = std::max(1, fm.height());
        m_run_font = grid_run_font(m_ctx.font, m_cell_width);
        viewport()->setFont(m_ctx.font);
    }
    // At least one column and one row, even when the viewport is smaller than a cell.
    m_columns = std::max(1, viewport()->width() / m_cell_width);
    m_rows = std::max(1, viewport()->height() / m_cell_height);
}

// ---- caret, title, activation ------------------------------------------------------------

QRect CellChild::caret_rectangle() const {
    // Without a link the insert caret is used.
    const bool insert = m_ctx.link ? m_ctx.link->insert_mode() : true;
    return caret_rect(m_caret_column - caret_shift(), m_caret_row, m_cell_width, m_cell_height,
                      insert, m_ctx.caret, m_caret_cells);
}

QRect CellChild::caret_area() const {
    const bool insert = m_ctx.link ? m_ctx.link->insert_mode() : true;
    // Unites a two-cell caret with the current one, so a repaint also erases a wide replace caret
    // after m_caret_cells shrank.
    return caret_rect(m_caret_column - caret_shift(), m_caret_row, m_cell_width, m_cell_height,
                      insert, m_ctx.caret, 2)
        .united(caret_rectangle());
}

void CellChild::move_caret(int column, int row) {
    // The old area is taken before the move so both spots repaint; blink_on makes the caret
    // visible at once at its new place.
    const QRect old = caret_area();
    m_caret_column = column;
    m_caret_row = row;
    m_blink_on = true;
    viewport()->update(old);
    viewport()->update(caret_area());
}

void CellChild::hide_caret() {
    m_caret_shown = false;
    viewport()->update(caret_area());
}

void CellChild::show_caret() {
    m_caret_shown = true;
    m_blink_on = true;
    viewport()->update(caret_area());
}

void CellChild::caret_shape_changed() {
    viewport()->update();
}

void CellChild::blink() {
    m_blink_on = !m_blink_on;
    viewport()->update(caret_area());
}

void CellChild::show_title(QString title) {
    // In a Qt window title "[*]" is the modified placeholder and "[*][*]" shows a literal "[*]",
    // so a text's own brackets stay visible.
    title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(title);
    if (QMdiSubWindow* sub = sub_window()) sub->setWindowTitle(title);
}

void CellChild::activate() {
    QMdiSubWindow* sub = sub_window();
    const bool was = m_ctx.engine_activating;
    // engine_activating is set while Qt activates and focuses the window, and the previous value
    // is restored so nested calls keep theirs.
    m_ctx.engine_activating = true;
    if (sub && sub->mdiArea()) {
        sub->mdiArea()->setActiveSubWindow(sub);
        sub->raise();
    }
    setFocus(Qt::OtherFocusReason);
    m_ctx.engine_activating = was;
}

bool CellChild::may_ask_to_close() const {
    if (m_ctx.input.busy) return false;
    // Asking is refused while busy, and when a closing frame already had its close cancelled.
    return !(m_ctx.input.frame_closing && m_ctx.input.close_cancelled);
}

// ---- painting, scroll bars, wheel --------------------------------------------------------

void CellChild::paintEvent(QPaintEvent* /*event*/) {
    // measure runs first so a changed font applies before painting; the whole viewport is filled
    // because it is an opaque paint widget.
    measure();
    QPainter p(viewport());
    p.setFont(m_ctx.font);
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    p.fillRect(viewport()->rect(), base);
    // When paint_cells returns false the caret is not drawn either.
    if (!paint_cells(p, text, base)) return;
    if (m_has_caret && m_caret_shown && m_blink_on) {
        // Difference with white inverts the pixels under the caret, so it shows on any colours.
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(caret_rectangle(), Qt::white);
    }
}

void CellChild::set_bar(QScrollBar* bar, int maximum, int page, int position) {
    bar->setRange(0, maximum);
    bar->setPageStep(page);
    bar->setSingleStep(1);
    bar->setSliderPosition(position);
    bar->setValue(position);
}

// Maps a Qt slider action to the caller's command; -1 for actions without one, such as a slider
// move.
int CellChild::bar_command(int action, const BarCommands& commands) {
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        return commands.step_add;
    case QAbstractSlider::SliderSingleStepSub:
        return commands.step_sub;
    case QAbstractSlider::SliderPageStepAdd:
        return commands.page_add;
    case QAbstractSlider::SliderPageStepSub:
        return commands.page_sub;
    case QAbstractSlider::SliderToMinimum:
        return commands.to_minimum;
    case QAbstractSlider::SliderToMaximum:
        return commands.to_maximum;
    default:
        return -1;
    }
}

// Partial deltas are kept until a full 120 notch. Example: deltas 60 then 200 leave 260, giving
// two upward notches and a rest of 20.
void CellChild::turn_wheel(int delta, const std::function<void(bool up, int lines)>& notch) {
    m_wheel_rest += delta;
    while (std::abs(m_wheel_rest) >= kWheelNotch) {
        const bool up = m_wheel_rest > 0;
        m_wheel_rest += up ? -kWheelNotch : kWheelNotch;
        notch(up, QGuiApplication::styleHints()->wheelScrollLines());
    }
}

void CellChild::wheelEvent(QWheelEvent* event) {
    event->accept();
    wheel_by(event->angleDelta().y());
}

// ---- size, focus, keys -------------------------------------------------------------------

void CellChild::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    measure();
    // The maximized state is stored unless the window is closing.
    remember_child_maximized(m_ctx, sub_window(), m_closing);
    size_changed();
}

void CellChild::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    m_has_caret = true;
    m_caret_shown = true;
    m_blink_on = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // Toggling every half flash time gives one on and off per period; a flash time of 0 or less
    // leaves the caret steadily on.
    if (flash > 0) m_blink_timer.start(flash / 2);
    viewport()->update();
}

void CellChild::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_has_caret = false;
    m_blink_timer.stop();
    viewport()->update();
}

bool CellChild::event(QEvent* event) {
    // A key that take_editor_key claims goes to keyPressEvent and never to the base class.
    if (take_editor_key(event, [this](QKeyEvent* ke) { keyPressEvent(ke); })) return true;
    return QAbstractScrollArea::event(event);
}

void CellChild::inputMethodEvent(QInputMethodEvent* event) {
    forward_input_method(m_ctx, event);
}

// ---- mouse -------------------------------------------------------------------------------

void CellChild::mousePressEvent(QMouseEvent* event) {
    // A press resets the drag state and steps and is queued with press set, which moves the cursor
    // and sets the anchor.
    if (m_ctx.input.busy || event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    m_press_point = pos;
    m_last_point = pos;
    m_dragging = false;
    m_step_x = m_step_y = 0;
    queue_mouse(MouseKind::click, pos, event->buttons(), event->modifiers(), true);
}

void CellChild::mouseMoveEvent(QMouseEvent* event) {
    if (m_ctx.input.busy || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint pos = event->position().toPoint();
    m_last_point = pos;
    if (!m_dragging) {
        const QPoint d = pos - m_press_point;
        // A drag starts only after the pointer moves a full cell from the press point, so a shaky
        // click marks no block.
        if (std::abs(d.x()) < m_cell_width && std::abs(d.y()) < m_cell_height) return;
        m_dragging = true;
    }
    m_step_x = horizontal_drag_step(pos.x());
    // Plus or minus 8 eighths is one line beyond the top or bottom edge.
    m_step_y = pos.y() < 0 ? -8 : (pos.y() >= m_rows * m_cell_height ? 8 : 0);
    // Outside the text no event is queued here; the timer repeats the last point instead, and back
    // inside it stops.
    if (m_step_x != 0 || m_step_y != 0) {
        if (!m_autoscroll.isActive()) m_autoscroll.start();
        return;
    }
    m_autoscroll.stop();
    queue_mouse(MouseKind::click, pos, event->buttons(), event->modifiers(), false);
}

void CellChild::autoscroll_tick() {
    if (m_ctx.input.busy) return;
    // The timer has no event, so the modifiers are read live.
    queue_mouse(MouseKind::click, m_last_point, Qt::LeftButton,
                QGuiApplication::keyboardModifiers(), false);
}

void CellChild::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_autoscroll.stop();
        // The steps are cleared on release so later events do not scroll.
        m_step_x = m_step_y = 0;
    }
}

void CellChild::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_ctx.input.busy || event->button() != Qt::LeftButton) return;
    queue_mouse(MouseKind::double_click, event->position().toPoint(), event->buttons(),
                event->modifiers(), false);
}

} // namespace ko::frontend
