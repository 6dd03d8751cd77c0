#include "frontend/qt/hex_child.hpp"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineF>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <utility>

#include "engine/core/command_codes.hpp"
#include "frontend/qt/child_input.hpp"
#include "frontend/qt/key_translate.hpp"
#include "frontend/qt/win1252.hpp"
#include "hex/hex_view.hpp"

namespace ko::frontend {
namespace {

constexpr int kAutoscrollMs = 30;
constexpr int kWheelNotch = 120;

int bar_value(std::uint64_t value) {
    return static_cast<int>(std::min<std::uint64_t>(value, INT_MAX));
}

} // namespace

HexChild::HexChild(FrontendContext& ctx, QWidget* parent)
    : QAbstractScrollArea(parent), m_ctx(ctx) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::ArrowCursor);
    viewport()->setAutoFillBackground(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &HexChild::on_vertical_action);
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            &HexChild::on_vertical_released);
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            &HexChild::on_horizontal_action);
    m_autoscroll.setInterval(kAutoscrollMs);
    connect(&m_autoscroll, &QTimer::timeout, this, &HexChild::autoscroll_tick);
    connect(&m_blink_timer, &QTimer::timeout, this, &HexChild::blink);
    measure();
}

HexChild::~HexChild() = default;

QMdiSubWindow* HexChild::sub_window() const {
    return qobject_cast<QMdiSubWindow*>(parentWidget());
}

void HexChild::measure() {
    if (m_font_serial != m_ctx.font_serial) {
        m_font_serial = m_ctx.font_serial;
        const QFontMetrics fm(m_ctx.font);
        m_cell_width = std::max(1, fm.horizontalAdvance(QLatin1Char('M')));
        m_cell_height = std::max(1, fm.height());
        viewport()->setFont(m_ctx.font);
    }
    m_columns = std::max(1, viewport()->width() / m_cell_width);
    m_rows = std::max(1, viewport()->height() / m_cell_height);
}

// ---- what the hex editor asks ------------------------------------------------------------

void HexChild::place_caret(int layout_column, int layout_line) {
    const QRect old = caret_rectangle();
    m_caret_column = layout_column;
    m_caret_line = layout_line;
    m_blink_on = true;
    viewport()->update(old);
    viewport()->update(caret_rectangle());
    refresh_scroll_bars();
}

void HexChild::hide_caret() {
    m_caret_shown = false;
    viewport()->update(caret_rectangle());
}

void HexChild::show_caret() {
    m_caret_shown = true;
    m_blink_on = true;
    viewport()->update(caret_rectangle());
}

void HexChild::caret_shape_changed() {
    viewport()->update();
}

void HexChild::request_repaint() {
    viewport()->update();
    refresh_scroll_bars();
}

void HexChild::set_title(const QString& title) {
    QString text = title;
    text.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    setWindowTitle(text);
    if (QMdiSubWindow* sub = sub_window()) sub->setWindowTitle(text);
}

void HexChild::activate() {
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

bool HexChild::close_request() {
    if (m_closing) return true;
    if (m_ctx.input.busy) return false;
    if (m_ctx.input.frame_closing && m_ctx.input.close_cancelled) return false;
    if (!m_ctx.link) return false;
    HexWindowState state;
    if (!m_ctx.link->hex_state(state)) return true; // no editor runs: nothing to keep
    // Typed bytes live only in the part buffer: they are offered for saving on every way out.
    if (!m_ctx.link->hex_offer_save()) {
        if (m_ctx.input.frame_closing) m_ctx.input.close_cancelled = true;
        return false;
    }
    // The loop ends with its own command: a text's copy goes back to the text window.
    keys::post_menu_command(m_ctx.input.keys,
                            state.held_as_text ? engine::FORMAT_T : engine::FILE_Q);
    m_closing = true;
    return true;
}

// ---- painting ----------------------------------------------------------------------------

QRect HexChild::caret_rectangle() const {
    const bool insert = m_ctx.link ? m_ctx.link->insert_mode() : true;
    return caret_rect(m_caret_column - m_offset, m_caret_line, m_cell_width, m_cell_height, insert,
                      m_ctx.caret);
}

void HexChild::paintEvent(QPaintEvent* /*event*/) {
    measure();
    QPainter p(viewport());
    p.setFont(m_ctx.font);
    const QColor text = palette().color(QPalette::Text);
    const QColor base = palette().color(QPalette::Base);
    p.fillRect(viewport()->rect(), base);
    HexWindowState state;
    if (!m_ctx.link || !m_ctx.link->hex_state(state)) return;
    const QFontMetrics fm(m_ctx.font);
    const int ascent = fm.ascent();
    const int shown = std::min(hex::kHexViewColumns - m_offset, m_columns + 1);
    for (std::size_t line = 0; line < state.view.lines.size(); ++line) {
        const auto& cells = state.view.lines[line];
        const int y = static_cast<int>(line) * m_cell_height;
        for (int i = 0; i < shown; ++i) {
            const int column = m_offset + i;
            if (column < 0 || column >= static_cast<int>(cells.size())) continue;
            const hex::HexCell& cell = cells[static_cast<std::size_t>(column)];
            // Block and shadow cursor swap the colours; a changed byte keeps red text.
            QColor fg = text, bg = base;
            if (cell.attribute & hex::kHexCellSwapped) std::swap(fg, bg);
            if (cell.attribute & hex::kHexCellChanged) fg = Qt::red;
            const int x = i * m_cell_width;
            if (bg != base) p.fillRect(QRect(x, y, m_cell_width, m_cell_height), bg);
            if (cell.byte == ' ') continue;
            p.setPen(fg);
            p.drawText(x, y + ascent, QString(ansi_char(cell.byte)));
        }
    }
    // The two rules lie between cells: half a line below the header, half a column left of
    // the ASCII field.
    p.setPen(QPen(text, 0));
    p.setRenderHint(QPainter::Antialiasing, false);
    const double w = m_cell_width;
    const double h = m_cell_height;
    const double rule_y = hex::kHorizontalRuleHalfLines * h / 2.0;
    p.drawLine(QLineF(-m_offset * w, rule_y, (hex::kHexViewColumns - m_offset) * w, rule_y));
    const double rule_x = (hex::kVerticalRuleHalfColumns / 2.0 - m_offset) * w;
    p.drawLine(QLineF(rule_x, rule_y, rule_x, hex::kHexViewLines * h));
    if (m_has_caret && m_caret_shown && m_blink_on) {
        p.setCompositionMode(QPainter::CompositionMode_Difference);
        p.fillRect(caret_rectangle(), Qt::white);
    }
}

void HexChild::blink() {
    m_blink_on = !m_blink_on;
    viewport()->update(caret_rectangle());
}

// ---- scroll bars -------------------------------------------------------------------------

void HexChild::refresh_scroll_bars() {
    // Setting a bar's position reports a thumb move; that one is the window's own. The
    // signals stay on: the scroll area shows or hides a bar when it hears of its range.
    const bool was = std::exchange(m_setting_bars, true);
    QScrollBar* h = horizontalScrollBar();
    const int widest = std::max(0, hex::kHexViewColumns - m_columns);
    if (h->maximum() != widest || h->pageStep() != m_columns || h->value() != m_offset) {
        h->setRange(0, widest);
        h->setPageStep(m_columns);
        h->setSingleStep(1);
        h->setSliderPosition(m_offset);
        h->setValue(m_offset);
    }
    HexWindowState state;
    if (m_ctx.link && !m_closing && m_ctx.link->hex_state(state) &&
        (state.part_index != m_last_part || state.last_part != m_last_range)) {
        m_last_part = state.part_index;
        m_last_range = state.last_part;
        QScrollBar* v = verticalScrollBar();
        v->setRange(0, bar_value(state.last_part));
        v->setPageStep(1);
        v->setSingleStep(1);
        if (!v->isSliderDown()) {
            v->setSliderPosition(bar_value(state.part_index));
            v->setValue(bar_value(state.part_index));
        }
    }
    m_setting_bars = was;
}

void HexChild::queue_command(int code) {
    if (m_ctx.input.busy) return;
    m_ctx.input.commands.push_back(code);
}

void HexChild::on_vertical_action(int action) {
    if (m_setting_bars) return;
    QScrollBar* bar = verticalScrollBar();
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
    case QAbstractSlider::SliderPageStepSub:
        queue_command(engine::PPAGE);
        break;
    case QAbstractSlider::SliderSingleStepAdd:
    case QAbstractSlider::SliderPageStepAdd:
        queue_command(engine::NPAGE);
        break;
    case QAbstractSlider::SliderToMinimum:
        queue_command(engine::FBEGIN);
        break;
    case QAbstractSlider::SliderToMaximum:
        queue_command(engine::FEND);
        break;
    case QAbstractSlider::SliderMove: {
        if (m_ctx.input.busy || !m_ctx.link) return;
        HexWindowState state;
        if (!m_ctx.link->hex_state(state)) return;
        // Unsaved bytes make the drag a question; it is asked once the thumb is let go.
        if (bar->isSliderDown() && state.modified) {
            m_pending_thumb = bar->sliderPosition();
            return;
        }
        thumb_to(bar->sliderPosition());
        return;
    }
    default:
        return;
    }
    // The bar shows the part the hex editor shows, not its own idea of the step.
    const bool was = std::exchange(m_setting_bars, true);
    bar->setSliderPosition(bar_value(m_last_part == ~std::uint64_t{0} ? 0 : m_last_part));
    m_setting_bars = was;
}

void HexChild::on_vertical_released() {
    if (m_pending_thumb < 0) return;
    const int part = std::exchange(m_pending_thumb, -1);
    thumb_to(part);
}

void HexChild::thumb_to(int part) {
    if (m_ctx.input.busy || !m_ctx.link || part < 0) return;
    // A drag that ends on the part shown changes nothing (its unsaved bytes stay as they are).
    HexWindowState state;
    const bool moved = m_ctx.link->hex_state(state) && state.part_index != std::uint64_t(part);
    hide_caret();
    if (moved) m_ctx.link->hex_show_part(static_cast<std::uint64_t>(part));
    // Shown or refused: the thumb goes where the part now shown is.
    m_last_part = ~std::uint64_t{0};
    refresh_scroll_bars();
    QScrollBar* v = verticalScrollBar();
    const bool was = std::exchange(m_setting_bars, true);
    v->setSliderPosition(bar_value(m_last_part));
    v->setValue(bar_value(m_last_part));
    m_setting_bars = was;
    viewport()->update();
}

void HexChild::set_offset(int offset) {
    const int clamped = std::clamp(offset, 0, std::max(0, hex::kHexViewColumns - m_columns));
    const bool changed = clamped != m_offset;
    m_offset = clamped;
    refresh_scroll_bars();
    if (changed) viewport()->update();
}

void HexChild::on_horizontal_action(int action) {
    if (m_ctx.input.busy || m_setting_bars) return;
    QScrollBar* bar = horizontalScrollBar();
    // The bar has worked out the step already (one column, a page of columns, the thumb).
    if (action == QAbstractSlider::SliderNoAction) return;
    set_offset(bar->sliderPosition());
    const bool was = std::exchange(m_setting_bars, true);
    bar->setSliderPosition(m_offset);
    m_setting_bars = was;
}

void HexChild::wheel_by(int delta) {
    if (m_ctx.input.busy) return;
    m_wheel_rest += delta;
    while (std::abs(m_wheel_rest) >= kWheelNotch) {
        const bool up = m_wheel_rest > 0;
        m_wheel_rest += up ? -kWheelNotch : kWheelNotch;
        int lines = QGuiApplication::styleHints()->wheelScrollLines();
        if (lines < 0 || lines > m_rows) lines = 1;
        for (int i = 0; i < lines; ++i)
            queue_command(up ? engine::PPAGE : engine::NPAGE);
    }
}

void HexChild::wheelEvent(QWheelEvent* event) {
    event->accept();
    wheel_by(event->angleDelta().y());
}

// ---- size, focus, keys -------------------------------------------------------------------

void HexChild::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    measure();
    remember_child_maximized(m_ctx, sub_window(), m_closing);
    // A wider window shows more of the layout: the offset comes back so that no column
    // right of the layout's end is shown while columns on its left are hidden.
    set_offset(m_offset);
    m_last_part = ~std::uint64_t{0};
    refresh_scroll_bars();
}

void HexChild::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    m_has_caret = true;
    m_caret_shown = true;
    m_blink_on = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0) m_blink_timer.start(flash / 2);
    viewport()->update();
}

void HexChild::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_has_caret = false;
    m_blink_timer.stop();
    viewport()->update();
}

bool HexChild::event(QEvent* event) {
    if (take_editor_key(event, [this](QKeyEvent* ke) { keyPressEvent(ke); })) return true;
    return QAbstractScrollArea::event(event);
}

void HexChild::keyPressEvent(QKeyEvent* event) {
    // The hex window has no popup menu: the popup key is taken and does nothing.
    forward_child_key(m_ctx, event);
}

void HexChild::inputMethodEvent(QInputMethodEvent* event) {
    forward_input_method(m_ctx, event);
}

// ---- mouse -------------------------------------------------------------------------------

void HexChild::queue_mouse(MouseKind kind, const QPoint& pos, bool press) {
    MouseEvent ev;
    ev.kind = kind;
    ev.buttons = 1;
    // Whole cells of the layout: no rounding to the nearer cell border as between characters.
    ev.x_units = (std::max(0, pos.x()) / m_cell_width + m_offset) * 8;
    ev.y_units = (std::max(0, pos.y()) / m_cell_height) * 8;
    ev.shift = QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
    ev.dragging = m_dragging;
    ev.press = press;
    ev.step_x = m_step_x;
    ev.step_y = m_step_y;
    ev.hex = true;
    m_ctx.input.mouse.push_back(ev);
}

void HexChild::mousePressEvent(QMouseEvent* event) {
    if (m_ctx.input.busy || event->button() != Qt::LeftButton) return;
    const QPoint pos = event->position().toPoint();
    setFocus(Qt::MouseFocusReason);
    m_press_point = pos;
    m_last_point = pos;
    m_dragging = false;
    m_step_x = m_step_y = 0;
    queue_mouse(MouseKind::click, pos, true);
}

void HexChild::mouseMoveEvent(QMouseEvent* event) {
    if (m_ctx.input.busy || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint pos = event->position().toPoint();
    m_last_point = pos;
    if (!m_dragging) {
        const QPoint d = pos - m_press_point;
        if (std::abs(d.x()) < m_cell_width && std::abs(d.y()) < m_cell_height) return;
        m_dragging = true;
    }
    m_step_x = pos.x() < 0 ? -8 : (pos.x() > m_columns * m_cell_width ? 8 : 0);
    m_step_y = pos.y() < 0 ? -8 : (pos.y() >= m_rows * m_cell_height ? 8 : 0);
    if (m_step_x != 0 || m_step_y != 0) {
        if (!m_autoscroll.isActive()) m_autoscroll.start();
        return;
    }
    m_autoscroll.stop();
    queue_mouse(MouseKind::click, pos, false);
}

void HexChild::autoscroll_tick() {
    if (m_ctx.input.busy) return;
    queue_mouse(MouseKind::click, m_last_point, false);
}

void HexChild::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_autoscroll.stop();
        m_step_x = m_step_y = 0;
    }
}

void HexChild::mouseDoubleClickEvent(QMouseEvent* event) {
    if (m_ctx.input.busy || event->button() != Qt::LeftButton) return;
    queue_mouse(MouseKind::double_click, event->position().toPoint(), false);
}

} // namespace ko::frontend
