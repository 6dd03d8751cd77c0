#include "frontend/qt/text_child.hpp"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <cstdlib>

#include "engine/core/command_codes.hpp"
#include "frontend/qt/cell_painter.hpp"
#include "frontend/qt/child_input.hpp"
#include "frontend/qt/key_translate.hpp"
#include "frontend/qt/popup_menu.hpp"
#include "frontend/qt/win1252.hpp"

namespace ko::frontend {
namespace {

constexpr int kAutoscrollMs = 30;
constexpr int kWheelNotch = 120;

bool clipboard_has_text() {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}

} // namespace

TextChild::TextChild(FrontendContext& ctx, QWidget* parent)
    : QAbstractScrollArea(parent), m_ctx(ctx) {
    setWindowTitle(QString());
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            &TextChild::on_vertical_action);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            &TextChild::on_horizontal_action);
    m_autoscroll.setInterval(kAutoscrollMs);
    connect(&m_autoscroll, &QTimer::timeout, this, &TextChild::autoscroll_tick);
    connect(&m_blink_timer, &QTimer::timeout, this, &TextChild::blink);
    measure();
}

TextChild::~TextChild() = default;

QMdiSubWindow* TextChild::sub_window() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void TextChild::measure() {
    if (m_font_serial != m_ctx.font_serial) {
        m_font_serial = m_ctx.font_serial;
        const QFontMetrics fm(m_ctx.font);
        m_cell_width = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
        m_cell_height = std::max(1, fm.height());
        // With a truly fixed-pitch font a run can be drawn in one go and stays on the grid.
        m_uniform_advance = fm.horizontalAdvance(QLatin1Char('i')) == m_cell_width &&
                            fm.horizontalAdvance(QStringLiteral("\u00e9W.")) == 3 * m_cell_width;
        viewport()->setFont(m_ctx.font);
    }
    m_columns = std::max(1, viewport()->width() / m_cell_width);
    m_rows = std::max(1, viewport()->height() / m_cell_height);
}

// ---- engine::ChildWindow -----------------------------------------------------------------

void TextChild::place_caret(int column0, int row0) {
    const QRect old = caret_area();
    m_caret_column = column0;
    m_caret_row = row0;
    m_blink_on = true;
    viewport()->update(old);
    viewport()->update(caret_area());
    refresh_scroll_bars();
}

void TextChild::hide_caret() {
    m_caret_shown = false;
    viewport()->update(caret_area());
}

void TextChild::show_caret() {
    m_caret_shown = true;
    m_blink_on = true;
    viewport()->update(caret_area());
}

void TextChild::caret_shape_changed() {
    viewport()->update();
}

void TextChild::request_repaint(bool /*erase*/) {
    viewport()->update();
    refresh_scroll_bars();
}

void TextChild::set_title(const std::string& title) {
    // "[*]" would stand for the modified mark; doubled it shows as itself.
    QString text = file_name_text(title);
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(text);
    if (QMdiSubWindow* sub = sub_window()) sub->setWindowTitle(text);
}

void TextChild::activate() {
    QMdiSubWindow* sub = sub_window();
    const bool was = m_ctx.engine_activating;
    m_ctx.engine_activating = true;
    if (sub && sub->mdiArea()) {
        sub->mdiArea()->setActiveSubWindow(sub);
        sub->raise();
    }
    setFocus(Qt::OtherFocusReason);
    m_ctx.engine_activating = was;
}

bool TextChild::close_request() {
    if (m_closing) return true;
    if (m_ctx.input.busy) return false;
    if (m_ctx.input.frame_closing && m_ctx.input.close_cancelled) return false;
    if (!m_ctx.link || !m_ctx.link->quit_window(this)) return false;
    m_closing = true;
    return true;
}

// ---- painting ----------------------------------------------------------------------------

QRect TextChild::caret_rectangle() const {
    const bool insert = m_ctx.link ? m_ctx.link->insert_mode() : true;
    return caret_rect(m_caret_column, m_caret_row, m_cell_width, m_cell_height, insert, m_ctx.caret,
                      m_caret_cells);
}

QRect TextChild::caret_area() const {
    const bool insert = m_ctx.link ? m_ctx.link->insert_mode() : true;
    return caret_rect(m_caret_column, m_caret_row, m_cell_width, m_cell_height, insert, m_ctx.caret,
                      2)
        .united(caret_rectangle());
}

void TextChild::paintEvent(QPaintEvent* /*event*/) {
    measure();
    QPainter p(viewport());
    p.setFont(m_ctx.font);
    CellGrid grid;
    grid.font = m_ctx.font;
    grid.cell_width = m_cell_width;
    grid.cell_height = m_cell_height;
    grid.uniform_advance = m_uniform_advance;
    grid.text = palette().color(QPalette::Text);
    grid.base = palette().color(QPalette::Base);
    p.fillRect(viewport()->rect(), grid.base);
    if (!m_ctx.link) return;
    // One more row and column than fit whole, so partly visible cells are drawn too.
    const ViewCells view = m_ctx.link->render(this, m_rows + 1, m_columns + 1);
    for (int r = 0; r < view.rows; ++r) {
        paint_cell_row(p, grid, view.cells.data() + static_cast<std::size_t>(r * view.columns),
                       view.columns, r * m_cell_height);
    }
    // A wide character under the caret: the replace caret covers both of its cells.
    m_caret_cells = 1;
    if (m_caret_row >= 0 && m_caret_row < view.rows && m_caret_column >= 0 &&
        m_caret_column < view.columns &&
        view.cells[static_cast<std::size_t>(m_caret_row * view.columns + m_caret_column)].width ==
            2)
        m_caret_cells = 2;
    if (m_has_caret && m_caret_shown && m_blink_on) {
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(caret_rectangle(), Qt::white);
    }
}

void TextChild::blink() {
    m_blink_on = !m_blink_on;
    viewport()->update(caret_area());
}

bool TextChild::viewportEvent(QEvent* event) {
    return QAbstractScrollArea::viewportEvent(event);
}

QVariant TextChild::inputMethodQuery(Qt::InputMethodQuery query) const {
    if (query == Qt::ImCursorRectangle) {
        return QRectF(caret_rectangle().translated(viewport()->pos()));
    }
    if (query == Qt::ImEnabled) return true;
    return QAbstractScrollArea::inputMethodQuery(query);
}

// ---- scroll bars -------------------------------------------------------------------------

void TextChild::update_scroll_bars(const ViewCells& view) {
    QScrollBar* v = verticalScrollBar();
    if (view.top != m_last_top || view.line_count != m_last_count || m_rows != m_last_rows) {
        m_last_top = view.top;
        m_last_count = view.line_count;
        m_last_rows = m_rows;
        // The bar's signals stay on: the scroll area shows or hides the bar when it hears
        // of the new range (its value signal only scrolls the view, which paints itself).
        v->setRange(0, std::max(0, view.line_count - m_rows));
        v->setPageStep(m_rows);
        v->setSingleStep(1);
        v->setSliderPosition(view.top);
        v->setValue(view.top);
    }
    QScrollBar* h = horizontalScrollBar();
    if (view.has_text && (view.left != m_last_left || view.longest != m_last_longest ||
                          m_columns != m_last_columns)) {
        m_last_left = view.left;
        m_last_longest = view.longest;
        m_last_columns = m_columns;
        h->setRange(0, std::max(0, view.longest + 1 - m_columns));
        h->setPageStep(m_columns);
        h->setSingleStep(1);
        h->setSliderPosition(view.left);
        h->setValue(view.left);
    }
}

void TextChild::refresh_scroll_bars() {
    if (!m_ctx.link || m_closing) return;
    update_scroll_bars(m_ctx.link->render(this, 0, 0));
}

void TextChild::run_scroll(int command) {
    if (m_ctx.input.busy || !m_ctx.link || m_ctx.hex_wheel) return;
    m_ctx.link->scroll(this, command);
    m_last_top = m_last_left = -1;
    refresh_scroll_bars();
    viewport()->update();
}

void TextChild::on_vertical_action(int action) {
    QScrollBar* bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        run_scroll(engine::VIEW_LINE_DOWN);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        run_scroll(engine::VIEW_LINE_UP);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        run_scroll(engine::SCROLL_PAGE_DOWN);
        break;
    case QAbstractSlider::SliderPageStepSub:
        run_scroll(engine::SCROLL_PAGE_UP);
        break;
    case QAbstractSlider::SliderToMinimum:
        run_scroll(engine::FBEGIN);
        break;
    case QAbstractSlider::SliderToMaximum:
        run_scroll(engine::FEND);
        break;
    case QAbstractSlider::SliderMove:
        if (!m_ctx.input.busy && m_ctx.link && !m_ctx.hex_wheel) {
            m_ctx.link->scroll_to(this, true, bar->sliderPosition());
            viewport()->update();
        }
        return;
    default:
        return;
    }
    // The bar shows the engine's view, not its own idea of the step.
    bar->setSliderPosition(std::max(0, m_last_top));
}

void TextChild::on_horizontal_action(int action) {
    QScrollBar* bar = horizontalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        run_scroll(engine::VIEW_COL_RIGHT);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        run_scroll(engine::VIEW_COL_LEFT);
        break;
    case QAbstractSlider::SliderPageStepAdd:
        run_scroll(engine::VIEW_WIDTH_RIGHT);
        break;
    case QAbstractSlider::SliderPageStepSub:
        run_scroll(engine::VIEW_WIDTH_LEFT);
        break;
    case QAbstractSlider::SliderMove:
        if (!m_ctx.input.busy && m_ctx.link && !m_ctx.hex_wheel) {
            m_ctx.link->scroll_to(this, false, bar->sliderPosition());
            viewport()->update();
        }
        return;
    default:
        return;
    }
    bar->setSliderPosition(std::max(0, m_last_left));
}

void TextChild::wheel_by(int delta) {
    if (m_ctx.hex_wheel) {
        m_ctx.hex_wheel(delta);
        return;
    }
    if (m_ctx.input.busy || !m_ctx.link) return;
    m_wheel_rest += delta;
    while (std::abs(m_wheel_rest) >= kWheelNotch) {
        const bool up = m_wheel_rest > 0;
        m_wheel_rest += up ? -kWheelNotch : kWheelNotch;
        const int lines = QGuiApplication::styleHints()->wheelScrollLines();
        if (lines < 0 || lines > m_rows) {
            run_scroll(up ? engine::SCROLL_PAGE_UP : engine::SCROLL_PAGE_DOWN);
        } else {
            for (int i = 0; i < lines; ++i) {
                run_scroll(up ? engine::VIEW_LINE_UP : engine::VIEW_LINE_DOWN);
            }
        }
    }
}

void TextChild::wheelEvent(QWheelEvent* event) {
    event->accept();
    wheel_by(event->angleDelta().y());
}

// ---- size, focus, events -----------------------------------------------------------------

void TextChild::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    measure();
    remember_child_maximized(m_ctx, sub_window(), m_closing);
    if (m_ctx.link && !m_closing) m_ctx.link->resized(this, m_rows, m_columns);
    m_last_rows = m_last_columns = -1;
    refresh_scroll_bars();
}

void TextChild::report_size() {
    measure();
    if (m_ctx.link && !m_closing) m_ctx.link->resized(this, m_rows, m_columns);
    m_last_rows = m_last_columns = -1;
    refresh_scroll_bars();
}

void TextChild::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    m_has_caret = true;
    m_caret_shown = true;
    m_blink_on = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0) m_blink_timer.start(flash / 2);
    viewport()->update();
}

void TextChild::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_has_caret = false;
    m_blink_timer.stop();
    viewport()->update();
}

bool TextChild::event(QEvent* event) {
    if (take_editor_key(event, [this](QKeyEvent* ke) { keyPressEvent(ke); })) return true;
    return QAbstractScrollArea::event(event);
}

void TextChild::keyPressEvent(QKeyEvent* event) {
    if (forward_child_key(m_ctx, event) == KeyRoute::popup_menu)
        show_popup_menu(caret_rectangle().bottomLeft());
}

void TextChild::inputMethodEvent(QInputMethodEvent* event) {
    forward_input_method(m_ctx, event);
}

void TextChild::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
    // The right button opens the menu at its press; this serves the keyboard.
    if (event->reason() != QContextMenuEvent::Mouse)
        show_popup_menu(caret_rectangle().bottomLeft());
}

void TextChild::show_popup_menu(const QPoint& at) {
    if (m_ctx.input.busy || !m_ctx.link) return;
    QMenu* menu = make_popup_menu(this, m_ctx.link->menu_states(), clipboard_has_text());
    QAction* chosen = menu->exec(viewport()->mapToGlobal(at));
    if (chosen) keys::post_menu_command(m_ctx.input.keys, chosen->data().toInt());
    menu->deleteLater();
}

// ---- mouse -------------------------------------------------------------------------------

void TextChild::queue_mouse(MouseKind kind, const QPoint& pos, Qt::MouseButtons buttons,
                            Qt::KeyboardModifiers mods, bool press) {
    if (!m_ctx.link) return;
    const ViewCells view = m_ctx.link->render(this, 0, 0);
    MouseEvent ev;
    ev.kind = kind;
    ev.buttons = buttons.testFlag(Qt::RightButton) ? 2 : 1;
    // Clicks in the right half of a cell go to the cell after it, as between characters.
    ev.x_units = (std::max(0, pos.x() + m_cell_width / 2) / m_cell_width + view.left) * 8;
    ev.y_units = (std::max(0, pos.y()) / m_cell_height + view.top) * 8;
    ev.shift = mods.testFlag(Qt::ShiftModifier);
    ev.dragging = m_dragging;
    ev.press = press;
    ev.step_x = m_step_x;
    ev.step_y = m_step_y;
    m_ctx.input.mouse.push_back(ev);
}

void TextChild::mousePressEvent(QMouseEvent* event) {
    if (m_ctx.input.busy) return;
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        show_popup_menu(pos);
        return;
    }
    if (event->button() != Qt::LeftButton) return;
    setFocus(Qt::MouseFocusReason);
    m_press_point = pos;
    m_last_point = pos;
    m_dragging = false;
    m_step_x = m_step_y = 0;
    queue_mouse(MouseKind::click, pos, event->buttons(), event->modifiers(), true);
}

void TextChild::mouseMoveEvent(QMouseEvent* event) {
    if (m_ctx.input.busy || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint pos = event->position().toPoint();
    m_last_point = pos;
    if (!m_dragging) {
        const QPoint d = pos - m_press_point;
        if (std::abs(d.x()) < m_cell_width && std::abs(d.y()) < m_cell_height) return;
        m_dragging = true;
    }
    m_step_x = pos.x() < 1 ? -8 : (pos.x() >= (m_columns - 1) * m_cell_width ? 8 : 0);
    m_step_y = pos.y() < 0 ? -8 : (pos.y() >= m_rows * m_cell_height ? 8 : 0);
    if (m_step_x != 0 || m_step_y != 0) {
        if (!m_autoscroll.isActive()) m_autoscroll.start();
        return;
    }
    m_autoscroll.stop();
    queue_mouse(MouseKind::click, pos, event->buttons(), event->modifiers(), false);
}

void TextChild::autoscroll_tick() {
    if (m_ctx.input.busy) return;
    queue_mouse(MouseKind::click, m_last_point, Qt::LeftButton,
                QGuiApplication::keyboardModifiers(), false);
}

void TextChild::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_autoscroll.stop();
        m_step_x = m_step_y = 0;
    }
}

void TextChild::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_ctx.input.busy || event->button() != Qt::LeftButton) return;
    queue_mouse(MouseKind::double_click, event->position().toPoint(), event->buttons(),
                event->modifiers(), false);
}

} // namespace ko::frontend
